#pragma once
// The graphics device of the engine: a fixed-function device with render, sampler and texture-stage
// states, transforms, lights, a material, vertex buffers, textures, render targets, clear and present,
// and the lost-device contract. Conventions: left-handed, row vectors, clip depth 0..1, pixel centres
// on integer coordinates, row 0 of every texture and target is the top row of the image.
//
// What the device builds (anything else given to the Set... calls is stored, logged once, and has no
// effect):
//   render states  ZEnable, ZWriteEnable, ZFunc, FillMode, ShadeMode, CullMode, DitherEnable,
//                  AlphaBlendEnable, SrcBlend, DestBlend, BlendOp, SeparateAlphaBlendEnable with
//                  SrcBlendAlpha, DestBlendAlpha and BlendOpAlpha, BlendFactor, ColorWriteEnable,
//                  AlphaTestEnable, AlphaRef, AlphaFunc, the stencil states (both faces' ops and
//                  function, TwoSidedStencilMode, StencilRef, StencilMask, StencilWriteMask), DepthBias,
//                  SlopeScaleDepthBias, SrgbWriteEnable (the colour written is made sRGB), Lighting,
//                  Ambient, ColorVertex, LocalViewer, NormalizeNormals, SpecularEnable, the four
//                  material sources, FogEnable, RangeFogEnable, FogVertexMode (none or linear; the
//                  others are logged and draw as none), FogColor, FogStart, FogEnd, TextureFactor,
//                  PointSize, PointSizeMin, PointSizeMax (the points of point fill); kept only:
//                  FogDensity (linear fog has no use for it), LastPixel (lines end as OpenGL ends
//                  them, without their last pixel), ScissorTestEnable (the scissor rectangle is the
//                  whole target: no call sets another), ColorWriteEnable1..3 (only target 0
//                  exists), PointSpriteEnable, PointScaleEnable and PointScaleA..C (no draw call
//                  makes point primitives)
//   sampler states MagFilter, MinFilter, MipFilter (none, point, linear, anisotropic), AddressU,
//                  AddressV, AddressW (wrap, mirror, clamp, border, mirror once; W has no use on
//                  two-dimensional textures), BorderColor, MipMapLodBias, MaxMipLevel (the largest
//                  level sampled), MaxAnisotropy (of the anisotropic filter, up to the driver's limit),
//                  SrgbTexture (texels read as sRGB, made linear)
//   stage states   ColorOp, ColorArg0..2, AlphaOp, AlphaArg0..2, ResultArg, TexCoordIndex (set index
//                  and generation mode), TextureTransformFlags (the stage's texture transform on its
//                  coordinates, projected or not, in the fixed-function vertex stage), BumpEnvMat00..11,
//                  BumpEnvLScale, BumpEnvLOffset; stages 0..7
//   lights         up to 8 at once: point, spot, directional, with attenuation, range and falloff
//   formats        A8R8G8B8, X8R8G8B8, R8G8B8, R5G6B5, A4R4G4B4, L8 (textures; all but L8 also as
//                  render targets and A8R8G8B8, X8R8G8B8, R5G6B5 as back buffers), D16 (depth: the
//                  back buffer's and every render target's depth buffer, kept with 24 bits and an
//                  8-bit stencil beside it)
//   vertex formats any combination of XYZ or XYZRHW, Normal, Diffuse, Specular and 0..8 sets of two
//                  texture coordinates, laid out in that order (the codes $152, $242 and $144 among them)
//   draw calls     triangle lists, triangle strips and line lists from the vertex buffer of stream 0
//   shaders        GLSL from effect files (platform/effect/Effect.h): a vertex shader in place of the fixed-function
//                  vertex stage, a pixel shader in place of the texture stages; the alpha test and
//                  fog still apply after them
// Bump maps are read unsigned: red and green hold du and dv with 0.5 as zero, blue the luminance.
// Premodulate multiplies its first argument by the texture of the next stage.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/GpuMath.h"
#include "platform/image/Image.h"

struct SDL_Window;

