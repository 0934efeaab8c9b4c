/*
 * Builds and runs a render target's script. LoadFromText turns each known script line into one
 * step object, in script order, reads each step's value as it goes and finally sizes the target.
 * Every frame, Run opens the target for drawing, applies each step to a shared quad whose texture
 * coordinates the pan, rotate and wave steps change, and then closes the target. Texture and blend
 * steps act on the engine's texture list, and the render step draws the quad with whatever those
 * steps last set.
 */
#include "engine/core/Zelvo3DTextureAnimation.h"

#include <cmath>

#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DTexture.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/core/Zelvo3DUtils.h"
#include "engine/core/Zelvo3DVertexDefs.h"
#include "engine/ostrel/OstrelScreen.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

// The side a script gets when it names no width or no height.
constexpr int DefaultSide = 256;

// Null while no engine exists; the texture and blend steps then do nothing.
TZelvo3D_Textures* EngineTextures() { return Zelvo3D_Engine ? Zelvo3D_Engine->Textures.get() : nullptr; }

// Reads the pairs of Value whose keys (compared as written) are in Keys into the matching fields.
void ReadNumberPairs(const std::string& Value, std::initializer_list<std::pair<const char*, float*>> Keys) {
  ReadPairItems(Value, [&Keys](const std::string& Key, const std::string& Number) {
    // Keys are matched case-sensitively, so pan reads "U" and "V" while clear reads "r", "g", "b"
    // and "a"; other keys are ignored.
    for (const auto& [Name, Field] : Keys)
      if (Key == Name) *Field = FixedStrToFloat(Number);
  });
}

}  // namespace

// ---- events

void TZelvo3D_RTAniEventClear::Apply(TZelvo3D_QuadCorners&, float) {
  gpu::TDevice* Device = Target && Target->Screen ? Target->Screen->Device() : nullptr;
  // Clears colour and depth when the step runs, so it wipes only what earlier steps drew in this
  // frame.
  if (Device) Device->Clear(gpu::clearTarget | gpu::clearZBuffer, PackColor({R, G, B, A}), 1.0f, 0);
}

void TZelvo3D_RTAniEventClear::LoadFromString(const std::string& Value) {
  ReadNumberPairs(Value, {{"r", &R}, {"g", &G}, {"b", &B}, {"a", &A}});
}

void TZelvo3D_RTAniEventPan::Apply(TZelvo3D_QuadCorners& Quad, float DeltaTime) {
  for (int I = 0; I < 4; ++I) {
    // Example: U 0.5 at 0.02 s per frame moves each U by 0.01 per frame.
    Quad.U[I] += U * DeltaTime;
    Quad.V[I] += V * DeltaTime;
  }
}

void TZelvo3D_RTAniEventPan::LoadFromString(const std::string& Value) { ReadNumberPairs(Value, {{"U", &U}, {"V", &V}}); }

void TZelvo3D_RTAniEventSetTexture::Apply(TZelvo3D_QuadCorners&, float) {
  if (TZelvo3D_Textures* Textures = EngineTextures()) Textures->SetTexture(TextureIndex);
}

void TZelvo3D_RTAniEventSetTexture::LoadFromString(const std::string& Value) {
  TextureName = Value;
  TZelvo3D_Textures* Textures = EngineTextures();
  // The texture is loaded when the script is read, so each frame only binds an index; the index is
  // -1 without an engine.
  TextureIndex = Textures ? Textures->LoadTexture(TextureName) : -1;
}

void TZelvo3D_RTAniEventBlendMode::Apply(TZelvo3D_QuadCorners&, float) {
  if (TZelvo3D_Textures* Textures = EngineTextures()) Textures->SetBlendMode(Mode);
}

// A value that is not an integer raises EConvertError.
void TZelvo3D_RTAniEventBlendMode::LoadFromString(const std::string& Value) { Mode = StrToInt(Value); }

void TZelvo3D_RTAniEventRotate::Apply(TZelvo3D_QuadCorners& Quad, float DeltaTime) {
  // Angle accumulates across frames.
  Angle += Speed * DeltaTime;
  const float S = std::sin(Angle), C = std::cos(Angle);
  // As the script format defines it: at angle 0 every corner samples the middle of the texture.
  const float U[4] = {S + 0.5f, S + 0.5f, C - 0.5f, C - 0.5f};
  const float V[4] = {C - 0.5f, S + 0.5f, C - 0.5f, S + 0.5f};
  for (int I = 0; I < 4; ++I) {
    Quad.U[I] = U[I];
    Quad.V[I] = V[I];
  }
}

void TZelvo3D_RTAniEventRotate::LoadFromString(const std::string& Value) { ReadNumberPairs(Value, {{"Speed", &Speed}}); }

