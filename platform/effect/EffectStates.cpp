// The states (EffectStates.h): the device's states under the names effect files give them and
// their values' names, and a state's value read at the cursor.
#include "platform/effect/EffectStates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/effect/EffectConstants.h"

namespace zelvo::effect::reader {

using namespace gpu;

namespace {

// Casts a render state of the device's enum to the plain number that TStateName::State holds; T
// and S below do the same for stage and sampler states.
constexpr uint32_t R(TRenderState S) { return static_cast<uint32_t>(S); }
constexpr uint32_t T(TStageState S) { return static_cast<uint32_t>(S); }
constexpr uint32_t S(TSamplerState S) { return static_cast<uint32_t>(S); }
// Shorthands for the three lists a state can belong to; a Kind of Ss is what lets the sampler-only
// searches in FindState and FindPassed keep a row.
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
    {"StencilEnable", Rs, R(TRenderState::StencilEnable), V::Bool},
    {"StencilFail", Rs, R(TRenderState::StencilFail), V::StencilOp},
    {"StencilZFail", Rs, R(TRenderState::StencilZFail), V::StencilOp},
    {"StencilPass", Rs, R(TRenderState::StencilPass), V::StencilOp},
    {"StencilFunc", Rs, R(TRenderState::StencilFunc), V::Cmp},
    {"StencilRef", Rs, R(TRenderState::StencilRef), V::Int},
    {"StencilMask", Rs, R(TRenderState::StencilMask), V::Int},
    {"StencilWriteMask", Rs, R(TRenderState::StencilWriteMask), V::Int},
    {"TwoSidedStencilMode", Rs, R(TRenderState::TwoSidedStencilMode), V::Bool},
    {"CCW_StencilFail", Rs, R(TRenderState::CcwStencilFail), V::StencilOp},
    {"CCW_StencilZFail", Rs, R(TRenderState::CcwStencilZFail), V::StencilOp},
    {"CCW_StencilPass", Rs, R(TRenderState::CcwStencilPass), V::StencilOp},
    {"CCW_StencilFunc", Rs, R(TRenderState::CcwStencilFunc), V::Cmp},
    {"ColorWriteEnable", Rs, R(TRenderState::ColorWriteEnable), V::ColorWrite},
    {"ColorWriteEnable1", Rs, R(TRenderState::ColorWriteEnable1), V::ColorWrite},
    {"ColorWriteEnable2", Rs, R(TRenderState::ColorWriteEnable2), V::ColorWrite},
    {"ColorWriteEnable3", Rs, R(TRenderState::ColorWriteEnable3), V::ColorWrite},
    {"BlendOp", Rs, R(TRenderState::BlendOp), V::BlendOp},
    {"BlendOpAlpha", Rs, R(TRenderState::BlendOpAlpha), V::BlendOp},
    {"SeparateAlphaBlendEnable", Rs, R(TRenderState::SeparateAlphaBlendEnable), V::Bool},
    {"SrcBlendAlpha", Rs, R(TRenderState::SrcBlendAlpha), V::Blend},
    {"DestBlendAlpha", Rs, R(TRenderState::DestBlendAlpha), V::Blend},
    {"BlendFactor", Rs, R(TRenderState::BlendFactor), V::Color},
    {"DepthBias", Rs, R(TRenderState::DepthBias), V::Float},
    {"SlopeScaleDepthBias", Rs, R(TRenderState::SlopeScaleDepthBias), V::Float},
    {"ScissorTestEnable", Rs, R(TRenderState::ScissorTestEnable), V::Bool},
    {"SRGBWriteEnable", Rs, R(TRenderState::SrgbWriteEnable), V::Bool},
    {"PointSize", Rs, R(TRenderState::PointSize), V::Float},
    {"PointSize_Min", Rs, R(TRenderState::PointSizeMin), V::Float},
    {"PointSize_Max", Rs, R(TRenderState::PointSizeMax), V::Float},
    {"PointSpriteEnable", Rs, R(TRenderState::PointSpriteEnable), V::Bool},
    {"PointScaleEnable", Rs, R(TRenderState::PointScaleEnable), V::Bool},
    {"PointScale_A", Rs, R(TRenderState::PointScaleA), V::Float},
    {"PointScale_B", Rs, R(TRenderState::PointScaleB), V::Float},
    {"PointScale_C", Rs, R(TRenderState::PointScaleC), V::Float},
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
    {"TextureTransformFlags", Ts, T(TStageState::TextureTransformFlags), V::TextureTransform},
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
    {"SRGBTexture", Ss, S(TSamplerState::SrgbTexture), V::Bool},
};

constexpr uint32_t One = 0x3F800000u;  // 1.0 as a float state's bits
// Lost messages shared by many rows of PassedStates, so all of those states warn with the same
// words.
const char* const NoTessellation = "the device has no tessellation";
const char* const NotSet = "the device keeps the engine's";

// Each row gives the default that PassOver compares a written value with and the Lost text for its
// warning. A null Lost means the state is never warned about. Rows of kind Any are never compared,
// so their ~0u default is never read, and any assignment to one with a Lost text warns.
const TPassedState PassedStates[] = {
    {"FogTableMode", Rs, V::Fog, fogNone, "the device has no table fog: the vertex fog stands"},
    {"Clipping", Rs, V::Bool, 1, "the device always clips"},
    {"Wrap0", Rs, V::Int, 0, "the device does not wrap coordinates across a texture's edge"},
    {"MultiSampleAntialias", Rs, V::Bool, 1, nullptr},  // no target has more than one sample
    {"MultiSampleMask", Rs, V::Int, 0xFFFFFFFFu, nullptr},
    {"AntialiasedLineEnable", Rs, V::Bool, 0, "lines are drawn without antialiasing"},
    {"DebugMonitorToken", Rs, V::Any, 0, nullptr},
    {"VertexBlend", Rs, V::Any, 0, "the device has no vertex blending"},
    {"IndexedVertexBlendEnable", Rs, V::Bool, 0, "the device has no vertex blending"},
    {"TweenFactor", Rs, V::Float, 0, "the device has no vertex tweening"},
    {"ClipPlaneEnable", Rs, V::Int, 0, "the device has no user clip planes"},
    {"PatchEdgeStyle", Rs, V::Any, 0, NoTessellation},
    {"PositionDegree", Rs, V::Any, 3, NoTessellation},
    {"NormalDegree", Rs, V::Any, 1, NoTessellation},
    {"MinTessellationLevel", Rs, V::Float, One, NoTessellation},
    {"MaxTessellationLevel", Rs, V::Float, One, NoTessellation},
    {"AdaptiveTess_X", Rs, V::Float, 0, NoTessellation},
    {"AdaptiveTess_Y", Rs, V::Float, 0, NoTessellation},
    {"AdaptiveTess_Z", Rs, V::Float, One, NoTessellation},
    {"AdaptiveTess_W", Rs, V::Float, 0, NoTessellation},
    {"EnableAdaptiveTessellation", Rs, V::Bool, 0, NoTessellation},
    {"NPatchMode", Rs, V::Float, 0, NoTessellation},
    // what the era's effects set beside the device's states
    {"FVF", Rs, V::Any, ~0u, "the vertex format is the draw's"},
    {"ClipPlane", Rs, V::Any, ~0u, "the device has no user clip planes"},
    {"WorldTransform", Rs, V::Any, ~0u, NotSet},
    {"ViewTransform", Rs, V::Any, ~0u, NotSet},
    {"ProjectionTransform", Rs, V::Any, ~0u, NotSet},
    {"LightEnable", Rs, V::Any, ~0u, NotSet},
    {"LightType", Rs, V::Any, ~0u, NotSet},
    {"LightDiffuse", Rs, V::Any, ~0u, NotSet},
    {"LightSpecular", Rs, V::Any, ~0u, NotSet},
    {"LightAmbient", Rs, V::Any, ~0u, NotSet},
    {"LightPosition", Rs, V::Any, ~0u, NotSet},
    {"LightDirection", Rs, V::Any, ~0u, NotSet},
    {"LightRange", Rs, V::Any, ~0u, NotSet},
    {"LightFalloff", Rs, V::Any, ~0u, NotSet},
    {"LightAttenuation0", Rs, V::Any, ~0u, NotSet},
    {"LightAttenuation1", Rs, V::Any, ~0u, NotSet},
    {"LightAttenuation2", Rs, V::Any, ~0u, NotSet},
    {"LightTheta", Rs, V::Any, ~0u, NotSet},
    {"LightPhi", Rs, V::Any, ~0u, NotSet},
    {"MaterialDiffuse", Rs, V::Any, ~0u, NotSet},
    {"MaterialAmbient", Rs, V::Any, ~0u, NotSet},
    {"MaterialSpecular", Rs, V::Any, ~0u, NotSet},
    {"MaterialEmissive", Rs, V::Any, ~0u, NotSet},
    {"MaterialPower", Rs, V::Any, ~0u, NotSet},
    {"VertexShaderConstant", Rs, V::Any, ~0u, "the shaders read their parameters' initial values"},
    {"PixelShaderConstant", Rs, V::Any, ~0u, "the shaders read their parameters' initial values"},
    {"Constant", Ts, V::Any, 0, "the device has no stage constants"},
    {"ElementIndex", Ss, V::Int, 0, "the device's textures have one element"},
    {"DMapOffset", Ss, V::Int, 256, "the device has no displacement maps"},
};

// The passed-over state this name (lower case) is one of: Wrap0 for Wrap0 to Wrap15, the shader
// constants for each of their forms (VertexShaderConstantF, PixelShaderConstant4, ...).
const TPassedState* FindPassed(const std::string& Name, bool Sampler) {
  // Base is what gets compared with the lower-cased table names; a name of neither family below is
  // compared as it stands.
  std::string Base = Name;
  // Wrap1 to Wrap15 share the Wrap0 row. For example "wrap12" has size 6 and all digits after
  // "wrap", and 12 <= 15, so it becomes "wrap0". "wrap16" is left as it is and matches no row. At
  // most two digits reach stoi, so it cannot overflow.
  if (Name.rfind("wrap", 0) == 0 && Name.size() > 4 && Name.size() <= 6 &&
      Name.find_first_not_of("0123456789", 4) == std::string::npos && std::stoi(Name.substr(4)) <= 15)
    Base = "wrap0";
  // The constant name alone, or with exactly one more character from "fib1234":
  // "pixelshaderconstantf" and "vertexshaderconstant4" match, but "vertexshaderconstantf4" is one
  // character too long.
  for (const char* Constant : {"vertexshaderconstant", "pixelshaderconstant"})
    if (Name.rfind(Constant, 0) == 0 && Name.size() <= std::strlen(Constant) + 1 &&
        (Name.size() == std::strlen(Constant) || std::strchr("fib1234", Name.back())))
      Base = Constant;
  // With Sampler set, only rows of the sampler list count. This means Wrap0, a render state, is
  // never found inside a sampler block.
  for (const TPassedState& P : PassedStates)
    if ((!Sampler || P.Kind == TEffectStateKind::Sampler) && Lower(P.Name) == Base) return &P;
  // No passed-over state: Assignment then records the name as an unknown state in the technique's
  // messages.
  return nullptr;
}

// One name that a state's value may be written as, for one kind of value.
struct TValueName {
  // Keeps the same word apart across kinds, such as "none" for Cull, Fog and Filter.
  V Kind;
  const char* Name;
  // The device's number for the name; for the kinds Flags accepts, it is or'ed with the other
  // names written.
  uint32_t Value;
};

// Names are lower case and without their prefix, because they are matched against BareName's
// result. Lookups go by Kind first, so a word counts only for states of its own kind.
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
    {V::Filter, "anisotropic", texfAnisotropic}, {V::Filter, "pyramidalquad", 6}, {V::Filter, "gaussianquad", 7},
    {V::Address, "wrap", addressWrap}, {V::Address, "mirror", addressMirror}, {V::Address, "clamp", addressClamp},
    {V::Address, "border", addressBorder}, {V::Address, "mirroronce", addressMirrorOnce},
    {V::MaterialSource, "material", mcsMaterial}, {V::MaterialSource, "color1", mcsColor1},
    {V::MaterialSource, "color2", mcsColor2},
    {V::TextureArg, "diffuse", taDiffuse}, {V::TextureArg, "current", taCurrent}, {V::TextureArg, "texture", taTexture},
    {V::TextureArg, "tfactor", taTFactor}, {V::TextureArg, "specular", taSpecular}, {V::TextureArg, "temp", taTemp},
    {V::TextureArg, "complement", taComplement}, {V::TextureArg, "alphareplicate", taAlphaReplicate},
    {V::Blend, "bothsrcalpha", blendBothSrcAlpha}, {V::Blend, "bothinvsrcalpha", blendBothInvSrcAlpha},
    {V::Blend, "blendfactor", blendBlendFactor}, {V::Blend, "invblendfactor", blendInvBlendFactor},
    {V::BlendOp, "add", blendOpAdd}, {V::BlendOp, "subtract", blendOpSubtract},
    {V::BlendOp, "revsubtract", blendOpRevSubtract}, {V::BlendOp, "min", blendOpMin}, {V::BlendOp, "max", blendOpMax},
    {V::StencilOp, "keep", stencilKeep}, {V::StencilOp, "zero", stencilZero}, {V::StencilOp, "replace", stencilReplace},
    {V::StencilOp, "incrsat", stencilIncrSat}, {V::StencilOp, "decrsat", stencilDecrSat},
    {V::StencilOp, "invert", stencilInvert}, {V::StencilOp, "incr", stencilIncr}, {V::StencilOp, "decr", stencilDecr},
    {V::ColorWrite, "red", colorWriteRed}, {V::ColorWrite, "green", colorWriteGreen},
    {V::ColorWrite, "blue", colorWriteBlue}, {V::ColorWrite, "alpha", colorWriteAlpha},
    {V::TextureTransform, "disable", ttffDisable}, {V::TextureTransform, "count1", ttffCount1},
    {V::TextureTransform, "count2", ttffCount2}, {V::TextureTransform, "count3", ttffCount3},
    {V::TextureTransform, "count4", ttffCount4}, {V::TextureTransform, "projected", ttffProjected},
};