namespace zelvo::gpu {

// Result of a device call: 0 for success, negative for failure.
using THResult = int32_t;
constexpr THResult hrOk = 0;
constexpr THResult hrFail = static_cast<THResult>(0x80004005u);
constexpr THResult hrOutOfMemory = static_cast<THResult>(0x8007000Eu);
constexpr THResult hrOutOfVideoMemory = static_cast<THResult>(0x8876017Cu);
constexpr THResult hrInvalidCall = static_cast<THResult>(0x8A5A0001u);
constexpr THResult hrDeviceLost = static_cast<THResult>(0x8A5A0002u);
constexpr THResult hrDeviceNotReset = static_cast<THResult>(0x8A5A0003u);
constexpr THResult hrNotAvailable = static_cast<THResult>(0x8A5A0004u);
// True for a failing result.
inline bool Failed(THResult r) { return r < 0; }

// The texel layouts, which the image readers give too (Image.h).
using image::TFormat;
using image::BytesPerPixel;

// Where a resource lives: Managed survives a device reset, Default must be released before one.
enum class TPool : uint32_t { Default, Managed };

enum TUsage : uint32_t { usageRenderTarget = 0x1, usageWriteOnly = 0x8, usageDynamic = 0x200 };
enum TLockFlags : uint32_t { lockReadOnly = 0x1, lockDiscard = 0x2 };
enum TClearFlags : uint32_t { clearTarget = 0x1, clearZBuffer = 0x2, clearStencil = 0x4 };

// Vertex format bits; a layout holds its fields in the order of the bits.
enum TFvf : uint32_t {
  fvfXYZ = 0x002, fvfXYZRHW = 0x004, fvfNormal = 0x010, fvfDiffuse = 0x040, fvfSpecular = 0x080,
  fvfTexCountMask = 0xF00, fvfTexCountShift = 8
};
// Bytes per vertex of a vertex format.
uint32_t FvfStride(uint32_t Fvf);

enum class TPrimitiveType : uint32_t { LineList, TriangleList, TriangleStrip };
enum class TTransformState : uint32_t {
  World, View, Projection, Texture0, Texture1, Texture2, Texture3, Texture4, Texture5, Texture6, Texture7
};
enum class TDeviceType : uint32_t { Hal, Ref };
enum TCreateFlags : uint32_t { createSoftwareVertexProcessing = 0x1 };

enum class TRenderState : uint32_t {
  ZEnable, FillMode, ShadeMode, ZWriteEnable, AlphaTestEnable, LastPixel, SrcBlend, DestBlend, CullMode,
  ZFunc, AlphaRef, AlphaFunc, DitherEnable, AlphaBlendEnable, FogEnable, SpecularEnable, FogColor,
  FogStart, FogEnd, FogDensity, RangeFogEnable, TextureFactor, Lighting, Ambient, FogVertexMode,
  ColorVertex, LocalViewer, NormalizeNormals, DiffuseMaterialSource, SpecularMaterialSource,
  AmbientMaterialSource, EmissiveMaterialSource, StencilEnable, StencilFail, StencilZFail, StencilPass,
  StencilFunc, StencilRef, StencilMask, StencilWriteMask, TwoSidedStencilMode, CcwStencilFail, CcwStencilZFail,
  CcwStencilPass, CcwStencilFunc, ColorWriteEnable, ColorWriteEnable1, ColorWriteEnable2, ColorWriteEnable3,
  BlendOp, SeparateAlphaBlendEnable, SrcBlendAlpha, DestBlendAlpha, BlendOpAlpha, BlendFactor, DepthBias,
  SlopeScaleDepthBias, ScissorTestEnable, SrgbWriteEnable, PointSize, PointSizeMin, PointSizeMax,
  PointSpriteEnable, PointScaleEnable, PointScaleA, PointScaleB, PointScaleC,
  Count
};
enum class TSamplerState : uint32_t {
  MagFilter, MinFilter, MipFilter, AddressU, AddressV, AddressW, BorderColor, MipMapLodBias, MaxMipLevel,
  MaxAnisotropy, SrgbTexture,
  Count
};
enum class TStageState : uint32_t {
  ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2, BumpEnvMat00, BumpEnvMat01, BumpEnvMat10,
  BumpEnvMat11, TexCoordIndex, BumpEnvLScale, BumpEnvLOffset, ColorArg0, AlphaArg0, ResultArg,
  TextureTransformFlags,
  Count
};

// Values of the states above (Boolean states take 0 and 1; float states take the bit pattern).
enum TZBuffer : uint32_t { zbFalse = 0, zbTrue = 1 };
enum TFillMode : uint32_t { fillPoint = 1, fillWireframe = 2, fillSolid = 3 };
enum TShadeMode : uint32_t { shadeFlat = 1, shadeGouraud = 2 };
enum TCullMode : uint32_t { cullNone = 1, cullCW = 2, cullCCW = 3 };
enum TCmpFunc : uint32_t {
  cmpNever = 1, cmpLess, cmpEqual, cmpLessEqual, cmpGreater, cmpNotEqual, cmpGreaterEqual, cmpAlways
};
// BothSrcAlpha as a source factor: source alpha, and its inverse for the destination (BothInvSrcAlpha
// the other way round); BlendFactor is the BlendFactor state's colour.
enum TBlend : uint32_t {
  blendZero = 1, blendOne, blendSrcColor, blendInvSrcColor, blendSrcAlpha, blendInvSrcAlpha,
  blendDestAlpha, blendInvDestAlpha, blendDestColor, blendInvDestColor, blendSrcAlphaSat, blendBothSrcAlpha,
  blendBothInvSrcAlpha, blendBlendFactor, blendInvBlendFactor
};
enum TBlendOp : uint32_t { blendOpAdd = 1, blendOpSubtract, blendOpRevSubtract, blendOpMin, blendOpMax };
enum TStencilOp : uint32_t {
  stencilKeep = 1, stencilZero, stencilReplace, stencilIncrSat, stencilDecrSat, stencilInvert, stencilIncr,
  stencilDecr
};
enum TColorWrite : uint32_t { colorWriteRed = 1, colorWriteGreen = 2, colorWriteBlue = 4, colorWriteAlpha = 8 };
// TextureTransformFlags: the number of coordinates the transform hands on, or'ed with Projected (the
// last of them divides the others).
enum TTextureTransformFlags : uint32_t {
  ttffDisable = 0, ttffCount1, ttffCount2, ttffCount3, ttffCount4, ttffProjected = 256
};
enum TFogMode : uint32_t { fogNone = 0, fogExp = 1, fogExp2 = 2, fogLinear = 3 };
enum TMaterialSource : uint32_t { mcsMaterial = 0, mcsColor1 = 1, mcsColor2 = 2 };
enum TTextureFilter : uint32_t { texfNone = 0, texfPoint = 1, texfLinear = 2, texfAnisotropic = 3 };
enum TTextureAddress : uint32_t {
  addressWrap = 1, addressMirror = 2, addressClamp = 3, addressBorder = 4, addressMirrorOnce = 5
};
enum TTextureOp : uint32_t {
  topDisable = 1, topSelectArg1, topSelectArg2, topModulate, topModulate2X, topModulate4X, topAdd,
  topAddSigned, topAddSigned2X, topSubtract, topAddSmooth, topBlendDiffuseAlpha, topBlendTextureAlpha,
  topBlendFactorAlpha, topBlendTextureAlphaPM, topBlendCurrentAlpha, topPremodulate,
  topModulateAlphaAddColor, topModulateColorAddAlpha, topModulateInvAlphaAddColor,
  topModulateInvColorAddAlpha, topBumpEnvMap, topBumpEnvMapLuminance, topDotProduct3, topMultiplyAdd,
  topLerp
};
enum TTextureArg : uint32_t {
  taDiffuse = 0, taCurrent = 1, taTexture = 2, taTFactor = 3, taSpecular = 4, taTemp = 5,
  taSelectMask = 0x0F, taComplement = 0x10, taAlphaReplicate = 0x20
};
// TexCoordIndex: a coordinate set index (low bits) or'ed with one generation mode.
enum TTexCoordIndex : uint32_t {
  tciPassThru = 0x00000, tciCameraSpaceNormal = 0x10000, tciCameraSpacePosition = 0x20000,
  tciCameraSpaceReflectionVector = 0x30000, tciSphereMap = 0x40000, tciIndexMask = 0xFFFF
};
enum TLightType : uint32_t { lightPoint = 1, lightSpot = 2, lightDirectional = 3 };
enum TPresentInterval : uint32_t { presentDefault = 0, presentOne = 1, presentImmediate = 2 };
enum TPresentFlags : uint32_t { presentLockableBackBuffer = 0x1 };
enum class TSwapEffect : uint32_t { Discard = 1 };

// Float state values travel as their bit pattern.
uint32_t FloatBits(float Value);
float BitsFloat(uint32_t Bits);

// A colour of four floats; lights may carry values above 1.
struct TColorValue {
  float r = 0, g = 0, b = 0, a = 0;
};

// One light; positions and directions in world space, Theta and Phi are the full cone angles.
struct TLight {
  uint32_t Type = 0;
  TColorValue Diffuse, Specular, Ambient;
  TVector3 Position, Direction;
  float Range = 0, Falloff = 0, Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0, Theta = 0, Phi = 0;
};

// The material that lit vertices take their colours from (unless a material source says otherwise).
struct TMaterial {
  TColorValue Diffuse, Ambient, Specular, Emissive;
  float Power = 0;
};

// How a device presents: back-buffer size and format, window, depth buffer, interval.
struct TPresentParameters {
  uint32_t BackBufferWidth = 0, BackBufferHeight = 0;
  TFormat BackBufferFormat = TFormat::Unknown;
  uint32_t BackBufferCount = 0;
  uint32_t MultiSampleType = 0;
  TSwapEffect SwapEffect = TSwapEffect::Discard;
  SDL_Window* DeviceWindow = nullptr;
  bool Windowed = true;
  bool EnableAutoDepthStencil = false;
  TFormat AutoDepthStencilFormat = TFormat::Unknown;
  uint32_t Flags = 0;
  uint32_t FullScreenRefreshRateInHz = 0;
  uint32_t PresentationInterval = presentDefault;
};

struct TDisplayMode {
  uint32_t Width = 0, Height = 0, RefreshRate = 0;
  TFormat Format = TFormat::Unknown;
};

// The largest texture side a device reports, whatever the driver could make.
constexpr uint32_t kMaxTextureSize = 4096;

// What the device can do.
struct TCaps {
  uint32_t MaxTextureWidth = 0, MaxTextureHeight = 0, MaxActiveLights = 0, MaxTextureBlendStages = 0,
           MaxSimultaneousTextures = 0;
};

struct TSurfaceDesc {
  TFormat Format = TFormat::Unknown;
  uint32_t Usage = 0;
  TPool Pool = TPool::Managed;
  uint32_t Width = 0, Height = 0;
};

// A locked texture level: Bits points at row 0 (the top), rows Pitch bytes apart.
struct TLockedRect {
  int32_t Pitch = 0;
  void* Bits = nullptr;
};

// Identity gamma ramp: entry i holds i x 256 in each channel.
struct TGammaRamp {
  std::array<uint16_t, 256> Red{}, Green{}, Blue{};
};

// A two-dimensional image: the back buffer or one level of a texture.
class TSurface {
public:
  virtual ~TSurface() = default;
  // Format, size, usage and pool of the surface.
  virtual TSurfaceDesc GetDesc() const = 0;
  // The surface's pixels as 0xAARRGGBB, row 0 (the top) first; empty when they cannot be read.
  virtual std::vector<uint32_t> ReadPixels() = 0;
};
using PSurface = std::shared_ptr<TSurface>;

// A texture with one or more levels; level 0 is the largest.
class TTexture {
public:
  virtual ~TTexture() = default;
  // Number of levels.
  virtual uint32_t GetLevelCount() const = 0;
  // Format and size of one level.
  virtual THResult GetLevelDesc(uint32_t Level, TSurfaceDesc& Desc) const = 0;
  // Gives access to the texels of one level (managed textures only); pair with UnlockRect.
  virtual THResult LockRect(uint32_t Level, TLockedRect& Locked, uint32_t Flags) = 0;
  // Ends a lock; the device sees the new texels from the next draw on.
  virtual THResult UnlockRect(uint32_t Level) = 0;
  // One level as a surface (a render target for render-target textures); keeps the texture alive.
  virtual THResult GetSurfaceLevel(uint32_t Level, PSurface& Surface) = 0;
};
using PTexture = std::shared_ptr<TTexture>;

// Vertices in one of the vertex formats, read by the draw calls through stream 0.
class TVertexBuffer {
public:
  virtual ~TVertexBuffer() = default;
  // Size in bytes.
  virtual uint32_t GetLength() const = 0;
  // Vertex format the buffer was made for.
  // The vertex format as last set.
  virtual uint32_t GetFvf() const = 0;
  // Gives access to Size bytes from Offset (Size 0: to the end); pair with Unlock.
  virtual THResult Lock(uint32_t Offset, uint32_t Size, void** Data, uint32_t Flags) = 0;
  // Ends a lock; the written bytes reach the device.
  virtual THResult Unlock() = 0;
};
using PVertexBuffer = std::shared_ptr<TVertexBuffer>;

// A pixel shader of an effect pass, made by the device from GLSL.
class TPixelShader {
public:
  virtual ~TPixelShader() = default;
};
using PPixelShader = std::shared_ptr<TPixelShader>;
// A vertex shader of an effect pass, made by the device from GLSL.
class TVertexShader {
public:
  virtual ~TVertexShader() = default;
};
using PVertexShader = std::shared_ptr<TVertexShader>;
// The components of a shader input: floats, or (vertex inputs only) integers.
enum class TScalarType : uint32_t { Float, Int, Uint };
// An input or output of a shader: its semantic (POSITION, NORMAL, COLOR0, COLOR1, TEXCOORD0..7, FOG,
// ...), the GLSL global that holds it, its number of components and their type.
struct TShaderVariable {
  std::string Semantic, Name;
  uint32_t Components = 4;
  TScalarType Type = TScalarType::Float;
};
// Whether the vertex formats have a field for the semantic (POSITION, NORMAL, COLOR0, COLOR1,
// TEXCOORD0..7), which a vertex shader's input of that semantic reads.
bool VertexFormatsCarry(const std::string& Semantic);
// A shader function as GLSL 3.3 for the device: ShaderMain (in place of main) reads its inputs from
// and writes its outputs to plain globals; it samples stage N's texture as uTexN and reads its
// parameters as members of the struct uniform uParameters (uPixelParameters in a pixel shader).
// Model is the shader model (1 to 3).
struct TShaderCode {
  std::string Glsl;
  std::vector<TShaderVariable> Inputs, Outputs;
  uint32_t Model = 2;
};
// A uniform parameter of an effect: type, name, semantic and the numbers of its initial value.
struct TEffectParameter {
  std::string Type, Name, Semantic;
  std::vector<double> Values;  // doubles hold every 32-bit integer as well as every float
};
// The device: every state, resource and draw call of the layer.
class TDevice {
public:
  virtual ~TDevice() = default;

