/*
 * Exports over the engine's list of dummies. A handle is the dummy object's own address, cast from
 * and back to TZelvo3D_DummyActor. Name and value texts are converted to strings before the
 * running check. When the library is not running, lookups and creation return nil and the other
 * exports do nothing.
 */
#include "engine/api/EngineDummys.h"

#include <string>

#include "engine/api/EngineForm.h"
#include "engine/core/Zelvo3DDummyActor.h"
#include "engine/core/Zelvo3DEngine.h"

namespace zelvo {

namespace {

TZelvo3D_DummyActorList& Dummies() { return *Zelvo3D_Engine->Dummies; }

// Casts with no check that the handle is in the list, so callers test it first with
// LibraryRunning(Handle).
TZelvo3D_DummyActor& DummyOf(TZelvo3DHandle Handle) { return *static_cast<TZelvo3D_DummyActor*>(Handle); }

}  // namespace

TZelvo3DHandle Zelvo3DGetByName(TZelvo3DShortText Name) {
  const std::string AName = ShortToString(Name);
  if (!LibraryRunning()) return nullptr;
  const int Index = Dummies().IndexOfName(AName);
  // IndexOfName gives -1 when no dummy has the name; that case becomes nil.
  return Index == -1 ? nullptr : Dummies().Items(Index);
}

TZelvo3DHandle Zelvo3DDummyCreate(TZelvo3DShortText Name) {
  const std::string AName = ShortToString(Name);
  if (!LibraryRunning()) return nullptr;
  // Add returns the new dummy's index, which is then turned into its handle.
  return Dummies().Items(Dummies().Add(AName, 0));
}

void Zelvo3DDummyDelete(TZelvo3DHandle Handle) {
  if (!LibraryRunning() || !Handle) return;
  // Handles are compared by address. The first match is removed and the search stops there.
  for (int I = 0; I < Dummies().Count(); ++I) {
    if (Dummies().Items(I) == Handle) {
      Dummies().Delete(I);
      return;
    }
  }
}

void Zelvo3DDummySetPosition(TZelvo3DHandle Handle, float X, float Y, float Z) {
  if (LibraryRunning(Handle)) DummyOf(Handle).Position = MakeVector(X, Y, Z);
}

void Zelvo3DDummyGetPosition(TZelvo3DHandle Handle, float* X, float* Y, float* Z) {
  if (LibraryRunning(Handle)) SplitVector(DummyOf(Handle).Position, *X, *Y, *Z);
}

void Zelvo3DDummySetVar(TZelvo3DHandle Handle, TZelvo3DShortText Name, TZelvo3DShortText Value) {
  const std::string AName = ShortToString(Name);
  const std::string AValue = ShortToString(Value);
  if (LibraryRunning(Handle)) DummyOf(Handle).SetVar(AName, AValue);
}

void Zelvo3DDummyGetVar(uint8_t* Result, TZelvo3DHandle Handle, TZelvo3DShortText Name) {
  const std::string AName = ShortToString(Name);
  if (!LibraryRunning(Handle)) return;
  // Value starts empty, and whatever GetVar leaves in it is written out.
  std::string Value;
  DummyOf(Handle).GetVar(AName, Value);
  WriteShortResult(Result, Value);
}

void Zelvo3DDummyForEach(TZelvo3DForEachCallback Callback) {
  if (!LibraryRunning()) return;
  // Count and item access are passed as lambdas that read the engine's list each time they are
  // called.
  ForEachBackwards(
      Callback, [] { return Dummies().Count(); }, [](int I) { return Dummies().Items(I); });
}

}  // namespace zelvo
