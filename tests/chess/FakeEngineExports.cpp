/*
 * Stands in for engine exports with a single recording TFakeEngine that the test sets up and reads
 * back. The engine object lives in a function-local static and is made on first use;
 * ResetFakeEngine swaps in a fresh one, destroying every object handed out before. A create export
 * appends a heap object and returns its address as the handle. Later calls find that object by
 * comparing addresses. Deletes only set a flag, so LiveEmitters and LiveLights filter the object
 * out while a second use of its handle still throws.
 */
#include "tests/chess/FakeEngineExports.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zelvo::test {

namespace {

// A function-local static is built on first call whatever the order of static initialisation;
// ResetFakeEngine replaces the pointee through this reference.
std::unique_ptr<TFakeEngine>& Instance() {
  static std::unique_ptr<TFakeEngine> Engine = std::make_unique<TFakeEngine>();
  return Engine;
}

// Keeps creation order; deleted objects stay in the vector and are only skipped here.
template <class T>
std::vector<T*> Live(const std::vector<std::unique_ptr<T>>& All) {
  std::vector<T*> Result;
  for (const auto& Item : All)
    if (!Item->Deleted) Result.push_back(Item.get());
  return Result;
}

// A handle the fake did not give out, or one already deleted, is a fault of the caller.
template <class T>
T& Object(const std::vector<std::unique_ptr<T>>& All, TZelvo3DHandle Handle) {
  // Compares addresses one by one, over every object made since the last reset, deleted ones
  // included.
  for (const auto& Item : All)
    if (Item.get() == Handle) {
      if (Item->Deleted) throw std::logic_error("deleted handle used");
      return *Item;
    }
  throw std::logic_error("unknown handle");
}

template <class T>
T* Create(std::vector<std::unique_ptr<T>>& All, TZelvo3DShortText Name) {
  // Each object sits on the heap behind its unique_ptr, so its address, the handle, survives the
  // vector growing.
  T& Made = *All.emplace_back(std::make_unique<T>());
  Made.Name = ShortTextToString(Name);
  return &Made;
}

// Through Object, each emitter export throws on a handle it did not make or one already deleted.
TFakeEmitter& Emitter(TZelvo3DHandle Handle) { return Object(FakeEngine().Emitters, Handle); }

// Writes through all three pointers, so callers pass all three.
void Split(const TZelvo3D_Vector& P, float* X, float* Y, float* Z) {
  *X = P.x;
  *Y = P.y;
  *Z = P.z;
}
TFakeLight& Light(TZelvo3DHandle Handle) { return Object(FakeEngine().Lights, Handle); }

}  // namespace

// Appended last, so Zelvo3DDummyForEach visits the most recently added dummy first.
void TFakeEngine::AddDummy(TZelvo3D_Vector Position, std::map<std::string, std::string> Vars) {
  Dummies.push_back(std::make_unique<TFakeDummy>(TFakeDummy{Position, std::move(Vars)}));
}

std::vector<TFakeEmitter*> TFakeEngine::LiveEmitters() const { return Live(Emitters); }
std::vector<TFakeLight*> TFakeEngine::LiveLights() const { return Live(Lights); }

void ResetFakeEngine() { Instance() = std::make_unique<TFakeEngine>(); }
TFakeEngine& FakeEngine() { return *Instance(); }

}  // namespace zelvo::test

