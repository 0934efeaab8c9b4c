/*
 * Keeps the fog's switch, colour and range in its fields and pushes each change to the engine's
 * device as render states. If there is no engine or screen, the fields still change but no state
 * is set. LoadMapBlock reads all keys first and then sends the result through Enable, SetColor and
 * SetRange.
 */
#include "engine/core/Zelvo3DFog.h"

#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DObject.h"
#include "engine/ostrel/OstrelScreen.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

gpu::TDevice* EngineDevice() {
  // Null when there is no engine or no screen; SetState below then sets nothing.
  return Zelvo3D_Engine && Zelvo3D_Engine->Screen ? Zelvo3D_Engine->Screen->Device() : nullptr;
}

void SetState(gpu::TRenderState State, uint32_t Value) {
  if (gpu::TDevice* Device = EngineDevice()) Device->SetRenderState(State, Value);
}

}  // namespace

void TZelvo3D_Fog::ApplyEnable(bool On) {
  if (!Enabled) return;
  SetState(gpu::TRenderState::FogEnable, On);
  SetState(gpu::TRenderState::RangeFogEnable, On);
  // The vertex mode is set only when fog is switched on; switching off leaves it as it was.
  if (On) SetState(gpu::TRenderState::FogVertexMode, gpu::fogLinear);
}

void TZelvo3D_Fog::Enable(bool On) {
  ApplyEnable(On);
  // Because ApplyEnable checks the old flag, turning fog on from off only stores the flag.
  // Example: Enabled false, Enable(true) sets no state, and a later Apply runs Enable(true) with
  // Enabled true, which switches the device fog on.
  Enabled = On;
}

void TZelvo3D_Fog::SetColor(float r, float g, float b, float a) {
  Color = {r, g, b, a};
  SetState(gpu::TRenderState::FogColor, PackColor(Color));
}

void TZelvo3D_Fog::SetRange(float Start, float End, float Density) {
  FogStart = Start;
  FogEnd = End;
  FogDensity = Density;
  // The floats go to the device as their bit patterns, through SingleToDWord.
  SetState(gpu::TRenderState::FogStart, SingleToDWord(Start));
  SetState(gpu::TRenderState::FogEnd, SingleToDWord(End));
  SetState(gpu::TRenderState::FogDensity, SingleToDWord(Density));
}

void TZelvo3D_Fog::Reset() {
  Enable(false);
  SetColor(0, 0, 0, 0);
  SetRange(128, 256, 0.5f);
}

void TZelvo3D_Fog::Apply() {
  // While Enabled is false this sets no fog switch, so the device keeps whatever switches it had.
  Enable(Enabled);
  SetColor(Color.r, Color.g, Color.b, Color.a);
  SetRange(FogStart, FogEnd, FogDensity);
}

void TZelvo3D_Fog::LoadMapBlock(std::string_view Text) {
  TZelvo3D_ColorValue* Ambient = Zelvo3D_Engine ? &Zelvo3D_Engine->Ambient : nullptr;
  // The switch goes through Enable with the flag as it was, so that a block that turns fog off
  // also takes it off the device.
  bool On = Enabled;
  for (const std::string& Line : SplitTextLines(Text)) {
    std::string Key, Value;
    if (!SplitKeyValue(Line, Key, Value)) continue;
    Key = LowerCase(Key);
    // Keys are compared in lower case. Any value other than "true" in any case, such as "1",
    // counts as off. Unknown keys are skipped, and the ambient keys are skipped when there is no
    // engine.
    if (Key == "enabled") On = LowerCase(Value) == "true";
    else if (Key == "begin") FogStart = FixedStrToFloat(Value);
    else if (Key == "end") FogEnd = FixedStrToFloat(Value);
    else if (Key == "density") FogDensity = FixedStrToFloat(Value);
    else if (Key == "r") Color.r = FixedStrToFloat(Value);
    else if (Key == "g") Color.g = FixedStrToFloat(Value);
    else if (Key == "b") Color.b = FixedStrToFloat(Value);
    else if (Ambient && Key == "ar") Ambient->r = FixedStrToFloat(Value);
    else if (Ambient && Key == "ag") Ambient->g = FixedStrToFloat(Value);
    else if (Ambient && Key == "ab") Ambient->b = FixedStrToFloat(Value);
  }
  // A block that turns fog on while it was off only stores the flag; the device shows fog from the
  // next ApplyEnable or Apply.
  Enable(On);
  SetColor(Color.r, Color.g, Color.b, Color.a);
  SetRange(FogStart, FogEnd, FogDensity);
}

}  // namespace zelvo