void TZelvo3D_RTAniEventWave::Apply(TZelvo3D_QuadCorners& Quad, float DeltaTime) {
  Time += DeltaTime;
  // Su shifts all four U by the same amount and Cv all four V; with zero amplitudes, U matches
  // ResetQuad's and V is offset by the cosine term alone.
  const float Su = std::sin(Time * SpeedU) * AmpU, Cv = std::cos(Time * SpeedV) * AmpV;
  const float U[4] = {1 + Su, 1 + Su, Su, Su};
  const float V[4] = {Cv, 1 + Cv, Cv, 1 + Cv};
  for (int I = 0; I < 4; ++I) {
    Quad.U[I] = U[I];
    Quad.V[I] = V[I];
  }
}

void TZelvo3D_RTAniEventWave::LoadFromString(const std::string& Value) {
  ReadNumberPairs(Value, {{"AmpU", &AmpU}, {"AmpV", &AmpV}, {"SpeedU", &SpeedU}, {"SpeedV", &SpeedV}});
}

void TZelvo3D_RTAniEventRender::Apply(TZelvo3D_QuadCorners& Quad, float) {
  if (!Zelvo3D_Engine) return;
  // The quad is drawn from the lit vertex buffer; whatever drew last may have left another format.
  if (gpu::TDevice* Device = Target && Target->Screen ? Target->Screen->Device() : nullptr)
    Device->SetFvf(FVF_LITVERTEX);
  // 133.9 x 100 at distance 50 fills the target under the engine's 90-degree camera.
  Zelvo3D_Engine->DrawQuadUV(Quad, {0, 0, 50}, {0, 0, 0}, {133.9f, 100, 1});
}

// ---- animation

TZelvo3D_RenderTargetAnimation::TZelvo3D_RenderTargetAnimation(TZelvo3D_RenderTarget* ATarget) : Target(ATarget) {
  ResetQuad();
}

TZelvo3D_RenderTargetAnimation::~TZelvo3D_RenderTargetAnimation() = default;

void TZelvo3D_RenderTargetAnimation::AddEvent(std::unique_ptr<TZelvo3D_RTDefaultAniEvent> Event) {
  Events.push_back(std::move(Event));
}

void TZelvo3D_RenderTargetAnimation::ResetQuad() {
  // Positions span -0.5 to 0.5 on x and y, with U {1, 1, 0, 0} and V {0, 1, 0, 1} at the four
  // corners.
  Quad = {{{0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}}, {1, 1, 0, 0}, {0, 1, 0, 1}};
}

void TZelvo3D_RenderTargetAnimation::LoadFromText(const std::string& Text) {
  ResetQuad();
  int Width = DefaultSide, Height = DefaultSide;
  for (const std::string& Line : BlockLines(Text)) {
    std::string Key, Value;
    // A line without "=" is all key, so that a bare "render" line draws.
    if (!SplitKeyValue(Line, Key, Value)) {
      Key = Line;
      Value.clear();
    }
    // Blank lines are skipped.
    if (Key.empty()) continue;
    Key = LowerCase(Key);
    std::unique_ptr<TZelvo3D_RTDefaultAniEvent> Event;
    // A later width or height line overrides an earlier one; a key not listed here makes no step.
    if (Key == "width") Width = StrToInt(Value);
    else if (Key == "height") Height = StrToInt(Value);
    else if (Key == "clear") Event = std::make_unique<TZelvo3D_RTAniEventClear>(Target);
    else if (Key == "pan") Event = std::make_unique<TZelvo3D_RTAniEventPan>(Target);
    else if (Key == "texture") Event = std::make_unique<TZelvo3D_RTAniEventSetTexture>(Target);
    else if (Key == "blend") Event = std::make_unique<TZelvo3D_RTAniEventBlendMode>(Target);
    else if (Key == "rotate") Event = std::make_unique<TZelvo3D_RTAniEventRotate>(Target);
    else if (Key == "wave") Event = std::make_unique<TZelvo3D_RTAniEventWave>(Target);
    else if (Key == "render") Event = std::make_unique<TZelvo3D_RTAniEventRender>(Target);
    if (!Event) continue;
    // The render step has no value to read.
    if (Key != "render") Event->LoadFromString(Value);
    AddEvent(std::move(Event));
  }
  // The target is sized only after the whole script is read, even when no step was made.
  if (Target) Target->CreateTarget(Width, Height);
}

void TZelvo3D_RenderTargetAnimation::Run(float DeltaTime) {
  // When BeginRender fails, for example without a device texture, the frame is skipped, EndRender
  // included.
  if (!Target || !Target->BeginRender()) return;
  // Steps run in script order, so a clear after a render wipes what it drew.
  for (const auto& Event : Events) Event->Apply(Quad, DeltaTime);
  Target->EndRender();
}

}  // namespace zelvo