// Kinds whose names are or'ed together.
bool Flags(V Kind) { return Kind == V::TextureArg || Kind == V::ColorWrite || Kind == V::TextureTransform; }

const char* const TextureOpNames[] = {
    "disable", "selectarg1", "selectarg2", "modulate", "modulate2x", "modulate4x", "add", "addsigned",
    "addsigned2x", "subtract", "addsmooth", "blenddiffusealpha", "blendtexturealpha", "blendfactoralpha",
    "blendtexturealphapm", "blendcurrentalpha", "premodulate", "modulatealpha_addcolor",
    "modulatecolor_addalpha", "modulateinvalpha_addcolor", "modulateinvcolor_addalpha", "bumpenvmap",
    "bumpenvmapluminance", "dotproduct3", "multiplyadd", "lerp"};

// A value name without its "D3DXXX_" prefix, lower-cased.
std::string BareName(const std::string& Name) {
  // Lower-cased first, so the prefix is found however the file capitalises it.
  std::string L = Lower(Name);
  if (L.rfind("d3d", 0) == 0) {
    // Only up to the first underscore: "D3DTOP_MODULATEALPHA_ADDCOLOR" becomes
    // "modulatealpha_addcolor", which still keeps its own underscore and so matches
    // TextureOpNames.
    const size_t Underscore = L.find('_');
    if (Underscore != std::string::npos) L = L.substr(Underscore + 1);
  }
  // A name without the "d3d" start is returned whole, lower-cased: "SrcAlpha" gives "srcalpha". A
  // "d3d" name with no underscore is also kept whole.
  return L;
}

}  // namespace

