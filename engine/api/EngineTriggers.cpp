/*
 * Exports on the engine's trigger list: create, find and delete triggers, set their sphere and
 * script names, read them back, and test a point against them all. Setters, creation, deletion and
 * Zelvo3DTriggersExecute wait for the start-up gate. Getters, lookup and iteration need only the
 * running library. Handles are raw trigger pointers cast back by TriggerOf.
 */
#include "engine/api/EngineTriggers.h"

#include <string>

#include "engine/api/EngineForm.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/services/Zelvo3DTrigger.h"

namespace zelvo {

namespace {

TZelvo3D_TriggerList& Triggers() { return *Zelvo3D_Engine->Triggers; }

TZelvo3D_Trigger& TriggerOf(TZelvo3DHandle Handle) { return *static_cast<TZelvo3D_Trigger*>(Handle); }

}  // namespace

TZelvo3DHandle Zelvo3DTriggerGetByName(TZelvo3DShortText Name) {
  const std::string AName = ShortToString(Name);
  if (!LibraryRunning()) return nullptr;
  const int Index = Triggers().IndexOfName(AName);
  // IndexOfName gives -1 for no match, which becomes nil.
  return Index == -1 ? nullptr : Triggers().Items(Index);
}

TZelvo3DHandle Zelvo3DTriggerCreate(TZelvo3DShortText Name) {
  const std::string AName = ShortToString(Name);
  if (!GateOpen()) return nullptr;
  const int Index = Triggers().Add(AName);
  // Add returns -1 when the name is already taken, so Items is never asked for index -1.
  return Index == -1 ? nullptr : Triggers().Items(Index);
}

void Zelvo3DTriggerDelete(TZelvo3DHandle Handle) {
  if (!GateOpen() || !Handle) return;
  // Handles are matched by address and the loop returns at the first match, so one trigger at most
  // leaves the list per call.
  for (int I = 0; I < Triggers().Count(); ++I) {
    if (Triggers().Items(I) == Handle) {
      Triggers().Delete(I);
      return;
    }
  }
}

void Zelvo3DTriggerSetPosition(TZelvo3DHandle Handle, float X, float Y, float Z) {
  if (GateOpen(Handle)) TriggerOf(Handle).Position = MakeVector(X, Y, Z);
}

void Zelvo3DTriggerGetPosition(TZelvo3DHandle Handle, float* X, float* Y, float* Z) {
  if (LibraryRunning(Handle)) SplitVector(TriggerOf(Handle).Position, *X, *Y, *Z);
}

void Zelvo3DTriggerSetRadius(TZelvo3DHandle Handle, float Radius) {
  if (GateOpen(Handle)) TriggerOf(Handle).Radius = Radius;
}

void Zelvo3DTriggerGetRadius(TZelvo3DHandle Handle, float* Radius) {
  if (LibraryRunning(Handle)) *Radius = TriggerOf(Handle).Radius;
}

void Zelvo3DTriggerSetScripts(TZelvo3DHandle Handle, TZelvo3DShortText ScriptEnter, TZelvo3DShortText ScriptLeave,
                              TZelvo3DBool TriggerOnce) {
  // Both names are read before the gate check, so the conversion happens even when the call then
  // does nothing.
  const std::string Enter = ShortToString(ScriptEnter), Leave = ShortToString(ScriptLeave);
  if (!GateOpen(Handle)) return;
  TZelvo3D_Trigger& Trigger = TriggerOf(Handle);
  Trigger.ScriptEnter = Enter;
  Trigger.ScriptLeave = Leave;
  // Only the low byte of TriggerOnce counts, so 256 reads as false.
  Trigger.TriggerOnce = BoolArg(TriggerOnce);
}

void Zelvo3DTriggerGetScripts(TZelvo3DHandle Handle, uint8_t* EnterBuffer, int32_t EnterMax, uint8_t* LeaveBuffer,
                              int32_t LeaveMax, uint8_t* TriggerOnce) {
  if (!LibraryRunning(Handle)) return;
  const TZelvo3D_Trigger& Trigger = TriggerOf(Handle);
  // Each buffer gets a length byte, then at most its maximum's low byte of characters, capped at
  // 255. EnterMax 300 has low byte 44, so a 100-character name goes out as its first 44.
  WriteShortText(EnterBuffer, EnterMax, Trigger.ScriptEnter);
  WriteShortText(LeaveBuffer, LeaveMax, Trigger.ScriptLeave);
  *TriggerOnce = Trigger.TriggerOnce ? 1 : 0;
}

void Zelvo3DTriggerGetTriggered(TZelvo3DHandle Handle, uint8_t* Triggered) {
  if (LibraryRunning(Handle)) *Triggered = TriggerOf(Handle).Triggered ? 1 : 0;
}

void Zelvo3DTriggersExecute(float X, float Y, float Z) {
  // The point is packed into a vector and the whole test is left to the list's Execute.
  if (GateOpen()) Triggers().Execute(MakeVector(X, Y, Z), true);
}

void Zelvo3DTriggerForEach(TZelvo3DForEachCallback Callback) {
  if (!LibraryRunning()) return;
  // The list is handed over as two lambdas, one for its size and one for the item at an index,
  // each reading the engine's list when called.
  ForEachBackwards(
      Callback, [] { return Triggers().Count(); }, [](int I) { return Triggers().Items(I); });
}

}  // namespace zelvo