namespace zelvo {
extern "C" {

using test::FakeEngine;

// The call count lets a test tell whether the camera was placed at all, even at an unchanged
// position.
void Zelvo3DCameraSetPosition(float X, float Y, float Z) {
  FakeEngine().CameraPosition = {X, Y, Z};
  ++FakeEngine().CameraSetPositionCalls;
}
void Zelvo3DCameraGetPosition(float* X, float* Y, float* Z) { test::Split(FakeEngine().CameraPosition, X, Y, Z); }
void Zelvo3DCameraSetTargetPoint(float X, float Y, float Z) { FakeEngine().CameraTarget = {X, Y, Z}; }

void Zelvo3DDummyForEach(TZelvo3DForEachCallback Callback) {
  for (size_t I = FakeEngine().Dummies.size(); I-- > 0;) Callback(FakeEngine().Dummies[I].get());
}
void Zelvo3DDummyGetPosition(TZelvo3DHandle Handle, float* X, float* Y, float* Z) {
  test::Split(static_cast<test::TFakeDummy*>(Handle)->Position, X, Y, Z);
}
// Result gets a length byte followed by the bytes, e.g. "abc" gives {3,'a','b','c'}; a missing
// variable gives a zero length.
void Zelvo3DDummyGetVar(uint8_t* Result, TZelvo3DHandle Handle, TZelvo3DShortText Name) {
  const auto& Vars = static_cast<test::TFakeDummy*>(Handle)->Vars;
  const auto Found = Vars.find(ShortTextToString(Name));
  const std::string Value = Found == Vars.end() ? "" : Found->second;
  Result[0] = static_cast<uint8_t>(Value.size());
  std::memcpy(Result + 1, Value.data(), Value.size());
}

TZelvo3DHandle Zelvo3DEmitterCreate(TZelvo3DShortText Name) { return test::Create(FakeEngine().Emitters, Name); }
// Only flags the object, so the handle stays known and a second delete throws.
void Zelvo3DEmitterDelete(TZelvo3DHandle Handle) { test::Emitter(Handle).Deleted = true; }
void Zelvo3DEmitterSetPosition(TZelvo3DHandle Handle, float X, float Y, float Z) {
  test::Emitter(Handle).Position = {X, Y, Z};
}
void Zelvo3DEmitterGetPosition(TZelvo3DHandle Handle, float* X, float* Y, float* Z) {
  test::Split(test::Emitter(Handle).Position, X, Y, Z);
}
void Zelvo3DEmitterSetEnabled(TZelvo3DHandle Handle, TZelvo3DBool Enabled) {
  // Only the low byte counts, so 0x100 reads as disabled.
  test::Emitter(Handle).Enabled = (Enabled & 0xFF) != 0;
}
void Zelvo3DEmitterSetEmitterData(TZelvo3DHandle Handle, int32_t MaxParticles, int32_t BlendMode,
                                  TZelvo3DShortText TextureName, float SpawnInterval, float MinLifeTime,
                                  float MaxLifeTime) {
  test::TFakeEmitter& E = test::Emitter(Handle);
  E.MaxParticles = MaxParticles;
  E.BlendMode = BlendMode;
  E.Texture = ShortTextToString(TextureName);
  E.SpawnInterval = SpawnInterval;
  E.MinLifeTime = MinLifeTime;
  E.MaxLifeTime = MaxLifeTime;
}
void Zelvo3DEmitterSetMovement(TZelvo3DHandle Handle, TZelvo3D_EmitterMovement Movement) {
  test::Emitter(Handle).Movement = Movement;
}
int32_t Zelvo3DEmitterGetActiveParticleCount(TZelvo3DHandle Handle) { return test::Emitter(Handle).ActiveParticles; }
void Zelvo3DEmitterSetEmitterType(TZelvo3DHandle Handle, int32_t EmitterType, const char* MeshFile) {
  test::Emitter(Handle).EmitterType = EmitterType;
  test::Emitter(Handle).MeshFile = MeshFile;
}

TZelvo3DHandle Zelvo3DLightCreate(TZelvo3DShortText Name) { return test::Create(FakeEngine().Lights, Name); }
void Zelvo3DLIghtDelete(TZelvo3DHandle Handle) { test::Light(Handle).Deleted = true; }
void Zelvo3DLightSetPosition(TZelvo3DHandle Handle, float X, float Y, float Z) {
  test::Light(Handle).Position = {X, Y, Z};
}
void Zelvo3DLightSetColor(TZelvo3DHandle Handle, int32_t R, int32_t G, int32_t B) {
  test::TFakeLight& L = test::Light(Handle);
  L.R = R;
  L.G = G;
  L.B = B;
}

// Records the file name, ignores the second argument and always returns 0.
int32_t Zelvo3DSoundPlay(TZelvo3DShortText FileName, int32_t) {
  FakeEngine().SoundsPlayed.push_back(ShortTextToString(FileName));
  return 0;
}

}  // extern "C"
}  // namespace zelvo