// A linear scan of StateNames that compares each row's name, lower-cased, with Name. Name must
// already be lower case: "ccw_stencilfail" finds "CCW_StencilFail", but "CCW_StencilFail" finds
// nothing.
const TStateName* TStateReader::FindState(const std::string& Name, bool Sampler) {
  for (const TStateName& N : StateNames)
    if ((!Sampler || N.Kind == TEffectStateKind::Sampler) && Lower(N.Name) == Name) return &N;
  // Null means no state of the lists; Assignment then tries PassOver before calling the name
  // unknown.
  return nullptr;
}

// A colour as a constant of its channels, float4(r, g, b, a) or a list of three or four, each
// 0 to 1: the device's 0xAARRGGBB.
bool TStateReader::ColorValue(const TStateName& State, uint32_t& Value) {
  // Begin is the value's first token, where any error is reported.
  const size_t Begin = FPos;
  // Moves the cursor to the ";" or "}" that ends the statement. It counts nesting so that the
  // commas and braces inside float4(...) or {...} do not end the scan early. The cursor is left on
  // that terminator for the caller's Expect(";").
  for (int Depth = 0; FPos < FTokens.size() && (Depth > 0 || (!At(";") && !At("}"))); ++FPos) {
    const std::string& T = FTokens[FPos].Text;
    if (T == "{" || T == "(") ++Depth;
    else if (T == "}" || T == ")") --Depth;
  }
  std::vector<double> Channels;
  // ReadConstant reads the tokens from Begin up to the cursor; anything but three or four channels
  // is an error.
  if (!ReadConstant(FTokens, Begin, FPos, Channels) || Channels.size() < 3 || Channels.size() > 4)
    return Error(FTokens[Begin], "'" + FTokens[Begin].Text + "' is no value of " + State.Name);
  // A colour of three channels is opaque: its alpha is 1.0.
  Channels.resize(4, 1.0);
  // Each channel is clamped to 0..1, then scaled to 0..255 and rounded, so 0.5 gives lround(127.5)
  // = 128 and 2.0 gives 255.
  const auto Byte = [](double C) { return static_cast<uint32_t>(std::lround(std::clamp(C, 0.0, 1.0) * 255)); };
  // Packs as 0xAARRGGBB: (1, 0.5, 0) gives alpha 255, red 255, green 128, blue 0, which is
  // 0xFFFF8000.
  Value = Byte(Channels[3]) << 24 | Byte(Channels[0]) << 16 | Byte(Channels[1]) << 8 | Byte(Channels[2]);
  return true;
}

