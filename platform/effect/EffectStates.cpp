// The states (EffectStates.h): the device's states under the names effect files give them and
// their values' names, and a state's value read at the cursor.
#include "platform/effect/EffectStates.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/effect/EffectConstants.h"

namespace zelvo::effect::reader {

using namespace gpu;

namespace {

constexpr uint32_t R(TRenderState S) { return static_cast<uint32_t>(S); }
constexpr uint32_t T(TStageState S) { return static_cast<uint32_t>(S); }
constexpr uint32_t S(TSamplerState S) { return static_cast<uint32_t>(S); }
constexpr auto Rs = TEffectStateKind::Render, Ts = TEffectStateKind::Stage, Ss = TEffectStateKind::Sampler;
using V = TValueKind;

// The device's lists of states (Gpu.h) under the names effect files give them.
const TStateName StateNames[] = {
    {"ZEnable", Rs, R(TRenderState::ZEnable), V::Bool},
    {"ZWriteEnable", Rs, R(TRenderState::ZWriteEnable), V::Bool},
    {"ZFunc", Rs, R(TRenderState::ZFunc), V::Cmp},
    {"FillMode", Rs, R(TRenderState::FillMode), V::Fill},
    {"ShadeMode", Rs, R(TRenderState::ShadeMode), V::Shade},
    {"CullMode", Rs, R(TRenderState::CullMode), V::Cull},
    {"DitherEnable", Rs, R(TRenderState::DitherEnable), V::Bool},
    {"AlphaBlendEnable", Rs, R(TRenderState::AlphaBlendEnable), V::Bool},
    {"SrcBlend", Rs, R(TRenderState::SrcBlend), V::Blend},
    {"DestBlend", Rs, R(TRenderState::DestBlend), V::Blend},
    {"AlphaTestEnable", Rs, R(TRenderState::AlphaTestEnable), V::Bool},
    {"AlphaRef", Rs, R(TRenderState::AlphaRef), V::Int},
    {"AlphaFunc", Rs, R(TRenderState::AlphaFunc), V::Cmp},
    {"LastPixel", Rs, R(TRenderState::LastPixel), V::Bool},
    {"Lighting", Rs, R(TRenderState::Lighting), V::Bool},
    {"Ambient", Rs, R(TRenderState::Ambient), V::Color},
    {"ColorVertex", Rs, R(TRenderState::ColorVertex), V::Bool},
    {"LocalViewer", Rs, R(TRenderState::LocalViewer), V::Bool},
    {"NormalizeNormals", Rs, R(TRenderState::NormalizeNormals), V::Bool},
    {"SpecularEnable", Rs, R(TRenderState::SpecularEnable), V::Bool},
    {"DiffuseMaterialSource", Rs, R(TRenderState::DiffuseMaterialSource), V::MaterialSource},
    {"SpecularMaterialSource", Rs, R(TRenderState::SpecularMaterialSource), V::MaterialSource},
    {"AmbientMaterialSource", Rs, R(TRenderState::AmbientMaterialSource), V::MaterialSource},
    {"EmissiveMaterialSource", Rs, R(TRenderState::EmissiveMaterialSource), V::MaterialSource},
    {"FogEnable", Rs, R(TRenderState::FogEnable), V::Bool},
    {"RangeFogEnable", Rs, R(TRenderState::RangeFogEnable), V::Bool},
    {"FogVertexMode", Rs, R(TRenderState::FogVertexMode), V::Fog},
    {"FogColor", Rs, R(TRenderState::FogColor), V::Color},
    {"FogStart", Rs, R(TRenderState::FogStart), V::Float},
    {"FogEnd", Rs, R(TRenderState::FogEnd), V::Float},
    {"FogDensity", Rs, R(TRenderState::FogDensity), V::Float},
    {"TextureFactor", Rs, R(TRenderState::TextureFactor), V::Color},
    {"ColorOp", Ts, T(TStageState::ColorOp), V::TextureOp},
    {"ColorArg0", Ts, T(TStageState::ColorArg0), V::TextureArg},
    {"ColorArg1", Ts, T(TStageState::ColorArg1), V::TextureArg},
    {"ColorArg2", Ts, T(TStageState::ColorArg2), V::TextureArg},
    {"AlphaOp", Ts, T(TStageState::AlphaOp), V::TextureOp},
    {"AlphaArg0", Ts, T(TStageState::AlphaArg0), V::TextureArg},
    {"AlphaArg1", Ts, T(TStageState::AlphaArg1), V::TextureArg},
    {"AlphaArg2", Ts, T(TStageState::AlphaArg2), V::TextureArg},
    {"ResultArg", Ts, T(TStageState::ResultArg), V::TextureArg},
    {"TexCoordIndex", Ts, T(TStageState::TexCoordIndex), V::Int},
    {"BumpEnvMat00", Ts, T(TStageState::BumpEnvMat00), V::Float},
    {"BumpEnvMat01", Ts, T(TStageState::BumpEnvMat01), V::Float},
    {"BumpEnvMat10", Ts, T(TStageState::BumpEnvMat10), V::Float},
    {"BumpEnvMat11", Ts, T(TStageState::BumpEnvMat11), V::Float},
    {"BumpEnvLScale", Ts, T(TStageState::BumpEnvLScale), V::Float},
    {"BumpEnvLOffset", Ts, T(TStageState::BumpEnvLOffset), V::Float},
    {"MagFilter", Ss, S(TSamplerState::MagFilter), V::Filter},
    {"MinFilter", Ss, S(TSamplerState::MinFilter), V::Filter},
    {"MipFilter", Ss, S(TSamplerState::MipFilter), V::Filter},
    {"AddressU", Ss, S(TSamplerState::AddressU), V::Address},
    {"AddressV", Ss, S(TSamplerState::AddressV), V::Address},
    {"AddressW", Ss, S(TSamplerState::AddressW), V::Address},
    {"BorderColor", Ss, S(TSamplerState::BorderColor), V::Color},
    {"MipMapLodBias", Ss, S(TSamplerState::MipMapLodBias), V::Float},
    {"MaxMipLevel", Ss, S(TSamplerState::MaxMipLevel), V::Int},
    {"MaxAnisotropy", Ss, S(TSamplerState::MaxAnisotropy), V::Int},
};

struct TValueName {
  V Kind;
  const char* Name;
  uint32_t Value;
};

const TValueName ValueNames[] = {
    {V::Bool, "true", 1}, {V::Bool, "false", 0},
    {V::Blend, "zero", blendZero}, {V::Blend, "one", blendOne}, {V::Blend, "srccolor", blendSrcColor},
    {V::Blend, "invsrccolor", blendInvSrcColor}, {V::Blend, "srcalpha", blendSrcAlpha},
    {V::Blend, "invsrcalpha", blendInvSrcAlpha}, {V::Blend, "destalpha", blendDestAlpha},
    {V::Blend, "invdestalpha", blendInvDestAlpha}, {V::Blend, "destcolor", blendDestColor},
    {V::Blend, "invdestcolor", blendInvDestColor}, {V::Blend, "srcalphasat", blendSrcAlphaSat},
    {V::Cmp, "never", cmpNever}, {V::Cmp, "less", cmpLess}, {V::Cmp, "equal", cmpEqual},
    {V::Cmp, "lessequal", cmpLessEqual}, {V::Cmp, "greater", cmpGreater}, {V::Cmp, "notequal", cmpNotEqual},
    {V::Cmp, "greaterequal", cmpGreaterEqual}, {V::Cmp, "always", cmpAlways},
    {V::Cull, "none", cullNone}, {V::Cull, "cw", cullCW}, {V::Cull, "ccw", cullCCW},
    {V::Fill, "point", fillPoint}, {V::Fill, "wireframe", fillWireframe}, {V::Fill, "solid", fillSolid},
    {V::Shade, "flat", shadeFlat}, {V::Shade, "gouraud", shadeGouraud},
    {V::Fog, "none", fogNone}, {V::Fog, "exp", fogExp}, {V::Fog, "exp2", fogExp2}, {V::Fog, "linear", fogLinear},
    {V::Filter, "none", texfNone}, {V::Filter, "point", texfPoint}, {V::Filter, "linear", texfLinear},
    {V::Filter, "anisotropic", texfAnisotropic},
    {V::Address, "wrap", addressWrap}, {V::Address, "mirror", addressMirror}, {V::Address, "clamp", addressClamp},
    {V::Address, "border", addressBorder}, {V::Address, "mirroronce", addressMirrorOnce},
    {V::MaterialSource, "material", mcsMaterial}, {V::MaterialSource, "color1", mcsColor1},
    {V::MaterialSource, "color2", mcsColor2},
    {V::TextureArg, "diffuse", taDiffuse}, {V::TextureArg, "current", taCurrent}, {V::TextureArg, "texture", taTexture},
    {V::TextureArg, "tfactor", taTFactor}, {V::TextureArg, "specular", taSpecular}, {V::TextureArg, "temp", taTemp},
    {V::TextureArg, "complement", taComplement}, {V::TextureArg, "alphareplicate", taAlphaReplicate},
};

const char* const TextureOpNames[] = {
    "disable", "selectarg1", "selectarg2", "modulate", "modulate2x", "modulate4x", "add", "addsigned",
    "addsigned2x", "subtract", "addsmooth", "blenddiffusealpha", "blendtexturealpha", "blendfactoralpha",
    "blendtexturealphapm", "blendcurrentalpha", "premodulate", "modulatealpha_addcolor",
    "modulatecolor_addalpha", "modulateinvalpha_addcolor", "modulateinvcolor_addalpha", "bumpenvmap",
    "bumpenvmapluminance", "dotproduct3", "multiplyadd", "lerp"};

// A value name without its "D3DXXX_" prefix, lower-cased.
std::string BareName(const std::string& Name) {
  std::string L = Lower(Name);
  if (L.rfind("d3d", 0) == 0) {
    const size_t Underscore = L.find('_');
    if (Underscore != std::string::npos) L = L.substr(Underscore + 1);
  }
  return L;
}

}  // namespace

const TStateName* TStateReader::FindState(const std::string& Name, bool Sampler) {
  for (const TStateName& N : StateNames)
    if ((!Sampler || N.Kind == TEffectStateKind::Sampler) && Lower(N.Name) == Name) return &N;
  return nullptr;
}

// A colour as a constant of its channels, float4(r, g, b, a) or a list of three or four, each
// 0 to 1: the device's 0xAARRGGBB.
bool TStateReader::ColorValue(const TStateName& State, uint32_t& Value) {
  const size_t Begin = FPos;
  for (int Depth = 0; FPos < FTokens.size() && (Depth > 0 || (!At(";") && !At("}"))); ++FPos) {
    const std::string& T = FTokens[FPos].Text;
    if (T == "{" || T == "(") ++Depth;
    else if (T == "}" || T == ")") --Depth;
  }
  std::vector<double> Channels;
  if (!ReadConstant(FTokens, Begin, FPos, Channels) || Channels.size() < 3 || Channels.size() > 4)
    return Error(FTokens[Begin], "'" + FTokens[Begin].Text + "' is no value of " + State.Name);
  Channels.resize(4, 1.0);
  const auto Byte = [](double C) { return static_cast<uint32_t>(std::lround(std::clamp(C, 0.0, 1.0) * 255)); };
  Value = Byte(Channels[3]) << 24 | Byte(Channels[0]) << 16 | Byte(Channels[1]) << 8 | Byte(Channels[2]);
  return true;
}

bool TStateReader::StateValue(const TStateName& State, uint32_t& Value) {
  if (FPos >= FTokens.size()) return ErrorHere("value expected");
  const TToken& Tok = FTokens[FPos];
  const size_t Start = FPos;
  TNumber N;
  bool IsNumber = false;
  if (!Number(N, IsNumber)) return false;
  if (IsNumber) {
    if (State.Value == V::Float) {
      Value = FloatBits(static_cast<float>(N.Value));
      return true;
    }
    // An integer state takes a float as HLSL converts it, toward zero; a negative one as its
    // two's complement.
    const double Whole = std::trunc(N.Value);
    if (Whole < -2147483648.0 || Whole > 4294967295.0) {
      std::string Written;
      for (size_t I = Start; I < FPos; ++I) Written += FTokens[I].Text;
      return Error(Tok, "the number '" + Written + "' is out of range for " + State.Name);
    }
    Value = static_cast<uint32_t>(static_cast<int64_t>(Whole));
    return true;
  }
  if (State.Value == V::Color) return ColorValue(State, Value);
  if (State.Value == V::TextureOp) {
    const std::string Bare = BareName(Tok.Text);
    for (uint32_t I = 0; I < std::size(TextureOpNames); ++I)
      if (Bare == TextureOpNames[I]) {
        ++FPos;
        Value = topDisable + I;
        return true;
      }
    return Error(Tok, "'" + Tok.Text + "' is no value of " + State.Name);
  }
  // Names, or'ed together for texture arguments.
  Value = 0;
  for (;;) {
    if (FPos >= FTokens.size()) return ErrorHere("value expected");
    const TToken& Part = FTokens[FPos];
    const std::string Bare = BareName(Part.Text);
    const TValueName* Found = nullptr;
    for (const TValueName& VN : ValueNames)
      if (VN.Kind == State.Value && Bare == VN.Name) Found = &VN;
    if (!Found) return Error(Part, "'" + Part.Text + "' is no value of " + State.Name);
    Value |= Found->Value;
    ++FPos;
    if (State.Value != V::TextureArg || !At("|")) return true;
    ++FPos;
  }
}

}  // namespace zelvo::effect::reader
