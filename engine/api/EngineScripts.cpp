/*
 * Exports that manage the engine's game scripts, each one behind the start-up gate. Handles are
 * raw pointers to scripts owned through shared pointers. Creation loads the file; starting
 * compiles the script, executes its main block and starts it. Either path may end with the script
 * deleted, and both check Deleted() before reporting success.
 */
#include "engine/api/EngineScripts.h"

#include <memory>
#include <string>

#include "engine/api/EngineForm.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DLog.h"
#include "engine/services/Zelvo3DScripts.h"

namespace zelvo {

namespace {

TZelvo3D_ScriptList& Scripts() { return *Zelvo3D_Engine->Scripts; }

TZelvo3D_Script& ScriptOf(TZelvo3DHandle Handle) { return *static_cast<TZelvo3D_Script*>(Handle); }

}  // namespace

TZelvo3DHandle Zelvo3DScriptGetByName(TZelvo3DShortText Name) {
  const std::string AName = ShortToString(Name);
  if (!GateOpen()) return nullptr;
  const int Index = Scripts().IndexOfName(AName);
  return Index == -1 ? nullptr : Scripts().Items(Index);
}

TZelvo3DHandle Zelvo3DScriptCreate(TZelvo3DShortText Name, TZelvo3DShortText FileName) {
  const std::string AName = ShortToString(Name);
  const std::string AFileName = ShortToString(FileName);
  if (!GateOpen()) return nullptr;
  // The shared_ptr copy keeps the script alive through LoadFromFile even if loading takes it out
  // of the list.
  const std::shared_ptr<TZelvo3D_Script> Script = Scripts().Scripts[static_cast<size_t>(Scripts().Add(AName))];
  Script->LoadFromFile(AFileName, false);
  // A main block that cleared the scene has ended the script already: no handle to lend.
  return Script->Deleted() ? nullptr : Script.get();
}

void Zelvo3DScriptDelete(TZelvo3DHandle Handle) {
  if (!GateOpen() || !Handle) return;
  // A linear search by address; only a handle found in the list is deleted, and at most one per
  // call.
  for (int I = 0; I < Scripts().Count(); ++I) {
    if (Scripts().Items(I) == Handle) {
      Scripts().Delete(I);
      return;
    }
  }
}

int32_t Zelvo3DScriptStart(TZelvo3DHandle Handle) {
  if (!GateOpen(Handle)) return 0;
  TZelvo3D_Script& Script = ScriptOf(Handle);
  // Its main block may delete it; it lives until this call is done with it.
  const std::shared_ptr<TZelvo3D_Script> KeepAlive = Script.weak_from_this().lock();
  // Each failing step is logged with the script's name and stops the sequence, so Start runs only
  // after a successful compile and execute.
  if (!Script.Compile()) {
    WriteLog("Script compile error - " + Script.Name);
    return 0;
  }
  if (!Script.Execute()) {
    WriteLog("Script execute error - " + Script.Name);
    return 0;
  }
  Script.Start();
  // Even after every step succeeded, a script whose main block deleted it reports 0.
  return Script.Deleted() ? 0 : 1;
}

void Zelvo3DScriptStop(TZelvo3DHandle Handle) {
  if (GateOpen(Handle)) ScriptOf(Handle).Stop();
}

void Zelvo3DScriptForEach(TZelvo3DForEachCallback Callback) {
  if (!GateOpen()) return;
  ForEachBackwards(
      Callback, [] { return Scripts().Count(); }, [](int I) { return Scripts().Items(I); });
}

}  // namespace zelvo