// An integer state takes a float as HLSL converts it, toward zero; a negative one as its two's
// complement. False for one out of range.
bool IntegerValue(double Number, uint32_t& Value) {
  // Truncation toward zero: 3.9 gives 3 and -2.5 gives -2.
  const double Whole = std::trunc(Number);
  // The range accepts both signed and unsigned 32-bit integers, so masks such as 0xFFFFFFFF and
  // negatives such as -1 both pass.
  if (Whole < -2147483648.0 || Whole > 4294967295.0) return false;
  // Going through int64_t makes a negative number wrap modulo 2^32: -1 becomes 0xFFFFFFFF and -2
  // becomes 0xFFFFFFFE.
  Value = static_cast<uint32_t>(static_cast<int64_t>(Whole));
  return true;
}

bool TStateReader::StateValue(const TStateName& State, uint32_t& Value) {
  // ParameterAt and NamedValue index the cursor's token without a check, so the end of the tokens
  // is reported here.
  if (FPos >= FTokens.size()) return ErrorHere("value expected");
  const TToken& Tok = FTokens[FPos];
  const size_t Start = FPos;
  TNumber N;
  bool IsNumber = false, IsParameter = false;
  // The order is a number first, then a parameter, then a colour constant or value names. A false
  // return from Number or from ParameterValue stops the read.
  if (!Number(N, IsNumber) || (!IsNumber && !ParameterValue(State, Value, IsParameter))) return false;
  // ParameterValue has already moved the cursor past the parameter and set Value.
  if (IsParameter) return true;
  if (IsNumber) {
    // A float state stores the bits of a float; any other kind, even a named one such as ZFunc,
    // accepts a plain integer as the device's number.
    if (State.Value == V::Float) {
      Value = FloatBits(static_cast<float>(N.Value));
      return true;
    }
    if (!IntegerValue(N.Value, Value)) {
      std::string Written;
      // Rebuilds the number as written from every token that Number moved the cursor over.
      for (size_t I = Start; I < FPos; ++I) Written += FTokens[I].Text;
      return Error(Tok, "the number '" + Written + "' is out of range for " + State.Name);
    }
    return true;
  }
  // A colour that is not a number or a parameter is read as a constant, such as float4(...) or {r,
  // g, b}.
  if (State.Value == V::Color) return ColorValue(State, Value);
  return NamedValue(State, Value);
}