  // hrOk, hrDeviceLost while the device is lost, hrDeviceNotReset once it may be reset.
  virtual THResult TestCooperativeLevel() = 0;
  // Applies new presentation parameters and puts every state back to its default. Fails while
  // resources of the default pool exist (the back buffer excepted).
  virtual THResult Reset(TPresentParameters& Params) = 0;
  // Test seam: the device is lost now; TestCooperativeLevel reports hrDeviceLost LostChecks times,
  // then hrDeviceNotReset until a successful Reset.
  virtual void SimulateDeviceLoss(uint32_t LostChecks) = 0;
  // Device capabilities.
  virtual THResult GetDeviceCaps(TCaps& Caps) const = 0;
  // The presentation parameters in force.
  virtual TPresentParameters GetPresentParameters() const = 0;

  // Starts a scene; hrInvalidCall inside one.
  virtual THResult BeginScene() = 0;
  // Ends the scene; hrInvalidCall outside one.
  virtual THResult EndScene() = 0;
  // Shows the back buffer in the device window, scaled to the window's client area.
  virtual THResult Present() = 0;
  // Fills the whole target (and its depth buffer, and the stencil beside it) whatever the write masks
  // say; depth is clamped to 0..1, the stencil value takes its low 8 bits.
  virtual THResult Clear(uint32_t Flags, uint32_t Color, float Z, uint32_t Stencil) = 0;

