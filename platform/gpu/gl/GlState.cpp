// The device's states and the draw call: states are stored as given and turned into a program,
// uniforms and OpenGL pipeline state only when a draw needs them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "platform/gpu/gl/GlDevice.h"

namespace zelvo::gpu {

namespace {

using RS = TRenderState;
using SS = TStageState;

// Enum values serve straight as array indices. This holds only for values below Count; each setter
// checks that before indexing.
size_t Idx(RS s) { return static_cast<size_t>(s); }
size_t Idx(SS s) { return static_cast<size_t>(s); }
size_t Idx(TSamplerState s) { return static_cast<size_t>(s); }

// Unpacks a packed 0xAARRGGBB colour into r, g, b, a floats in 0..1. For example, 0x80FF0000 gives
// 1, 0, 0 and 128/255 ≈ 0.502 for alpha.
void ArgbToFloats(uint32_t c, float* out) {
  out[0] = ((c >> 16) & 255) / 255.0f;
  out[1] = ((c >> 8) & 255) / 255.0f;
  out[2] = (c & 255) / 255.0f;
  out[3] = (c >> 24) / 255.0f;
}

void ColorToFloats(const TColorValue& c, float* out) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

// Which of the dirty groups a render state belongs to.
uint32_t RenderStateGroup(RS s) {
  // The result is ORed into FDirty by SetRenderState, so each case picks the work the next draw
  // redoes: raster state, the material or constant uniforms, or a new program key.
  switch (s) {
    case RS::ZEnable: case RS::ZWriteEnable: case RS::ZFunc: case RS::FillMode: case RS::CullMode:
    case RS::AlphaBlendEnable: case RS::SrcBlend: case RS::DestBlend: case RS::DitherEnable:
    case RS::StencilEnable: case RS::StencilFail: case RS::StencilZFail: case RS::StencilPass:
    case RS::StencilFunc: case RS::StencilRef: case RS::StencilMask: case RS::StencilWriteMask:
    case RS::TwoSidedStencilMode: case RS::CcwStencilFail: case RS::CcwStencilZFail: case RS::CcwStencilPass:
    case RS::CcwStencilFunc: case RS::ColorWriteEnable: case RS::BlendOp: case RS::SeparateAlphaBlendEnable:
    case RS::SrcBlendAlpha: case RS::DestBlendAlpha: case RS::BlendOpAlpha: case RS::BlendFactor:
    case RS::DepthBias: case RS::SlopeScaleDepthBias: case RS::PointSize: case RS::PointSizeMin:
    case RS::PointSizeMax:
      return 64;  // raster
    case RS::Ambient: return 8;  // material group
    case RS::FogColor: case RS::FogStart: case RS::FogEnd: case RS::TextureFactor: case RS::AlphaRef:
      return 16;  // constants
    // These states change nothing that is drawn. They are stored, but a change marks no group, so
    // the next draw rebuilds nothing for them.
    case RS::LastPixel: case RS::FogDensity: case RS::ScissorTestEnable: case RS::ColorWriteEnable1:
    case RS::ColorWriteEnable2: case RS::ColorWriteEnable3: case RS::PointSpriteEnable: case RS::PointScaleEnable:
    case RS::PointScaleA: case RS::PointScaleB: case RS::PointScaleC: case RS::Count:
      return 0;
    // Every other state below Count is read by BuildKey. Changing it rebuilds the key and may pick
    // or build another program.
    default: return 1;  // program key
  }
}

// Maps by offset from GL_NEVER, since the eight OpenGL comparisons are consecutive from GL_NEVER
// to GL_ALWAYS. This holds only while cmpNever..cmpAlways run in the same order. Values outside
// that range take the fallback, GL_LEQUAL unless the caller gives another.
GLenum CompareFunc(uint32_t f, GLenum Otherwise = GL_LEQUAL) {
  return (f >= cmpNever && f <= cmpAlways) ? GL_NEVER + (f - cmpNever) : Otherwise;
}

// The saturating ops map to OpenGL's clamping GL_INCR and GL_DECR, and the plain ones to the _WRAP
// forms. Any unknown value keeps the stencil as it is.
GLenum StencilOp(uint32_t Op) {
  switch (Op) {
    case stencilZero: return GL_ZERO;
    case stencilReplace: return GL_REPLACE;
    case stencilIncrSat: return GL_INCR;
    case stencilDecrSat: return GL_DECR;
    case stencilInvert: return GL_INVERT;
    case stencilIncr: return GL_INCR_WRAP;
    case stencilDecr: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// Unknown operations blend as an add.
GLenum BlendEquation(uint32_t Op) {
  switch (Op) {
    case blendOpSubtract: return GL_FUNC_SUBTRACT;
    case blendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case blendOpMin: return GL_MIN;
    case blendOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// Unknown factors count as one. The two-in-one source factors are resolved before this call, in
// ApplyBlendState.
GLenum BlendFactor(uint32_t f) {
  switch (f) {
    case blendZero: return GL_ZERO;
    case blendOne: return GL_ONE;
    case blendSrcColor: return GL_SRC_COLOR;
    case blendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case blendSrcAlpha: return GL_SRC_ALPHA;
    case blendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case blendDestAlpha: return GL_DST_ALPHA;
    case blendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case blendDestColor: return GL_DST_COLOR;
    case blendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case blendSrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    case blendBlendFactor: return GL_CONSTANT_COLOR;
    case blendInvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

// A range test, so it depends on the operations between topDisable and topLerp being numbered
// without gaps.
bool ValidOp(uint32_t op) { return op >= topDisable && op <= topLerp; }

// A stage's TextureTransformFlags as its key holds them.
uint8_t TransformKey(uint32_t Flags) {
  // The coordinate count sits in the low byte. Any count outside ttffCount1..ttffCount4 gives 0,
  // meaning no transform, whatever the projected flag says. Otherwise the count is kept and
  // kProjected is ORed in when the flag is set.
  const uint32_t Count = Flags & 0xFF;
  if (Count < ttffCount1 || Count > ttffCount4) return 0;
  return static_cast<uint8_t>(Count | ((Flags & ttffProjected) ? kProjected : 0));
}

// Which of arguments 0, 1, 2 an operation reads.
unsigned ArgsOf(uint32_t op) {
  // Bit a stands for argument a. SelectArg1 uses only argument 1 (binary 010), MultiplyAdd and
  // Lerp use all three (111), the bump operations use none, and every other op uses arguments 1
  // and 2 (110).
  switch (op) {
    case topSelectArg1: return 2;
    case topSelectArg2: return 4;
    case topMultiplyAdd: case topLerp: return 7;
    case topBumpEnvMap: case topBumpEnvMapLuminance: return 0;
    default: return 6;
  }
}

// These operations sample the stage's texture even when no argument names it.
bool ReadsTextureItself(uint32_t op) {
  return op == topBlendTextureAlpha || op == topBlendTextureAlphaPM || op == topBumpEnvMap ||
         op == topBumpEnvMapLuminance;
}

}  // namespace

// ---- defaults

void TGlDevice::SetDefaultStates() {
  // Every render state starts at zero, then only the ones with a non-zero default are set. Float
  // states are stored as their bit patterns through FloatBits.
  auto& r = FRenderStates;
  std::fill(std::begin(r), std::end(r), 0u);
  FPixelShader.reset();  // the stages draw again
  FVertexShader.reset();
  r[Idx(RS::ZEnable)] = zbTrue;
  r[Idx(RS::FillMode)] = fillSolid;
  r[Idx(RS::ShadeMode)] = shadeGouraud;
  r[Idx(RS::ZWriteEnable)] = 1;
  r[Idx(RS::LastPixel)] = 1;
  r[Idx(RS::SrcBlend)] = blendOne;
  r[Idx(RS::DestBlend)] = blendZero;
  r[Idx(RS::CullMode)] = cullCCW;
  r[Idx(RS::ZFunc)] = cmpLessEqual;
  r[Idx(RS::AlphaFunc)] = cmpAlways;
  r[Idx(RS::FogStart)] = FloatBits(0);
  r[Idx(RS::FogEnd)] = FloatBits(1);
  r[Idx(RS::FogDensity)] = FloatBits(1);
  r[Idx(RS::TextureFactor)] = 0xFFFFFFFFu;
  r[Idx(RS::Lighting)] = 1;
  r[Idx(RS::ColorVertex)] = 1;
  r[Idx(RS::LocalViewer)] = 1;
  r[Idx(RS::DiffuseMaterialSource)] = mcsColor1;
  r[Idx(RS::SpecularMaterialSource)] = mcsColor2;
  r[Idx(RS::AmbientMaterialSource)] = mcsMaterial;
  r[Idx(RS::EmissiveMaterialSource)] = mcsMaterial;
  for (RS op : {RS::StencilFail, RS::StencilZFail, RS::StencilPass, RS::CcwStencilFail, RS::CcwStencilZFail,
                RS::CcwStencilPass})
    r[Idx(op)] = stencilKeep;
  r[Idx(RS::StencilFunc)] = r[Idx(RS::CcwStencilFunc)] = cmpAlways;
  r[Idx(RS::StencilMask)] = r[Idx(RS::StencilWriteMask)] = 0xFFFFFFFFu;
  for (RS mask : {RS::ColorWriteEnable, RS::ColorWriteEnable1, RS::ColorWriteEnable2, RS::ColorWriteEnable3})
    r[Idx(mask)] = colorWriteRed | colorWriteGreen | colorWriteBlue | colorWriteAlpha;
  r[Idx(RS::BlendOp)] = r[Idx(RS::BlendOpAlpha)] = blendOpAdd;
  r[Idx(RS::SrcBlendAlpha)] = blendOne;
  r[Idx(RS::DestBlendAlpha)] = blendZero;
  r[Idx(RS::BlendFactor)] = 0xFFFFFFFFu;
  r[Idx(RS::DepthBias)] = r[Idx(RS::SlopeScaleDepthBias)] = FloatBits(0);
  r[Idx(RS::PointSize)] = r[Idx(RS::PointSizeMin)] = r[Idx(RS::PointScaleA)] = FloatBits(1);
  r[Idx(RS::PointSizeMax)] = FloatBits(64);
  r[Idx(RS::PointScaleB)] = r[Idx(RS::PointScaleC)] = FloatBits(0);
  // Stage 0 modulates the texture with the current colour and takes its alpha from the texture.
  // Every later stage is disabled, so by default the cascade is one stage long.
  for (uint32_t s = 0; s < kMaxStages; ++s) {
    auto& st = FStageStates[s];
    std::fill(std::begin(st), std::end(st), 0u);
    st[Idx(SS::ColorOp)] = s == 0 ? topModulate : topDisable;
    st[Idx(SS::AlphaOp)] = s == 0 ? topSelectArg1 : topDisable;
    st[Idx(SS::ColorArg1)] = st[Idx(SS::AlphaArg1)] = taTexture;
    st[Idx(SS::ColorArg2)] = st[Idx(SS::AlphaArg2)] = taCurrent;
    st[Idx(SS::ColorArg0)] = st[Idx(SS::AlphaArg0)] = taCurrent;
    st[Idx(SS::ResultArg)] = taCurrent;
    // Each stage reads the coordinate set of its own number, with no generation, since the high
    // bits stay zero.
    st[Idx(SS::TexCoordIndex)] = s;
    auto& sa = FSamplerStates[s];
    sa[Idx(TSamplerState::MagFilter)] = texfPoint;
    sa[Idx(TSamplerState::MinFilter)] = texfPoint;
    sa[Idx(TSamplerState::MipFilter)] = texfNone;
    sa[Idx(TSamplerState::AddressU)] = sa[Idx(TSamplerState::AddressV)] = sa[Idx(TSamplerState::AddressW)] = addressWrap;
    sa[Idx(TSamplerState::BorderColor)] = 0;
    sa[Idx(TSamplerState::MipMapLodBias)] = FloatBits(0);
    sa[Idx(TSamplerState::MaxMipLevel)] = 0;
    sa[Idx(TSamplerState::MaxAnisotropy)] = 1;
    sa[Idx(TSamplerState::SrgbTexture)] = 0;
  }
  // TMatrix{} is what the transform getters also return for unknown states. Every transform and
  // the lights start from it.
  for (TMatrix& m : FTextureTransforms) m = TMatrix{};
  FOtherRenderStates.clear();
  FOtherSamplerStates.clear();
  FOtherStageStates.clear();
  FWorld = FView = FProjection = TMatrix{};
  FLights.clear();
  FMaterial = TMaterial{};
  FMaterial.Diffuse = {1, 1, 1, 1};
  // UnbindAll also marks dirty bits, but the dirtyAll below supersedes them. The first draw after
  // a reset rebuilds the key, the uniforms, the raster state, the samplers and the vertex input.
  UnbindAll();
  FFvf = 0;
  FDirty = dirtyAll;
}

void TGlDevice::UnbindAll() {
  // Drops the device's references to textures and the stream; BindTextures compares names, not
  // pointers.
  for (PTexture& t : FTextures) t.reset();
  FStream.reset();
  FStreamOffset = FStreamStride = 0;
  // Rendering goes back to the back buffer's surface.
  FRenderTarget = FBackBufferSurface;
  // The key changes because no texture is bound any more. The vertex input changes because the
  // stream is gone. The transforms change because Target holds the render target's size.
  FDirty |= dirtyKey | dirtyVertexInput | dirtyTransforms;
}

// ---- state storage

THResult TGlDevice::SetRenderState(TRenderState State, uint32_t Value) {
  // States past Count have no slot in FRenderStates. They are kept in a map so GetRenderState
  // returns them, but they never reach OpenGL.
  if (State >= RS::Count) {
    FOtherRenderStates[static_cast<uint32_t>(State)] = Value;
    LogOnce("Render state " + std::to_string(static_cast<uint32_t>(State)) + " is not built; it is only stored");
    return hrOk;
  }
  // Only a warning: the value is still stored, and BuildKey turns fog on only for fogLinear.
  if (State == RS::FogVertexMode && Value != fogNone && Value != fogLinear)
    LogOnce("Fog vertex mode " + std::to_string(Value) + " is not built; it draws as no fog");
  uint32_t& v = FRenderStates[Idx(State)];
  // Setting the same value again marks nothing dirty, so redundant calls cost no rebuild.
  if (v == Value) return hrOk;
  v = Value;
  FDirty |= RenderStateGroup(State);
  return hrOk;
}

uint32_t TGlDevice::GetRenderState(TRenderState State) const {
  if (State < RS::Count) return FRenderStates[Idx(State)];
  auto it = FOtherRenderStates.find(static_cast<uint32_t>(State));
  return it == FOtherRenderStates.end() ? 0 : it->second;
}

THResult TGlDevice::SetSamplerState(uint32_t Sampler, TSamplerState State, uint32_t Value) {
  // Each sampler state has its own LogOnce message per state number.
  if (Sampler >= kMaxStages) return hrInvalidCall;
  if (State >= TSamplerState::Count) {
    // Sampler and state share one map key. It stays unique only while state numbers are below
    // 1000.
    FOtherSamplerStates[Sampler * 1000 + static_cast<uint32_t>(State)] = Value;
    LogOnce("Sampler state " + std::to_string(static_cast<uint32_t>(State)) + " is not built; it is only stored");
    return hrOk;
  }
  uint32_t& v = FSamplerStates[Sampler][Idx(State)];
  if (v == Value) return hrOk;
  v = Value;
  // sRGB decoding is part of the program key (TStageKey::Srgb). Every other sampler state only
  // changes the sampler objects, which ApplySamplers rewrites.
  FDirty |= State == TSamplerState::SrgbTexture ? dirtyKey : dirtySamplers;
  return hrOk;
}

uint32_t TGlDevice::GetSamplerState(uint32_t Sampler, TSamplerState State) const {
  if (Sampler >= kMaxStages) return 0;
  if (State < TSamplerState::Count) return FSamplerStates[Sampler][Idx(State)];
  auto it = FOtherSamplerStates.find(Sampler * 1000 + static_cast<uint32_t>(State));
  return it == FOtherSamplerStates.end() ? 0 : it->second;
}

THResult TGlDevice::SetTextureStageState(uint32_t Stage, TStageState State, uint32_t Value) {
  if (Stage >= kMaxStages) return hrInvalidCall;
  if (State >= SS::Count) {
    // Same flattened key as the sampler map, with the same below-1000 rule.
    FOtherStageStates[Stage * 1000 + static_cast<uint32_t>(State)] = Value;
    LogOnce("Texture stage state " + std::to_string(static_cast<uint32_t>(State)) + " is not built; it is only stored");
    return hrOk;
  }
  uint32_t& v = FStageStates[Stage][Idx(State)];
  if (v == Value) return hrOk;
  v = Value;
  // The bump-map matrix and luminance terms reach the shaders as uniforms (BumpMat, BumpLum).
  // Every other stage state can change the program key.
  const bool bump = State == SS::BumpEnvMat00 || State == SS::BumpEnvMat01 || State == SS::BumpEnvMat10 ||
                    State == SS::BumpEnvMat11 || State == SS::BumpEnvLScale || State == SS::BumpEnvLOffset;
  FDirty |= bump ? dirtyConstants : dirtyKey;
  return hrOk;
}

uint32_t TGlDevice::GetTextureStageState(uint32_t Stage, TStageState State) const {
  if (Stage >= kMaxStages) return 0;
  if (State < SS::Count) return FStageStates[Stage][Idx(State)];
  auto it = FOtherStageStates.find(Stage * 1000 + static_cast<uint32_t>(State));
  return it == FOtherStageStates.end() ? 0 : it->second;
}

THResult TGlDevice::SetTexture(uint32_t Stage, const PTexture& Texture) {
  if (Stage >= kMaxStages) return hrInvalidCall;
  // A texture created by another device is refused.
  if (Texture && static_cast<TGlTexture*>(Texture.get())->Device() != this) return hrInvalidCall;
  // The key records only whether a stage has a texture, not which one. Swapping one texture for
  // another rebinds it in BindTextures without a new program.
  if (bool(FTextures[Stage]) != bool(Texture)) FDirty |= dirtyKey;
  FTextures[Stage] = Texture;
  return hrOk;
}

PTexture TGlDevice::GetTexture(uint32_t Stage) const { return Stage < kMaxStages ? FTextures[Stage] : nullptr; }

THResult TGlDevice::SetTransform(TTransformState State, const TMatrix& Matrix) {
  // An unsigned difference: a state numbered before Texture0 wraps to a large value and fails the
  // test below. Only the eight texture transforms take this branch.
  const auto Stage = static_cast<uint32_t>(State) - static_cast<uint32_t>(TTransformState::Texture0);
  // Texture transforms live in the constant group (TexMatrix). Whether a transform is enabled and
  // projected is keyed separately, through TextureTransformFlags.
  if (Stage < kMaxStages) {
    FTextureTransforms[Stage] = Matrix;
    FDirty |= dirtyConstants;
    return hrOk;
  }
  TMatrix* kept = nullptr;
  switch (State) {
    case TTransformState::World: kept = &FWorld; break;
    case TTransformState::View: kept = &FView; break;
    case TTransformState::Projection: kept = &FProjection; break;
    default: return hrInvalidCall;
  }
  // The same matrix again (a run of equal quads) uploads nothing.
  if (std::memcmp(kept, &Matrix, sizeof Matrix) == 0) return hrOk;
  *kept = Matrix;
  // Light positions and directions are turned into camera space with FView in FillLightUniforms,
  // so a new view matrix refills them too.
  if (State == TTransformState::View) FDirty |= dirtyLights;
  FDirty |= dirtyTransforms;
  return hrOk;
}

TMatrix TGlDevice::GetTransform(TTransformState State) const {
  const auto Stage = static_cast<uint32_t>(State) - static_cast<uint32_t>(TTransformState::Texture0);
  if (Stage < kMaxStages) return FTextureTransforms[Stage];
  switch (State) {
    case TTransformState::World: return FWorld;
    case TTransformState::View: return FView;
    case TTransformState::Projection: return FProjection;
    default: return TMatrix{};
  }
}

THResult TGlDevice::SetLight(uint32_t Index, const TLight& Light) {
  // Indices up to kMaxLightIndex - 1 are allowed. The slot vector grows to the highest index used,
  // so a large index allocates every slot below it.
  if (Index >= kMaxLightIndex || Light.Type < lightPoint || Light.Type > lightDirectional) return hrInvalidCall;
  if (Index >= FLights.size()) FLights.resize(Index + 1);
  TLightSlot& slot = FLights[Index];
  // The key holds the type of each active light. Changing an enabled light's type needs a new
  // program, while changing only its colours or position does not.
  if (slot.Enabled && slot.Light.Type != Light.Type) FDirty |= dirtyKey;
  slot.Light = Light;
  slot.Set = true;
  FDirty |= dirtyLights;
  return hrOk;
}

THResult TGlDevice::GetLight(uint32_t Index, TLight& Light) const {
  if (Index >= FLights.size() || !FLights[Index].Set) return hrInvalidCall;
  Light = FLights[Index].Light;
  return hrOk;
}

THResult TGlDevice::LightEnable(uint32_t Index, bool Enable) {
  if (Index >= kMaxLightIndex) return hrInvalidCall;
  if (Index >= FLights.size()) FLights.resize(Index + 1);
  TLightSlot& slot = FLights[Index];
  if (!slot.Set) {
    // A light enabled without being set is white and directional, pointing along +z.
    slot.Light = TLight{};
    slot.Light.Type = lightDirectional;
    slot.Light.Diffuse = {1, 1, 1, 0};
    slot.Light.Direction = {0, 0, 1};
    slot.Set = true;
  }
  // The key holds the number and types of the active lights, so enabling or disabling a light
  // changes both the key and the light uniforms. Repeating the current state marks nothing.
  if (slot.Enabled != Enable) FDirty |= dirtyKey | dirtyLights;
  slot.Enabled = Enable;
  return hrOk;
}

bool TGlDevice::GetLightEnable(uint32_t Index) const { return Index < FLights.size() && FLights[Index].Enabled; }

THResult TGlDevice::SetMaterial(const TMaterial& Material) {
  FMaterial = Material;
  FDirty |= dirtyMaterial;
  return hrOk;
}

THResult TGlDevice::SetFvf(uint32_t Fvf) {
  // The vertex format decides the key's vertex inputs (Rhw, normal, colours, coordinate sets) and
  // the attribute layout in BindVertexInput.
  if (Fvf != FFvf) FDirty |= dirtyKey | dirtyVertexInput;
  FFvf = Fvf;
  return hrOk;
}

THResult TGlDevice::SetStreamSource(uint32_t Stream, const PVertexBuffer& Buffer, uint32_t Offset, uint32_t Stride) {
  // Only one vertex stream is supported.
  if (Stream != 0) return hrInvalidCall;
  auto b = std::static_pointer_cast<TGlVertexBuffer>(Buffer);
  if (b && b->Device() != this) return hrInvalidCall;
  // Any change to buffer, offset or stride makes the next draw re-point the vertex attributes.
  if (b != FStream || Offset != FStreamOffset || Stride != FStreamStride) FDirty |= dirtyVertexInput;
  FStream = std::move(b);
  FStreamOffset = Offset;
  FStreamStride = Stride;
  return hrOk;
}

// ---- the program key

void TGlDevice::BuildStageKeys(TProgramKey& k) const {
  // Set when the previous stage's colour op was topPremodulate. The stage after it then samples
  // its texture, if one is bound, even when none of its arguments reads it.
  bool premodulated = false;
  for (int s = 0; s < kMaxStages; ++s) {
    const auto& st = FStageStates[s];
    const uint32_t colorOp = st[Idx(SS::ColorOp)];
    // The cascade ends at the first disabled or unknown colour op, so StageCount counts only the
    // stages before it.
    if (colorOp == topDisable || !ValidOp(colorOp)) break;
    uint32_t alphaOp = st[Idx(SS::AlphaOp)];
    // An unknown alpha op is treated as disabled rather than ending the cascade.
    if (!ValidOp(alphaOp)) alphaOp = topDisable;
    const uint32_t colorArgs[3] = {st[Idx(SS::ColorArg0)], st[Idx(SS::ColorArg1)], st[Idx(SS::ColorArg2)]};
    const uint32_t alphaArgs[3] = {st[Idx(SS::AlphaArg0)], st[Idx(SS::AlphaArg1)], st[Idx(SS::AlphaArg2)]};
    // A disabled alpha op reads no arguments, so its arguments cannot make the stage sample.
    const unsigned colorUsed = ArgsOf(colorOp), alphaUsed = alphaOp == topDisable ? 0 : ArgsOf(alphaOp);
    bool reads = ReadsTextureItself(colorOp) || (alphaOp != topDisable && ReadsTextureItself(alphaOp));
    TStageKey& key = k.Stages[s];
    for (int a = 0; a < 3; ++a) {
      // Only the arguments the op uses are tested. For example, Modulate (110) with ColorArg1 =
      // taTexture reads the texture, while a texture named only in ColorArg0 does not.
      if (colorUsed & (1u << a)) reads = reads || (colorArgs[a] & taSelectMask) == taTexture;
      if (alphaUsed & (1u << a)) reads = reads || (alphaArgs[a] & taSelectMask) == taTexture;
    }
    // A stage that reads a texture nobody bound ends the cascade before it.
    if (reads && !FTextures[s]) break;
    key.ColorOp = static_cast<uint8_t>(colorOp);
    key.AlphaOp = static_cast<uint8_t>(alphaOp);
    // Arguments the op does not read are stored as 0. Keys that differ only in ignored arguments
    // are equal and share one program.
    key.ColorArg0 = static_cast<uint8_t>((colorUsed & 1) ? colorArgs[0] : 0);
    key.ColorArg1 = static_cast<uint8_t>((colorUsed & 2) ? colorArgs[1] : 0);
    key.ColorArg2 = static_cast<uint8_t>((colorUsed & 4) ? colorArgs[2] : 0);
    key.AlphaArg0 = static_cast<uint8_t>((alphaUsed & 1) ? alphaArgs[0] : 0);
    key.AlphaArg1 = static_cast<uint8_t>((alphaUsed & 2) ? alphaArgs[1] : 0);
    key.AlphaArg2 = static_cast<uint8_t>((alphaUsed & 4) ? alphaArgs[2] : 0);
    // Only the selector bits of ResultArg count; modifier bits above taSelectMask are ignored.
    key.ResultTemp = (st[Idx(SS::ResultArg)] & taSelectMask) == taTemp;
    const uint32_t tci = st[Idx(SS::TexCoordIndex)];
    // The generation mode sits in the upper 16 bits of TexCoordIndex. Modes above 4 are keyed as
    // 0, the same as no generation.
    const uint32_t gen = tci >> 16;
    key.TexGen = static_cast<uint8_t>(gen <= 4 ? gen : 0);
    const uint32_t set = tci & tciIndexMask;
    // A set the vertex format does not carry is keyed as 0xFF. For example, TexCoordIndex 2 with
    // TexCount 1 gives 0xFF.
    key.TexSet = static_cast<uint8_t>(set < k.TexCount ? set : 0xFF);
    // Sampled is set only for stages with a bound texture: a reading stage without one has already
    // ended the loop, and the premodulate case tests FTextures[s].
    key.Sampled = reads || (premodulated && FTextures[s]);
    key.TexTransform = TransformKey(st[Idx(SS::TextureTransformFlags)]);
    key.Srgb = FSamplerStates[s][Idx(TSamplerState::SrgbTexture)] != 0;
    // Taken from this stage for the next one, so it affects only the stage right after a
    // premodulate.
    premodulated = colorOp == topPremodulate;
    // Updated on each accepted stage, so it ends as one past the last accepted stage. Stages after
    // that keep the zeros the caller wrote.
    k.StageCount = static_cast<uint8_t>(s + 1);
  }
}

TProgramKey TGlDevice::BuildKey() const {
  TProgramKey k;
  // The key is compared and hashed as raw bytes, so every unused field and stage must be zero for
  // equal states to give equal keys.
  std::memset(&k, 0, sizeof k);
  const auto& r = FRenderStates;
  // Pre-transformed vertices skip the vertex stage, so normals, lighting and fog are all forced
  // off for them below.
  k.Rhw = (FFvf & fvfXYZRHW) != 0;
  k.HasNormal = !k.Rhw && (FFvf & fvfNormal);
  k.HasDiffuse = (FFvf & fvfDiffuse) != 0;
  k.HasSpecular = (FFvf & fvfSpecular) != 0;
  // The format may name more coordinate sets than there are stages; at most kMaxStages are keyed.
  k.TexCount = static_cast<uint8_t>(std::min<uint32_t>(kMaxStages, (FFvf & fvfTexCountMask) >> fvfTexCountShift));
  k.SpecularEnable = r[Idx(RS::SpecularEnable)] != 0;
  k.LocalViewer = r[Idx(RS::LocalViewer)] != 0;
  k.Normalize = k.HasNormal && r[Idx(RS::NormalizeNormals)] != 0;
  // LightCount uses FActiveLights. PrepareProgram refreshes it just before calling BuildKey
  // whenever the key or the lights are dirty.
  k.Lighting = !k.Rhw && r[Idx(RS::Lighting)] != 0;
  if (k.Lighting) {
    k.LightCount = static_cast<uint8_t>(FActiveLights.size());
    for (size_t i = 0; i < FActiveLights.size(); ++i)
      k.LightTypes[i] = static_cast<uint8_t>(FLights[static_cast<size_t>(FActiveLights[i])].Light.Type);
    const bool colorVertex = r[Idx(RS::ColorVertex)] != 0;
    // A vertex colour is used only when ColorVertex is on and the vertex really carries that
    // colour. Otherwise the material's value is used. For example, DiffuseMaterialSource =
    // mcsColor1 without a diffuse colour in the format reads MatDiffuse.
    auto source = [&](RS state) -> uint8_t {
      if (!colorVertex) return srcMaterial;
      const uint32_t v = r[Idx(state)];
      if (v == mcsColor1 && k.HasDiffuse) return srcVertexDiffuse;
      if (v == mcsColor2 && k.HasSpecular) return srcVertexSpecular;
      return srcMaterial;
    };
    k.DiffuseSource = source(RS::DiffuseMaterialSource);
    k.SpecularSource = source(RS::SpecularMaterialSource);
    k.AmbientSource = source(RS::AmbientMaterialSource);
    k.EmissiveSource = source(RS::EmissiveMaterialSource);
  }
  // Only linear vertex fog is built; any other vertex fog mode draws with no fog.
  k.Fog = !k.Rhw && r[Idx(RS::FogEnable)] && r[Idx(RS::FogVertexMode)] == fogLinear;
  k.RangeFog = k.Fog && r[Idx(RS::RangeFogEnable)] != 0;
  const uint32_t func = r[Idx(RS::AlphaFunc)];
  // cmpAlways and every value outside cmpNever..cmpAlways are keyed as 0, no test. Only
  // comparisons that can reject a pixel get code in the program.
  k.AlphaFunc = static_cast<uint8_t>(r[Idx(RS::AlphaTestEnable)] && func >= cmpNever && func < cmpAlways ? func : 0);
  k.Flat = r[Idx(RS::ShadeMode)] == shadeFlat;
  k.SrgbWrite = r[Idx(RS::SrgbWriteEnable)] != 0;
  // The stages are keyed first, then an effect shader overwrites the parts it replaces.
  // VertexShaderKey reads FPixelShader too, so the fog result depends on both shaders.
  BuildStageKeys(k);
  if (FPixelShader) PixelShaderStages(k);
  if (FVertexShader) VertexShaderKey(k);
  return k;
}

namespace {

// Stores the number low byte first. For example, 258 becomes {2, 1, 0, 0}; NumberOf reverses it.
void PutNumber(uint8_t (&Key)[4], uint32_t Number) {
  for (int i = 0; i < 4; ++i) Key[i] = static_cast<uint8_t>(Number >> (8 * i));
}

uint32_t NumberOf(const uint8_t (&Key)[4]) {
  uint32_t number = 0;
  for (int i = 0; i < 4; ++i) number |= uint32_t(Key[i]) << (8 * i);
  return number;
}

// One of the device's effect shaders from its code, when it fits the interface and compiles.
template <class TShader, class TBase>
THResult MakeShader(TGlDevice* Device, const TShaderCode& Code, const std::vector<TEffectParameter>& Parameters,
                    uint32_t Number, std::shared_ptr<TBase>& Made, std::string& Error) {
  // On failure, the caller's pointer is left empty, not holding an older shader.
  Made.reset();
  // The pixel or vertex interface is chosen from the shader class. Nothing is created unless the
  // code compiles.
  if (!ShaderCompiles(Code, std::is_same_v<TShader, TGlPixelShader>, Error)) return hrFail;
  auto Shader = std::make_shared<TShader>(Device, Number);
  Shader->Code = Code;
  Shader->Parameters = Parameters;
  Made = std::move(Shader);
  return hrOk;
}

}  // namespace

void TGlDevice::VertexShaderKey(TProgramKey& k) const {
  // The shader's number goes into the key, so programs built for different shaders never share an
  // entry, and FreePrograms can find them.
  PutNumber(k.VertexShader, FVertexShader->Number);
  // The shader does the vertex stage's work: lighting, coordinate sets and generation, vertex fog.
  k.Lighting = k.LightCount = k.Normalize = k.LocalViewer = k.RangeFog = 0;
  // Clears every field the shader replaces, so programs for one vertex shader do not split by
  // lighting or coordinate states it ignores.
  std::memset(k.LightTypes, 0, sizeof k.LightTypes);
  k.DiffuseSource = k.SpecularSource = k.AmbientSource = k.EmissiveSource = 0;
  for (TStageKey& stage : k.Stages) stage.TexSet = stage.TexGen = stage.TexTransform = 0;
  // Its fog factor, when it writes one, is blended as the vertex stage's would be (and not at all
  // after a pixel shader of model 3, which fogs itself).
  const bool ownFog = FPixelShader && FPixelShader->Code.Model >= 3;
  // Fog is blended only when the fog state is on, the shader writes a fog factor, and no model-3
  // pixel shader is bound.
  k.Fog = FRenderStates[Idx(RS::FogEnable)] && WritesFog(*FVertexShader) && !ownFog;
}

void TGlDevice::PixelShaderStages(TProgramKey& k) const {
  // The pixel shader reads every stage's coordinates and texture; the stage operations do not count.
  PutNumber(k.PixelShader, FPixelShader->Number);
  if (FPixelShader->Code.Model >= 3) k.Fog = k.RangeFog = 0;  // a model 3 shader fogs itself
  // All stages count, because the shader may sample any of them, whatever the stage ops say.
  k.StageCount = kMaxStages;
  for (int s = 0; s < kMaxStages; ++s) {
    TStageKey& key = k.Stages[s];
    // Resets the stage's ops and arguments to zero, so programs for one pixel shader do not differ
    // by stage operations.
    key = TStageKey{};
    const uint32_t tci = FStageStates[s][Idx(SS::TexCoordIndex)];
    const uint32_t gen = tci >> 16, set = tci & tciIndexMask;
    key.TexGen = static_cast<uint8_t>(gen <= 4 ? gen : 0);
    key.TexSet = static_cast<uint8_t>(set < k.TexCount ? set : 0xFF);
    // Unlike the fixed stages, Sampled here means only that a texture is bound. Other stages bind
    // texture 0 in BindTextures.
    key.Sampled = FTextures[s] != nullptr;
    // The shader divides for itself (tex2Dproj): it is handed the coordinates the transform makes.
    key.TexTransform = TransformKey(FStageStates[s][Idx(SS::TextureTransformFlags)]) & ~kProjected;
    key.Srgb = FSamplerStates[s][Idx(TSamplerState::SrgbTexture)] != 0;
  }
}

THResult TGlDevice::CreatePixelShader(const TShaderCode& Code, const std::vector<TEffectParameter>& Parameters,
                                      PPixelShader& Shader, std::string& Error) {
  Shader.reset();
  if (!MakeCurrent()) return hrInvalidCall;
  // The number is taken before the shader compiles, so a failed compile still uses one up; numbers
  // are never reused.
  return MakeShader<TGlPixelShader>(this, Code, Parameters, ++FShaders, Shader, Error);
}

THResult TGlDevice::CreateVertexShader(const TShaderCode& Code, const std::vector<TEffectParameter>& Parameters,
                                       PVertexShader& Shader, std::string& Error) {
  Shader.reset();
  if (!MakeCurrent()) return hrInvalidCall;
  return MakeShader<TGlVertexShader>(this, Code, Parameters, ++FShaders, Shader, Error);
}

// Shaders survive a reset, as their programs do: the context stays.
TGlEffectShader::TGlEffectShader(TGlDevice* Device, uint32_t Number) : TGlResource(Device, TPool::Managed) {
  this->Number = Number;
}

TGlEffectShader::~TGlEffectShader() {
  // FDevice is tested first, so the programs are freed only while a device is still attached.
  if (FDevice) ReleaseGl();
}

// A shader owns no OpenGL object of its own. Releasing it drops the cached programs that were
// built with its number.
void TGlEffectShader::ReleaseGl() { FDevice->FreePrograms(Number); }

void TGlDevice::FreePrograms(uint32_t Shader) {
  // Entries are removed even when the context cannot be made current. Their OpenGL programs are
  // then not deleted, only forgotten.
  const bool current = MakeCurrent();
  for (auto it = FPrograms.begin(); it != FPrograms.end();) {
    // A program is freed when the shader's number is in either key slot.
    if (NumberOf(it->first.PixelShader) != Shader && NumberOf(it->first.VertexShader) != Shader) {
      ++it;
      continue;
    }
    // FProgram points into FPrograms, so it is cleared before its entry goes. Marking the key
    // dirty makes the next draw look up or build a program again.
    if (&it->second == FProgram) {
      FProgram = nullptr;
      FDirty |= dirtyKey;
    }
    if (current && it->second.Name) glDeleteProgram(it->second.Name);
    it = FPrograms.erase(it);
  }
}

THResult TGlDevice::SetVertexShader(const PVertexShader& Shader) {
  auto Vertex = std::dynamic_pointer_cast<TGlVertexShader>(Shader);
  // A null shader is allowed and turns the fixed-function stages back on. A shader of another
  // class is refused.
  if (Shader && !Vertex) return hrInvalidCall;
  // Compares pointers, so setting the same shader again does not rebuild the key.
  if (Vertex != FVertexShader) FDirty |= dirtyKey;
  FVertexShader = std::move(Vertex);
  return hrOk;
}

THResult TGlDevice::SetPixelShader(const PPixelShader& Shader) {
  auto Pixel = std::dynamic_pointer_cast<TGlPixelShader>(Shader);
  if (Shader && !Pixel) return hrInvalidCall;
  if (Pixel != FPixelShader) FDirty |= dirtyKey;
  FPixelShader = std::move(Pixel);
  return hrOk;
}

bool TGlDevice::PrepareProgram() {
  // Light changes can change which lights are active, so the active list is rebuilt for them as
  // well as for key changes.
  if (FDirty & (dirtyKey | dirtyLights)) {
    // The lights in the program: the first enabled ones in index order.
    std::vector<int> active;
    for (size_t i = 0; i < FLights.size(); ++i)
      if (FLights[i].Enabled) {
        // Past kMaxLights the rest are ignored. The lights used are the enabled ones with the
        // lowest indices.
        if (active.size() == kMaxLights) {
          LogOnce("More than 8 lights are enabled; the first 8 light the scene");
          break;
        }
        active.push_back(static_cast<int>(i));
      }
    // A new active set changes LightCount and LightTypes in the key, and which light fills each
    // uniform slot.
    if (active != FActiveLights) {
      FActiveLights = active;
      FDirty |= dirtyKey | dirtyLights;
    }
  }
  if (FDirty & dirtyKey) {
    // Cleared before BuildKey. BuildKey marks nothing dirty itself, so the bit stays clear until a
    // setter changes a keyed state.
    FDirty &= ~static_cast<uint32_t>(dirtyKey);
    FKey = BuildKey();
    // Programs are cached by key. Going back to an earlier combination of states reuses its
    // program with no compile.
    auto it = FPrograms.find(FKey);
    if (it == FPrograms.end()) {
      TGlProgram prog;
      std::string error;
      GLint location = -1;
      prog.Name = BuildProgram(FKey, error, location, FVertexShader.get(), FPixelShader.get());
      // A failed build is still cached, with Name 0. The same states do not recompile on every
      // draw; their draws just fail.
      if (!prog.Name) Log("A fixed-function program did not build: " + error);
      const int begins[4] = {kTransformsBegin, kTransformsEnd, kMaterialEnd, kLightsEnd};
      // Gets the location of the first vec4 of each uniform group. glUniform4fv writes consecutive
      // array elements from there. A group the compiler removed has location -1 and is skipped on
      // upload.
      for (int g = 0; g < 4 && prog.Name; ++g)
        prog.Locations[g] = glGetUniformLocation(prog.Name, ("FF[" + std::to_string(begins[g]) + "]").c_str());
      it = FPrograms.emplace(FKey, prog).first;
      // Clearing FProgram makes the test below always bind the new entry.
      glUseProgram(0);
      FProgram = nullptr;
    }
    // glUseProgram is called only when the program actually changes between draws.
    if (&it->second != FProgram) glUseProgram(it->second.Name);
    FProgram = &it->second;
  }
  // False when no program is bound or the bound one failed to build. DrawPrimitive then refuses
  // the draw.
  return FProgram && FProgram->Name != 0;
}

// ---- uniforms

void TGlDevice::FillTransformUniforms() {
  // Matrices are combined world, then view, then projection, the row-vector order that the
  // row-major storage and the transposed reading in the shader expect.
  const TMatrix wv = MatrixMultiply(FWorld, FView);
  const TMatrix wvp = MatrixMultiply(wv, FProjection);
  std::memcpy(FUniforms.WorldViewProj, &wvp.m[0][0], sizeof wvp);
  std::memcpy(FUniforms.WorldView, &wv.m[0][0], sizeof wv);
  // Normals go through the inverse transpose; a singular matrix gives zero normals, not NaN.
  TMatrix inv, nm;
  // The normal matrix is the transpose of the inverse of world-view. Transposing row-major storage
  // gives the inverse transpose the shader reads.
  if (MatrixInverse(wv, inv)) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) nm.m[i][j] = inv.m[j][i];
  } else {
    for (auto& row : nm.m)
      for (float& v : row) v = 0;
  }
  std::memcpy(FUniforms.NormalMatrix, &nm.m[0][0], sizeof nm);
  const TGlTarget* t = static_cast<TGlSurface*>(FRenderTarget.get())->Target();
  // Without a target, the size counts as 1 so nothing divides by zero. For an 800 × 600 target,
  // Target is 0.0025, 0.00333, 0.00125, 0.00167.
  const float w = t ? static_cast<float>(t->Width) : 1, h = t ? static_cast<float>(t->Height) : 1;
  FUniforms.Target[0] = 2 / w;
  FUniforms.Target[1] = 2 / h;
  FUniforms.Target[2] = 1 / w;
  FUniforms.Target[3] = 1 / h;
}

void TGlDevice::FillLightUniforms() {
  // Uniform slot i holds the i-th active light, in the order PrepareProgram found them, which
  // matches LightTypes[i] in the key.
  for (size_t i = 0; i < FActiveLights.size(); ++i) {
    const TLight& l = FLights[static_cast<size_t>(FActiveLights[i])].Light;
    ColorToFloats(l.Diffuse, FUniforms.LightDiffuse[i]);
    ColorToFloats(l.Specular, FUniforms.LightSpecular[i]);
    ColorToFloats(l.Ambient, FUniforms.LightAmbient[i]);
    // The light position goes to camera space with the full view matrix, translation included.
    const TVector3 p = Vec3TransformCoord(l.Position, FView);
    // The direction uses only the upper 3 × 3 of the view, as a row vector times the matrix, so
    // the camera's translation does not move it.
    TVector3 d{l.Direction.x * FView.m[0][0] + l.Direction.y * FView.m[1][0] + l.Direction.z * FView.m[2][0],
               l.Direction.x * FView.m[0][1] + l.Direction.y * FView.m[1][1] + l.Direction.z * FView.m[2][1],
               l.Direction.x * FView.m[0][2] + l.Direction.y * FView.m[1][2] + l.Direction.z * FView.m[2][2]};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A zero direction stays zero rather than dividing by zero.
    if (len > 0) d = {d.x / len, d.y / len, d.z / len};
    float* pos = FUniforms.LightPosition[i];
    pos[0] = p.x; pos[1] = p.y; pos[2] = p.z; pos[3] = l.Range;
    float* dir = FUniforms.LightDirection[i];
    dir[0] = d.x; dir[1] = d.y; dir[2] = d.z; dir[3] = l.Falloff;
    float* att = FUniforms.LightAtten[i];
    // The spot cone angles are stored as cosines of the half angles. The w of the attenuation
    // vector holds cos(Theta / 2), and LightCone holds cos(Phi / 2).
    att[0] = l.Attenuation0; att[1] = l.Attenuation1; att[2] = l.Attenuation2; att[3] = std::cos(l.Theta / 2);
    FUniforms.LightCone[i][0] = std::cos(l.Phi / 2);
  }
}

void TGlDevice::FillMaterialUniforms() {
  ColorToFloats(FMaterial.Diffuse, FUniforms.MatDiffuse);
  ColorToFloats(FMaterial.Ambient, FUniforms.MatAmbient);
  ColorToFloats(FMaterial.Specular, FUniforms.MatSpecular);
  ColorToFloats(FMaterial.Emissive, FUniforms.MatEmissive);
  FUniforms.MatPower[0] = FMaterial.Power;
  // The global ambient colour is a render state, so the Ambient state marks the material group in
  // RenderStateGroup.
  ArgbToFloats(FRenderStates[Idx(RS::Ambient)], FUniforms.GlobalAmbient);
}

void TGlDevice::FillConstantUniforms() {
  const auto& r = FRenderStates;
  ArgbToFloats(r[Idx(RS::FogColor)], FUniforms.FogColor);
  FUniforms.FogParams[0] = BitsFloat(r[Idx(RS::FogStart)]);
  FUniforms.FogParams[1] = BitsFloat(r[Idx(RS::FogEnd)]);
  ArgbToFloats(r[Idx(RS::TextureFactor)], FUniforms.TFactor);
  // Only the low byte of AlphaRef counts, kept on the 0..255 scale rather than made 0..1.
  FUniforms.AlphaRef[0] = static_cast<float>(r[Idx(RS::AlphaRef)] & 255);
  for (int s = 0; s < kMaxStages; ++s) {
    const auto& st = FStageStates[s];
    FUniforms.BumpMat[s][0] = BitsFloat(st[Idx(SS::BumpEnvMat00)]);
    FUniforms.BumpMat[s][1] = BitsFloat(st[Idx(SS::BumpEnvMat01)]);
    FUniforms.BumpMat[s][2] = BitsFloat(st[Idx(SS::BumpEnvMat10)]);
    FUniforms.BumpMat[s][3] = BitsFloat(st[Idx(SS::BumpEnvMat11)]);
    FUniforms.BumpLum[s][0] = BitsFloat(st[Idx(SS::BumpEnvLScale)]);
    FUniforms.BumpLum[s][1] = BitsFloat(st[Idx(SS::BumpEnvLOffset)]);
    // The texture transforms are copied whole, row-major, the same as the other matrices.
    std::memcpy(FUniforms.TexMatrix[s], &FTextureTransforms[s].m[0][0], sizeof FUniforms.TexMatrix[s]);
  }
}

void TGlDevice::UploadUniforms() {
  // First the CPU copy in FUniforms is refilled for each dirty group, then the bound program gets
  // whatever it lacks.
  const uint32_t groups = dirtyTransforms | dirtyLights | dirtyMaterial | dirtyConstants;
  if (FDirty & groups) {
    // One serial for each batch of changes. A group's serial records the batch that last changed
    // it.
    ++FUniformSerial;
    if (FDirty & dirtyTransforms) {
      FillTransformUniforms();
      FGroupSerial[0] = FUniformSerial;
    }
    // The material group is refilled on light changes as well.
    if (FDirty & (dirtyMaterial | dirtyLights)) {
      FillMaterialUniforms();
      FGroupSerial[1] = FUniformSerial;
    }
    if (FDirty & dirtyLights) {
      FillLightUniforms();
      FGroupSerial[2] = FUniformSerial;
    }
    if (FDirty & dirtyConstants) {
      FillConstantUniforms();
      FGroupSerial[3] = FUniformSerial;
    }
    // Clears only the uniform groups; raster, sampler and vertex bits are handled later in the
    // draw.
    FDirty &= ~groups;
  }
  // A program already holding the latest serial needs nothing. Called only after PrepareProgram
  // succeeds, so FProgram is set.
  if (FProgram->Serial == FUniformSerial) return;
  // Each program holds its own uniforms: it gets the groups that changed since it last drew.
  const int begins[5] = {kTransformsBegin, kTransformsEnd, kMaterialEnd, kLightsEnd, kConstantsEnd};
  // Groups are measured in vec4 units, so group g starts at float begins[g] * 4 of FUniforms.
  const auto* data = reinterpret_cast<const float*>(&FUniforms);
  // For example, a program that last drew at serial 5, after a transform change at serial 6, gets
  // group 0 only. The groups with serials ≤ 5 are already in it.
  for (int g = 0; g < 4; ++g)
    if (FGroupSerial[g] > FProgram->Serial && FProgram->Locations[g] >= 0)
      glUniform4fv(FProgram->Locations[g], begins[g + 1] - begins[g], data + begins[g] * 4);
  // Even skipped groups with location -1 count as received, so they are not retried.
  FProgram->Serial = FUniformSerial;
}

// ---- pipeline state

void TGlDevice::ApplyRasterState() {
  const auto& r = FRenderStates;
  // An invalid ZFunc falls back to GL_LEQUAL through CompareFunc.
  if (r[Idx(RS::ZEnable)] != zbFalse) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunc(r[Idx(RS::ZFunc)]));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // The depth write mask is set on its own, so writes can be off while the test is on, and the
  // other way round.
  glDepthMask(r[Idx(RS::ZWriteEnable)] ? GL_TRUE : GL_FALSE);
  ApplyBlendState();
  ApplyStencilState();
  const float slope = BitsFloat(r[Idx(RS::SlopeScaleDepthBias)]), bias = BitsFloat(r[Idx(RS::DepthBias)]);
  // The offset is turned on only when a bias is set, for every fill mode, since point and
  // wireframe fill also draw polygons. For example, a bias of 0.0001 becomes about 1678 steps.
  if (slope != 0 || bias != 0) {
    // The bias is in depth units; OpenGL's counts steps of the 24-bit depth buffer.
    glPolygonOffset(slope, bias * 16777215.0f);
    for (GLenum mode : {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT}) glEnable(mode);
  } else {
    for (GLenum mode : {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT}) glDisable(mode);
  }
  // The shader keeps image rows in memory order, so a triangle the model calls clockwise on screen
  // has the orientation OpenGL calls counter-clockwise.
  switch (r[Idx(RS::CullMode)]) {
    case cullCW: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
    case cullCCW: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
    default: glDisable(GL_CULL_FACE); break;
  }
  // Any value other than point or wireframe fills solid.
  const uint32_t fill = r[Idx(RS::FillMode)];
  glPolygonMode(GL_FRONT_AND_BACK, fill == fillPoint ? GL_POINT : fill == fillWireframe ? GL_LINE : GL_FILL);
  if (r[Idx(RS::DitherEnable)]) glEnable(GL_DITHER);
  else glDisable(GL_DITHER);
  // Only the first render target's mask is applied; the ColorWriteEnable1..3 states mark nothing
  // dirty.
  const uint32_t mask = r[Idx(RS::ColorWriteEnable)];
  glColorMask((mask & colorWriteRed) != 0, (mask & colorWriteGreen) != 0, (mask & colorWriteBlue) != 0,
              (mask & colorWriteAlpha) != 0);
  // Point fill draws each vertex as a point of PointSize pixels.
  const float pointMin = std::max(BitsFloat(r[Idx(RS::PointSizeMin)]), 1.0f);
  // The lower bound is at least 1 pixel, the upper bound at least the lower one, and the upper is
  // also capped by the driver's FMaxPointSize.
  const float pointMax = std::max(BitsFloat(r[Idx(RS::PointSizeMax)]), pointMin);
  glPointSize(std::clamp(BitsFloat(r[Idx(RS::PointSize)]), pointMin, std::min(pointMax, FMaxPointSize)));
  // Cleared only here. Both callers of the blend and stencil helpers go through this function, so
  // they are redone together.
  FDirty &= ~static_cast<uint32_t>(dirtyRaster);
}

void TGlDevice::ApplyBlendState() {
  const auto& r = FRenderStates;
  if (!r[Idx(RS::AlphaBlendEnable)]) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  // The factors are resolved before the separate-alpha choice, so alpha without separate blending
  // inherits the resolved pair.
  uint32_t src = r[Idx(RS::SrcBlend)], dst = r[Idx(RS::DestBlend)];
  // The two-in-one source factors set the destination's too.
  if (src == blendBothSrcAlpha || src == blendBothInvSrcAlpha) {
    // For example, blendBothSrcAlpha becomes source SrcAlpha and destination InvSrcAlpha, whatever
    // DestBlend says.
    dst = src == blendBothSrcAlpha ? blendInvSrcAlpha : blendSrcAlpha;
    src = src == blendBothSrcAlpha ? blendSrcAlpha : blendInvSrcAlpha;
  }
  const bool separate = r[Idx(RS::SeparateAlphaBlendEnable)] != 0;
  // Without separate alpha blending, alpha uses the colour's factors and the colour's blend op.
  const uint32_t srcAlpha = separate ? r[Idx(RS::SrcBlendAlpha)] : src;
  const uint32_t dstAlpha = separate ? r[Idx(RS::DestBlendAlpha)] : dst;
  glBlendEquationSeparate(BlendEquation(r[Idx(RS::BlendOp)]),
                          BlendEquation(r[Idx(separate ? RS::BlendOpAlpha : RS::BlendOp)]));
  glBlendFuncSeparate(BlendFactor(src), BlendFactor(dst), BlendFactor(srcAlpha), BlendFactor(dstAlpha));
  float factor[4];
  ArgbToFloats(r[Idx(RS::BlendFactor)], factor);
  // The constant colour is unpacked from ARGB like every other packed colour, for blendBlendFactor
  // and its inverse.
  glBlendColor(factor[0], factor[1], factor[2], factor[3]);
}

void TGlDevice::ApplyStencilState() {
  const auto& r = FRenderStates;
  // The write mask is applied before the enable test, so it holds even with the test off. OpenGL
  // also applies it to stencil clears.
  glStencilMask(r[Idx(RS::StencilWriteMask)]);
  if (!r[Idx(RS::StencilEnable)]) {
    glDisable(GL_STENCIL_TEST);
    return;
  }
  glEnable(GL_STENCIL_TEST);
  // Only the low 8 bits of the reference count, matching an 8-bit stencil.
  const auto ref = static_cast<GLint>(r[Idx(RS::StencilRef)] & 0xFF);
  const GLuint readMask = r[Idx(RS::StencilMask)];
  auto face = [&](GLenum Face, RS Fail, RS ZFail, RS Pass, RS Func) {
    // Here an invalid comparison falls back to GL_ALWAYS, unlike the depth test's GL_LEQUAL.
    glStencilFuncSeparate(Face, CompareFunc(r[Idx(Func)], GL_ALWAYS), ref, readMask);
    glStencilOpSeparate(Face, StencilOp(r[Idx(Fail)]), StencilOp(r[Idx(ZFail)]), StencilOp(r[Idx(Pass)]));
  };
  // Clockwise on screen is OpenGL's front here (see the culling): the CCW states are its back.
  if (r[Idx(RS::TwoSidedStencilMode)]) {
    face(GL_FRONT, RS::StencilFail, RS::StencilZFail, RS::StencilPass, RS::StencilFunc);
    face(GL_BACK, RS::CcwStencilFail, RS::CcwStencilZFail, RS::CcwStencilPass, RS::CcwStencilFunc);
  } else {
    face(GL_FRONT_AND_BACK, RS::StencilFail, RS::StencilZFail, RS::StencilPass, RS::StencilFunc);
  }
}

GLenum TGlDevice::AddressMode(uint32_t Address) {
  switch (Address) {
    case addressMirror: return GL_MIRRORED_REPEAT;
    case addressClamp: return GL_CLAMP_TO_EDGE;
    case addressBorder: return GL_CLAMP_TO_BORDER;
    case addressMirrorOnce:
      // FMirrorOnce tells whether the driver offers the mirror-once mode. Without it, the mode
      // draws as mirrored repeat, with a single log.
      if (FMirrorOnce) return GL_MIRROR_CLAMP_TO_EDGE;
      LogOnce("Mirror-once addressing is not offered by the driver; it draws as mirror");
      return GL_MIRRORED_REPEAT;
    case addressWrap: return GL_REPEAT;
    default:
      LogOnce("Texture address mode " + std::to_string(Address) + " does not exist; it draws as wrap");
      return GL_REPEAT;
  }
}

void TGlDevice::ApplySamplers() {
  for (int s = 0; s < kMaxStages; ++s) {
    const auto& sa = FSamplerStates[s];
    const uint32_t mag = sa[Idx(TSamplerState::MagFilter)], min = sa[Idx(TSamplerState::MinFilter)],
                   mip = sa[Idx(TSamplerState::MipFilter)];
    // Any filter at or above texfLinear, anisotropic included, counts as linear here.
    const bool linMin = min >= texfLinear, linMag = mag >= texfLinear;
    GLenum minFilter = linMin ? GL_LINEAR : GL_NEAREST;
    // The mip filter picks the mipmap variant. For example, min linear with mip point gives
    // GL_LINEAR_MIPMAP_NEAREST. A mip filter of texfNone keeps a plain filter that uses only the
    // top level.
    if (mip == texfPoint) minFilter = linMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (mip >= texfLinear) minFilter = linMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(FSamplers[s], GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glSamplerParameteri(FSamplers[s], GL_TEXTURE_MAG_FILTER, linMag ? GL_LINEAR : GL_NEAREST);
    // Anisotropy is set only when the driver reports more than 1. It takes effect only when a
    // filter asks for it; otherwise it is reset to 1.
    if (FMaxAnisotropy > 1) {
      const bool aniso = min == texfAnisotropic || mag == texfAnisotropic;
      // The stored maximum is clamped to 1 up to the driver's limit.
      const float most = std::clamp(static_cast<float>(sa[Idx(TSamplerState::MaxAnisotropy)]), 1.0f, FMaxAnisotropy);
      glSamplerParameterf(FSamplers[s], GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso ? most : 1.0f);
    }
    const GLenum wrap[] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    const TSamplerState address[] = {TSamplerState::AddressU, TSamplerState::AddressV, TSamplerState::AddressW};
    for (int i = 0; i < 3; ++i)
      glSamplerParameteri(FSamplers[s], wrap[i], static_cast<GLint>(AddressMode(sa[Idx(address[i])])));
    GLfloat borderColor[4];
    ArgbToFloats(sa[Idx(TSamplerState::BorderColor)], borderColor);
    glSamplerParameterfv(FSamplers[s], GL_TEXTURE_BORDER_COLOR, borderColor);
    glSamplerParameterf(FSamplers[s], GL_TEXTURE_LOD_BIAS, BitsFloat(sa[Idx(TSamplerState::MipMapLodBias)]));
    // MaxMipLevel is the largest mip level used, so it becomes the sampler's minimum LOD, capped
    // at 1000.
    glSamplerParameterf(FSamplers[s], GL_TEXTURE_MIN_LOD, static_cast<GLfloat>(std::min(sa[Idx(TSamplerState::MaxMipLevel)], 1000u)));
  }
  FDirty &= ~static_cast<uint32_t>(dirtySamplers);
}

void TGlDevice::BindTextures(const TProgramKey& Key) {
  // An effect's shaders read every stage: one without a texture reads black, not what was bound last.
  const bool shader = FPixelShader || FVertexShader;
  // Only stages within the key's StageCount are bound. With a pixel shader, that is all eight.
  for (int s = 0; s < Key.StageCount; ++s) {
    GLuint name = 0;
    // Sampled stages always have a texture: the key is rebuilt before this call whenever texture
    // presence changes, since SetTexture marks it.
    if (Key.Stages[s].Sampled) {
      auto* t = static_cast<TGlTexture*>(FTextures[s].get());
      t->Flush();
      name = t->Name();
    } else if (!shader) {
      continue;
    }
    // FBoundTextures records the name on each unit, so an unchanged unit skips glActiveTexture and
    // glBindTexture.
    if (FBoundTextures[s] == name) continue;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(s));
    glBindTexture(GL_TEXTURE_2D, name);
    FBoundTextures[s] = name;
  }
}

bool TGlDevice::BindVertexInput() {
  // The buffer binding and attribute pointers persist in OpenGL, so they are re-pointed only after
  // the format or stream changes.
  if (!(FDirty & dirtyVertexInput)) return true;
  glBindBuffer(GL_ARRAY_BUFFER, FStream->Name());
  FBoundBuffer = FStream->Name();
  const GLsizei stride = static_cast<GLsizei>(FStreamStride);
  uintptr_t off = FStreamOffset;
  // Attributes are laid out in a fixed order, each present one starting where the one before
  // ended. For position, normal and diffuse colour with one coordinate set, the offsets are 0, 12,
  // 24 and 28, 36 bytes in all.
  auto attrib = [&](GLuint loc, bool present, GLint size, GLenum type, GLboolean norm, uint32_t bytes) {
    if (!present) {
      glDisableVertexAttribArray(loc);
      return;
    }
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, size, type, norm, stride, reinterpret_cast<const void*>(off));
    // An absent attribute is disabled and takes no space in the vertex.
    off += bytes;
  };
  const bool rhw = FFvf & fvfXYZRHW;
  // Pre-transformed positions carry a fourth float (the RHW), 16 bytes instead of 12.
  attrib(attrPosition, true, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, rhw ? 16 : 12);
  attrib(attrNormal, FFvf & fvfNormal, 3, GL_FLOAT, GL_FALSE, 12);
  // Colours are 0xAARRGGBB stored little-endian; GL_BGRA reads them in that order.
  attrib(attrDiffuse, FFvf & fvfDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
  attrib(attrSpecular, FFvf & fvfSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
  const uint32_t texCount = (FFvf & fvfTexCountMask) >> fvfTexCountShift;
  // Every coordinate set is read as two floats. Sets past the format's count are disabled.
  for (uint32_t i = 0; i < kMaxStages; ++i) attrib(attrTex0 + i, i < texCount, 2, GL_FLOAT, GL_FALSE, 8);
  FDirty &= ~static_cast<uint32_t>(dirtyVertexInput);
  return true;
}

THResult TGlDevice::DrawPrimitive(TPrimitiveType Type, uint32_t StartVertex, uint32_t Count) {
  // A lost or not-yet-reset device and an empty draw succeed while drawing nothing.
  if (FLost || FNotReset || Count == 0) return hrOk;
  // Needs a stream, a position in the format, and a stride that holds at least one vertex of the
  // format.
  if (!FStream || !(FFvf & (fvfXYZ | fvfXYZRHW)) || FStreamStride < FvfStride(FFvf)) return hrInvalidCall;
  GLenum mode = GL_TRIANGLES;
  uint64_t vertices = 0;
  switch (Type) {
    // Vertex counts come from the primitive count: two per line, three per triangle in a list, and
    // count + 2 for a strip.
    case TPrimitiveType::LineList: mode = GL_LINES; vertices = uint64_t(Count) * 2; break;
    case TPrimitiveType::TriangleList: mode = GL_TRIANGLES; vertices = uint64_t(Count) * 3; break;
    case TPrimitiveType::TriangleStrip: mode = GL_TRIANGLE_STRIP; vertices = uint64_t(Count) + 2; break;
    default: return hrInvalidCall;
  }
  // The byte just past the last vertex, in 64 bits so large counts cannot wrap. For example, a
  // triangle list of 2 from vertex 10 at stride 24 and offset 0 ends at (10 + 6 - 1) * 24 + 24 =
  // 384.
  const uint64_t end = FStreamOffset + (uint64_t(StartVertex) + vertices - 1) * FStreamStride + FvfStride(FFvf);
  // The draw must stay inside the buffer, and the buffer must have an OpenGL name and not be
  // locked.
  if (end > FStream->GetLength() || !FStream->Name() || FStream->Locked()) return hrInvalidCall;
  auto* surface = static_cast<TGlSurface*>(FRenderTarget.get());
  TGlTarget* target = surface->Target();
  if (!target) return hrInvalidCall;
  // A context that cannot be made current skips the draw but reports success.
  if (!MakeCurrent()) return hrOk;
  if (surface->Texture()) SettleAlpha(*surface->Texture());
  BindTarget(target);
  // The program comes first, since uniform upload needs FProgram and BindTextures needs the new
  // FKey.
  if (!PrepareProgram()) return hrInvalidCall;
  // Uniforms go to the program bound just above, after PrepareProgram, which may have switched
  // programs.
  UploadUniforms();
  if (FDirty & dirtyRaster) ApplyRasterState();
  if (FDirty & dirtySamplers) ApplySamplers();
  // Textures are bound per draw from the key, which says which stages are sampled.
  BindTextures(FKey);
  FStream->Store();
  // Pointers are set after Store and before MarkDrawn, so the draw reads the buffer's stored
  // contents.
  BindVertexInput();
  FStream->MarkDrawn();
  // StartVertex is passed as the first vertex. The offset is already included in the attribute
  // pointers.
  glDrawArrays(mode, static_cast<GLint>(StartVertex), static_cast<GLsizei>(vertices));
  return hrOk;
}

}  // namespace zelvo::gpu