// A parameter as the value: <Name> and (Name) as the era's effects name it, or the bare name where
// it is no name of the state's values. As no parameter is ever set, its initial value is the state's.
const TEffectParameter* TStateReader::ParameterAt(size_t& Name, size_t& After) const {
  // Does not move the cursor, so a failed match leaves StateValue free to try colours and names at
  // the same token.
  const std::string& Open = FTokens[FPos].Text;
  const bool Bracketed = Open == "<" || Open == "(";
  // For "<Name>" and "(Name)" the name is one token in and After is past the closing token; for a
  // bare name After is the next token.
  Name = FPos + (Bracketed ? 1 : 0);
  After = Name + (Bracketed ? 2 : 1);
  // The caller must have checked that FPos is within the tokens; only the tokens after it are
  // bounds-checked here.
  if (Name >= FTokens.size() || !IsIdent(FTokens[Name].Text)) return nullptr;
  // The closer must match the opener ("<" with ">", "(" with ")"), and it must come right after
  // the name, so "(a + b)" is no parameter.
  if (Bracketed && (Name + 1 >= FTokens.size() || FTokens[Name + 1].Text != (Open == "<" ? ">" : ")"))) return nullptr;
  const TEffectParameter* Parameter = nullptr;
  // An exact, case-sensitive match of the name; when several parameters share the name, the last
  // one wins.
  for (const TEffectParameter& P : FEffect.Parameters)
    if (P.Name == FTokens[Name].Text) Parameter = &P;
  return Parameter;
}

