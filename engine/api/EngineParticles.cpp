/*
 * Exports on the engine's particle emitters, each handle a raw emitter pointer cast back by
 * EmitterOf. Creation, deletion and the setters wait for the start-up gate, except the emitter
 * type. Getters, lookup, spawning, type changes and iteration need only the running library.
 * Emitter data and movement travel as whole groups: the setter copies each field into the emitter,
 * converting colours between the record's vector form and the emitter's colour triple, and the
 * getter copies them back the same way.
 */
#include "engine/api/EngineParticles.h"

#include <string>

#include "engine/api/EngineForm.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DParticles.h"

namespace zelvo {

namespace {

// Dereferenced on every call, so it reads whatever particle engine the engine holds at that
// moment.
TZelvo3D_ParticleEngine& Emitters() { return *Zelvo3D_Engine->Particles; }

TZelvo3D_ParticleEmitter& EmitterOf(TZelvo3DHandle Handle) { return *static_cast<TZelvo3D_ParticleEmitter*>(Handle); }

// Colours cross the boundary as vectors, with R, G, B on x, y, z and back, so a round trip keeps
// all three channels.
TZelvo3D_Vector ColorVector(const TZelvo3D_ParticleColor& C) { return MakeVector(C.R, C.G, C.B); }

TZelvo3D_ParticleColor VectorColor(const TZelvo3D_Vector& V) { return {V.x, V.y, V.z}; }

}  // namespace

TZelvo3DHandle Zelvo3DEmitterGetByName(TZelvo3DShortText Name) {
  const std::string AName = ShortToString(Name);
  if (!LibraryRunning()) return nullptr;
  const int Index = Emitters().IndexOfName(AName);
  // IndexOfName gives -1 for no match, which becomes nil instead of an index into Items.
  return Index == -1 ? nullptr : Emitters().Items(Index);
}

TZelvo3DHandle Zelvo3DEmitterCreate(TZelvo3DShortText Name) {
  const std::string AName = ShortToString(Name);
  if (!GateOpen()) return nullptr;
  // Add returns the new emitter's index, used at once to hand back its address as the handle.
  return Emitters().Items(Emitters().Add(AName));
}

void Zelvo3DEmitterDelete(TZelvo3DHandle Handle) {
  if (!GateOpen() || !Handle) return;
  // Handles are matched by address, and the loop returns at the first match, so at most one
  // emitter is deleted per call.
  for (int I = 0; I < Emitters().Count(); ++I) {
    if (Emitters().Items(I) == Handle) {
      Emitters().Delete(I);
      return;
    }
  }
}

void Zelvo3DEmitterSetPosition(TZelvo3DHandle Handle, float X, float Y, float Z) {
  if (GateOpen(Handle)) EmitterOf(Handle).Position = MakeVector(X, Y, Z);
}

void Zelvo3DEmitterGetPosition(TZelvo3DHandle Handle, float* X, float* Y, float* Z) {
  if (LibraryRunning(Handle)) SplitVector(EmitterOf(Handle).Position, *X, *Y, *Z);
}

void Zelvo3DEmitterSetEnabled(TZelvo3DHandle Handle, TZelvo3DBool Enabled) {
  if (GateOpen(Handle)) EmitterOf(Handle).Enabled = BoolArg(Enabled);
}

void Zelvo3DEmitterGetEnabled(TZelvo3DHandle Handle, uint8_t* Enabled) {
  if (LibraryRunning(Handle)) *Enabled = EmitterOf(Handle).Enabled ? 1 : 0;
}

void Zelvo3DEmitterSetEmitterData(TZelvo3DHandle Handle, int32_t MaxParticles, int32_t BlendMode,
                                  TZelvo3DShortText TextureName, float SpawnInterval, float MinLifeTime,
                                  float MaxLifeTime) {
  const std::string ATextureName = ShortToString(TextureName);
  if (!GateOpen(Handle)) return;
  TZelvo3D_ParticleEmitter& Emitter = EmitterOf(Handle);
  Emitter.SetMaxParticles(MaxParticles);
  // LoadTexture takes no argument, so the new name is stored first for it to use.
  Emitter.TextureName = ATextureName;
  Emitter.LoadTexture();
  Emitter.BlendMode = BlendMode;
  Emitter.SpawnInterval = SpawnInterval;
  Emitter.MinLifeTime = MinLifeTime;
  Emitter.MaxLifeTime = MaxLifeTime;
}

void Zelvo3DEmitterGetEmitterData(TZelvo3DHandle Handle, int32_t* MaxParticles, int32_t* BlendMode,
                                  uint8_t* TextureBuffer, int32_t MaxLength, float* SpawnInterval, float* MinLifeTime,
                                  float* MaxLifeTime) {
  if (!LibraryRunning(Handle)) return;
  const TZelvo3D_ParticleEmitter& Emitter = EmitterOf(Handle);
  *MaxParticles = Emitter.GetMaxParticles();
  *BlendMode = Emitter.BlendMode;
  // Writes a length byte and at most MaxLength's low byte of characters, capped at 255; MaxLength
  // 256 gives the empty text.
  WriteShortText(TextureBuffer, MaxLength, Emitter.TextureName);
  *SpawnInterval = Emitter.SpawnInterval;
  *MinLifeTime = Emitter.MinLifeTime;
  *MaxLifeTime = Emitter.MaxLifeTime;
}

void Zelvo3DEmitterSetMovement(TZelvo3DHandle Handle, TZelvo3D_EmitterMovement Movement) {
  if (!GateOpen(Handle)) return;
  TZelvo3D_ParticleEmitter& E = EmitterOf(Handle);
  // Every field of the record is copied; only the colours need converting, through VectorColor.
  E.Offset = Movement.Offset;
  E.MinScale = Movement.MinScale;
  E.MaxScale = Movement.MaxScale;
  E.MinRotation = Movement.MinRotation;
  E.MaxRotation = Movement.MaxRotation;
  E.MinVelocity = Movement.MinVelocity;
  E.MaxVelocity = Movement.MaxVelocity;
  E.MinRotVelocity = Movement.MinRotVelocity;
  E.MaxRotVelocity = Movement.MaxRotVelocity;
  E.MinScaleVelocity = Movement.MinScaleVelocity;
  E.MaxScaleVelocity = Movement.MaxScaleVelocity;
  E.BeginColor = VectorColor(Movement.BeginColor);
  E.EndColor = VectorColor(Movement.EndColor);
  E.Gravity = Movement.Gravity;
}

void Zelvo3DEmitterGetMovement(TZelvo3DHandle Handle, TZelvo3D_EmitterMovement* Movement) {
  if (!LibraryRunning(Handle)) return;
  const TZelvo3D_ParticleEmitter& E = EmitterOf(Handle);
  Movement->Offset = E.Offset;
  Movement->MinScale = E.MinScale;
  Movement->MaxScale = E.MaxScale;
  Movement->MinRotation = E.MinRotation;
  Movement->MaxRotation = E.MaxRotation;
  Movement->MinVelocity = E.MinVelocity;
  Movement->MaxVelocity = E.MaxVelocity;
  Movement->MinRotVelocity = E.MinRotVelocity;
  Movement->MaxRotVelocity = E.MaxRotVelocity;
  Movement->MinScaleVelocity = E.MinScaleVelocity;
  Movement->MaxScaleVelocity = E.MaxScaleVelocity;
  // The reverse copy: colours go back out as vectors through ColorVector.
  Movement->BeginColor = ColorVector(E.BeginColor);
  Movement->EndColor = ColorVector(E.EndColor);
  Movement->Gravity = E.Gravity;
}

int32_t Zelvo3DEmitterGetActiveParticleCount(TZelvo3DHandle Handle) {
  if (!LibraryRunning(Handle)) return 0;
  // A stopped library also gives 0, which cannot be told apart from an emitter with no live
  // particles.
  return EmitterOf(Handle).GetActiveParticleCount();
}

void Zelvo3DEmitterSpawnParticle(TZelvo3DHandle Handle) {
  if (!LibraryRunning(Handle)) return;
  TZelvo3D_ParticleEmitter& Emitter = EmitterOf(Handle);
  // The first slot whose particle is not Alive is filled; Enabled is not consulted. With slots
  // [alive, dead, dead], slot 1 gets the particle. With every slot alive, or none allocated,
  // nothing spawns.
  for (int Slot = 0; Slot < static_cast<int>(Emitter.Particles.size()); ++Slot) {
    if (!Emitter.Particles[static_cast<size_t>(Slot)].Alive) {
      Emitter.SpawnParticle(Slot);
      return;
    }
  }
}

void Zelvo3DEmitterSetEmitterType(TZelvo3DHandle Handle, int32_t EmitterType, const char* MeshFile) {
  // A null MeshFile reads as the empty text.
  const std::string AMeshFile = MeshFile ? MeshFile : "";
  if (!LibraryRunning(Handle)) return;
  TZelvo3D_ParticleEmitter& Emitter = EmitterOf(Handle);
  // Export kinds 0, 1, 2 become internal ParticleType 0, 2, 3; type 1 is never set here. Only kind
  // 2 writes MeshName, so switching to 0 or 1 keeps the old mesh name.
  switch (EmitterType) {
    case 0: Emitter.ParticleType = 0; break;
    case 1: Emitter.ParticleType = 2; break;
    case 2:
      Emitter.ParticleType = 3;
      Emitter.MeshName = AMeshFile;
      break;
    default: break;
  }
}

void Zelvo3DEmitterForEach(TZelvo3DForEachCallback Callback) {
  if (!LibraryRunning()) return;
  // The list is handed over as two lambdas, one for its size and one for the item at an index,
  // each reading the engine's list when called.
  ForEachBackwards(
      Callback, [] { return Emitters().Count(); }, [](int I) { return Emitters().Items(I); });
}

}  // namespace zelvo