  // A texture; Levels 0 makes the full chain down to 1x1. Render targets: Default pool, one level.
  virtual THResult CreateTexture(uint32_t Width, uint32_t Height, uint32_t Levels, uint32_t Usage,
                                 TFormat Format, TPool Pool, PTexture& Texture) = 0;
  // A vertex buffer of Length bytes for vertices of format Fvf.
  virtual THResult CreateVertexBuffer(uint32_t Length, uint32_t Usage, uint32_t Fvf, TPool Pool,
                                      PVertexBuffer& Buffer) = 0;
  // The back buffer.
  virtual THResult GetBackBuffer(PSurface& Surface) = 0;
  // Render target Index (only 0 exists).
  virtual THResult GetRenderTarget(uint32_t Index, PSurface& Surface) = 0;
  // Draws into Surface (the back buffer or a render-target level) and its own depth buffer from now
  // on; the viewport becomes the whole of it.
  virtual THResult SetRenderTarget(uint32_t Index, const PSurface& Surface) = 0;
  // Copies Source into Dest, scaled to Dest's size, no filtering (a target or a managed level). With
  // Opaque every copied texel gets alpha 255, as from a source format without alpha.
  virtual THResult CopySurface(const PSurface& Source, const PSurface& Dest, bool Opaque) = 0;