bool TStateReader::ParameterValue(const TStateName& State, uint32_t& Value, bool& Found) {
  Found = false;
  size_t At = 0, After = 0;
  const TEffectParameter* Parameter = ParameterAt(At, After);
  // Not a parameter: Found stays false and the cursor is unmoved, so StateValue goes on to colours
  // or names.
  if (!Parameter) return true;
  const TToken& Name = FTokens[At];
  // Only a bare name can clash with a value's name. If it also names a value of the state's kind,
  // the value wins. For example, with a parameter called Less, "ZFunc = Less;" still gives cmpLess
  // through NamedValue.
  if (At == FPos) {
    const std::string Bare = BareName(Name.Text);
    for (const TValueName& VN : ValueNames)
      if (VN.Kind == State.Value && Bare == VN.Name) return true;
    for (const char* Op : TextureOpNames)
      if (State.Value == V::TextureOp && Bare == Op) return true;
  }
  Found = true;
  // From here on the parameter is the value, and the cursor is past it (and past its closing
  // token).
  FPos = After;
  const std::vector<double>& Values = Parameter->Values;
  if (Lower(Parameter->Type) == "string") return Error(Name, "'" + Name.Text + "' is no value of " + State.Name);
  // A parameter with no initial value gives 0, with a warning rather than an error.
  if (Values.empty()) {
    Warning(Name, "'" + Name.Text + "' has no initial value: " + State.Name + " is set to 0");
    Value = 0;
    return true;
  }
  // Float states take the first value's float bits; any further values are ignored.
  if (State.Value == V::Float) {
    Value = FloatBits(static_cast<float>(Values[0]));
    return true;
  }
  // Packed as ColorValue does, with alpha 1.0 for three values: (0, 0, 1) gives 0xFF0000FF. A
  // colour parameter of fewer than three values falls through to the integer path below.
  if (State.Value == V::Color && Values.size() >= 3) {
    const auto Byte = [](double C) { return static_cast<uint32_t>(std::lround(std::clamp(C, 0.0, 1.0) * 255)); };
    Value = Byte(Values.size() > 3 ? Values[3] : 1.0) << 24 | Byte(Values[0]) << 16 | Byte(Values[1]) << 8 |
            Byte(Values[2]);
    return true;
  }
  // Any other kind takes the first value truncated, so 2.7 gives 2; a value out of the 32-bit
  // range is reported at the parameter's name.
  return IntegerValue(Values[0], Value) ||
         Error(Name, "the value of '" + Name.Text + "' is out of range for " + State.Name);
}

