/*
 * Thin exports on the engine object. Each one first checks the library state with LibraryRunning
 * or GateOpen, turns its short-text arguments into std::string, and forwards the call to
 * Zelvo3D_Engine, its screen or the log form's console. Clearing and map loading wait for the
 * start-up gate. The state, version, console, screen and performance exports only need the library
 * to be running.
 */
#include "engine/api/EngineFunctions.h"

#include <string>

#include "engine/api/EngineForm.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DLog.h"
#include "engine/ostrel/OstrelScreen.h"

namespace zelvo {

void Zelvo3DClear() {
  if (GateOpen()) Zelvo3D_Engine->Clear();
}

void Zelvo3DLoadMap(TZelvo3DShortText FileName) {
  const std::string AFileName = ShortToString(FileName);
  if (GateOpen()) Zelvo3D_Engine->LoadMapFile(AFileName);
}

void Zelvo3DSetEngineState(int32_t State, int32_t Value) {
  // State passes through ByteArg both here and in the getter, so a given number always addresses
  // the same engine state in both directions.
  if (LibraryRunning()) Zelvo3D_Engine->SetState(ByteArg(State), Value);
}

int32_t Zelvo3DGetEngineState(int32_t State) {
  if (!LibraryRunning()) return 0;
  return Zelvo3D_Engine->GetState(ByteArg(State));
}

void Zelvo3DGetEngineVersion(uint8_t* Result) {
  if (LibraryRunning()) WriteShortResult(Result, MapVersion);
}

void Zelvo3DSetConsoleCallback(TZelvo3DConsoleCallback Callback) {
  if (LibraryRunning()) GameEngineForm->OnConsole = Callback;
}

void Zelvo3DRegisterConsoleEvent(TZelvo3DShortText Command, TZelvo3DShortText HelpText) {
  const std::string ACommand = ShortToString(Command);
  const std::string AHelpText = ShortToString(HelpText);
  if (!LibraryRunning()) return;
  Zelvo3DLogForm->GetConsole()->RegisterCommand(ACommand, AHelpText,
                                                [](const std::string& Typed, const std::string& Params) {
                                                  if (GameEngineForm) GameEngineForm->ConsoleDispatch(Typed, Params);
                                                });
}

void Zelvo3DSetScreenSize(int32_t Width, int32_t Height, int32_t Bpp) {
  if (!LibraryRunning()) return;
  // The three setters only store values; nothing here resets the device or changes the window.
  TOstrelScreen* Screen = Zelvo3D_Engine->Screen;
  Screen->SetWidth(Width);
  Screen->SetHeight(Height);
  Screen->SetBpp(Bpp);
}

void Zelvo3DGetPerformance(int32_t* Triangles, int64_t* RenderTicks, int64_t* ScriptTicks, int64_t* PhysicsTicks,
                           int64_t* FrameTicks) {
  // When the library is not running, nothing is written and the caller's variables keep whatever
  // they held.
  if (!LibraryRunning()) return;
  *Triangles = Zelvo3D_Engine->GetTriangleCount();
  Zelvo3D_Engine->GetTimes(*RenderTicks, *ScriptTicks, *PhysicsTicks, *FrameTicks);
}

}  // namespace zelvo