  // Sets a render state (values above); takes effect from the next draw.
  virtual THResult SetRenderState(TRenderState State, uint32_t Value) = 0;
  // The render state as last set (or its default).
  virtual uint32_t GetRenderState(TRenderState State) const = 0;
  // Sets a state of sampler 0..7 (the sampler of the stage with the same number).
  virtual THResult SetSamplerState(uint32_t Sampler, TSamplerState State, uint32_t Value) = 0;
  // The sampler state as last set.
  virtual uint32_t GetSamplerState(uint32_t Sampler, TSamplerState State) const = 0;
  // Sets a state of texture stage 0..7.
  virtual THResult SetTextureStageState(uint32_t Stage, TStageState State, uint32_t Value) = 0;
  // The stage state as last set.
  virtual uint32_t GetTextureStageState(uint32_t Stage, TStageState State) const = 0;
  // Binds a texture to a stage (nullptr unbinds); the device keeps it alive while bound.
  virtual THResult SetTexture(uint32_t Stage, const PTexture& Texture) = 0;
  // The texture bound to a stage.
  virtual PTexture GetTexture(uint32_t Stage) const = 0;

  // Sets the world, view or projection transform, or a stage's texture transform.
  virtual THResult SetTransform(TTransformState State, const TMatrix& Matrix) = 0;
  // The transform as last set (identity by default).
  virtual TMatrix GetTransform(TTransformState State) const = 0;
  // Stores light Index; a light whose Type is not a light type is refused.
  virtual THResult SetLight(uint32_t Index, const TLight& Light) = 0;
  // Light Index as last set; hrInvalidCall for one never set.
  virtual THResult GetLight(uint32_t Index, TLight& Light) const = 0;
  // Switches light Index on or off (a light never set is a white directional light along +z).
  virtual THResult LightEnable(uint32_t Index, bool Enable) = 0;
  // Whether light Index is on (the first 8 lights that are on light the scene).
  virtual bool GetLightEnable(uint32_t Index) const = 0;
  // Sets the material of lit vertices.
  virtual THResult SetMaterial(const TMaterial& Material) = 0;
  // The material as last set.
  virtual TMaterial GetMaterial() const = 0;