bool TStateReader::MatrixValue(const std::string& State, TMatrix& Matrix) {
  // ParameterAt reads the cursor's token without a check, so the end of the tokens is reported
  // first.
  if (FPos >= FTokens.size()) return ErrorHere("value expected");
  const TToken* Tok = &FTokens[FPos];
  std::vector<double> Values;
  size_t Name = 0, After = 0;
  // A parameter moves the cursor past itself; errors from here on point at its name rather than at
  // the bracket.
  if (const TEffectParameter* Parameter = ParameterAt(Name, After)) {
    Tok = &FTokens[Name];
    FPos = After;
    Values = Parameter->Values;
    // The warning only: the empty values pass the size check below and become a zero matrix.
    if (Values.empty()) Warning(FTokens[Name], "'" + FTokens[Name].Text + "' has no initial value: " + State + " is set to 0");
  } else {
    const size_t Begin = FPos;
    // The same scan to the statement's ";" or "}" as in ColorValue, which leaves the cursor on the
    // terminator for Expect(";").
    for (int Depth = 0; FPos < FTokens.size() && (Depth > 0 || (!At(";") && !At("}"))); ++FPos) {
      const std::string& T = FTokens[FPos].Text;
      if (T == "{" || T == "(") ++Depth;
      else if (T == "}" || T == ")") --Depth;
    }
    // An unreadable or empty constant is an error; only a parameter without values may reach the
    // size check empty.
    if (!ReadConstant(FTokens, Begin, FPos, Values)) Values.clear();
    if (Values.empty()) return Error(*Tok, "'" + Tok->Text + "' is no value of " + State);
  }
  // Exactly 16 numbers are needed; 9 or 12 are rejected rather than padded.
  if (!Values.empty() && Values.size() != 16) return Error(*Tok, "'" + Tok->Text + "' is no 4x4 matrix for " + State);
  Values.resize(16, 0.0);
  for (int I = 0; I < 16; ++I) Matrix.m[I / 4][I % 4] = static_cast<float>(Values[static_cast<size_t>(I)]);
  return true;
}

bool TStateReader::NamedValue(const TStateName& State, uint32_t& Value) {
  // The caller has checked that the cursor is within the tokens.
  const TToken& Tok = FTokens[FPos];
  // A texture operation is a single name without or'ing, and its value is its position in
  // TextureOpNames.
  if (State.Value == V::TextureOp) {
    const std::string Bare = BareName(Tok.Text);
    for (uint32_t I = 0; I < std::size(TextureOpNames); ++I)
      if (Bare == TextureOpNames[I]) {
        ++FPos;
        // "D3DTOP_MODULATE" has the bare name "modulate" at index 3, so it gives topDisable + 3.
        Value = topDisable + I;
        return true;
      }
    return Error(Tok, "'" + Tok.Text + "' is no value of " + State.Name);
  }
  // Names, or'ed together for texture arguments.
  Value = 0;
  // Reads one name, then loops again only after a "|" for the kinds Flags accepts. For example,
  // "Texture | Complement" gives taTexture | taComplement.
  for (;;) {
    if (FPos >= FTokens.size()) return ErrorHere("value expected");
    const TToken& Part = FTokens[FPos];
    const std::string Bare = BareName(Part.Text);
    const TValueName* Found = nullptr;
    // Only names of the state's own kind count, so "none" gives cullNone for CullMode and fogNone
    // for FogVertexMode.
    for (const TValueName& VN : ValueNames)
      if (VN.Kind == State.Value && Bare == VN.Name) Found = &VN;
    if (!Found) return Error(Part, "'" + Part.Text + "' is no value of " + State.Name);
    Value |= Found->Value;
    ++FPos;
    // A filter past texfAnisotropic in the device's numbering is replaced by texfLinear, with a
    // warning that names the filter as written.
    if (State.Value == V::Filter && Value > texfAnisotropic) {
      // The device's filters are at most linear between texels.
      Warning(Part, "the device has no " + Part.Text + " filter: " + State.Name + " is Linear");
      Value = texfLinear;
    }
    // For other kinds a following "|" is left at the cursor, where the caller's Expect(";")
    // reports it.
    if (!Flags(State.Value) || !At("|")) return true;
    ++FPos;
  }
}

bool TStateReader::PassOver(const TToken& Name, bool Sampler) {
  // Name is lower-cased here, so callers pass the token as written.
  const TPassedState* Passed = FindPassed(Lower(Name.Text), Sampler);
  if (!Passed) return false;
  // Its value, when it is a plain number or name: set to its default, nothing is lost.
  bool Default = false;
  // The cursor is on the value after "=". Only a single-token value that ends the statement can be
  // compared with the default; a longer value never counts as the default and warns.
  if (Passed->Value != V::Any && FPos + 1 < FTokens.size() && (FTokens[FPos + 1].Text == ";" || FTokens[FPos + 1].Text == "}")) {
    TNumber N;
    // Starting from ~Default means a token that is neither a readable number nor a name of the
    // kind can never equal the default.
    uint32_t Value = ~Passed->Default;
    const std::string Bare = BareName(FTokens[FPos].Text);
    // A name of the kind overrides what the number read gave. A number out of integer range leaves
    // Value as ~Default.
    if (ReadNumber(FTokens[FPos].Text, N) == TNumberRead::Ok) {
      if (Passed->Value == V::Float) Value = FloatBits(static_cast<float>(N.Value));
      else IntegerValue(N.Value, Value);
    }
    for (const TValueName& VN : ValueNames)
      if (VN.Kind == Passed->Value && Bare == VN.Name) Value = VN.Value;
    // "Clipping = true;" gives 1, which equals the default 1, so nothing is lost and no warning
    // follows.
    Default = Value == Passed->Default;
  }
  // The statement is skipped whatever its value, up to its ";".
  SkipStatement();
  // FTold holds the table's name, so states that share a row warn only once. After "Wrap3" warns,
  // "Wrap7" is silent, because both are the Wrap0 row.
  if (!Default && Passed->Lost && std::find(FTold.begin(), FTold.end(), Passed->Name) == FTold.end()) {
    FTold.push_back(Passed->Name);
    Warning(Name, Name.Text + " is passed over: " + Passed->Lost);
  }
  return true;
}

}  // namespace zelvo::effect::reader