  // The vertex format of the next draws.
  virtual THResult SetFvf(uint32_t Fvf) = 0;
  // The vertex format as last set.
  virtual uint32_t GetFvf() const = 0;
  // Stream 0 reads Buffer from byte Offset, Stride bytes per vertex (nullptr unbinds).
  virtual THResult SetStreamSource(uint32_t Stream, const PVertexBuffer& Buffer, uint32_t Offset,
                                   uint32_t Stride) = 0;
  // Draws Count primitives from vertex StartVertex of stream 0.
  virtual THResult DrawPrimitive(TPrimitiveType Type, uint32_t StartVertex, uint32_t Count) = 0;

  // The gamma ramp of swap chain 0 (takes effect in full screen).
  virtual void SetGammaRamp(const TGammaRamp& Ramp) = 0;
  // A pixel shader whose inputs are COLOR0, COLOR1 and TEXCOORD0..7 as the vertex stage hands them
  // on and whose output is COLOR0; its parameters get the values given. Error holds the driver's
  // text or names an input the device does not hand on. The alpha test follows it, and below shader
  // model 3 the fog blend too.
  virtual THResult CreatePixelShader(const TShaderCode& Code, const std::vector<TEffectParameter>& Parameters,
                                     PPixelShader& Shader, std::string& Error) = 0;
  // Draws with this pixel shader in place of the texture stages (nullptr: the stages again).
  virtual THResult SetPixelShader(const PPixelShader& Shader) = 0;
  // The pixel shader as last set.
  virtual PPixelShader GetPixelShader() const = 0;
  // A vertex shader reading POSITION, NORMAL, COLOR0 (diffuse), COLOR1 (specular) and TEXCOORD0..7
  // of the vertex formats (colours as 0..1 floats; what the format lacks, and any input of another
  // semantic, reads 0, 0, 0, 1, an integer input 0) and
  // writing POSITION in the clip space of the transforms (y up, depth 0..w), and any of COLOR0,
  // COLOR1, TEXCOORD0..7 and FOG (the fog factor, 1 for none) for the pixel stage. Error as above.
  virtual THResult CreateVertexShader(const TShaderCode& Code, const std::vector<TEffectParameter>& Parameters,
                                      PVertexShader& Shader, std::string& Error) = 0;
  // Draws with this vertex shader in place of the fixed-function vertex stage (nullptr: that stage).
  virtual THResult SetVertexShader(const PVertexShader& Shader) = 0;
  // The vertex shader as last set.
  virtual PVertexShader GetVertexShader() const = 0;
  // Number of shader programs the device holds for the states and effect shaders met (cache figure);
  // an effect shader's programs go with the shader.
  virtual size_t ProgramCount() const = 0;
};

// The device factory and the display's description (adapter 0 is the window's display).
class TGpu {
public:
  virtual ~TGpu() = default;
  // The display's current mode; its format is what a windowed back buffer gets.
  virtual THResult GetAdapterDisplayMode(uint32_t Adapter, TDisplayMode& Mode) const = 0;
  // A device on Params.DeviceWindow (or FocusWindow when that is null); the window must be made for
  // OpenGL. Full screen switches the window to the display mode nearest the back-buffer size.
  virtual THResult CreateDevice(uint32_t Adapter, TDeviceType Type, SDL_Window* FocusWindow,
                                uint32_t BehaviorFlags, TPresentParameters& Params,
                                std::unique_ptr<TDevice>& Device) = 0;
  // Where the devices report what they cannot do (a state outside their list, a failed call).
  virtual void SetLog(std::function<void(const std::string&)> Log) = 0;
};

// The factory; nullptr when the video system cannot start.
std::unique_ptr<TGpu> CreateGpu();

// A managed texture from the image file at FileName (a path of this file system), read by the rules
// of image::DecodeImageFile for this device's largest textures: the file's own mip levels, or the
// full chain made from level 0. Fails, leaving Texture empty, for a missing file and for whatever
// the readers refuse; Error, when given, then says why. Warning, when given, as the readers give it.
THResult CreateTextureFromFile(TDevice& Device, const std::string& FileName, PTexture& Texture,
                               std::string* Error = nullptr, std::string* Warning = nullptr);
// The same from the bytes of an image file in memory.
THResult CreateTextureFromFileInMemory(TDevice& Device, const void* Data, size_t Size, PTexture& Texture,
                                       std::string* Error = nullptr, std::string* Warning = nullptr);

}  // namespace zelvo::gpu
