#pragma once
// The OpenGL device behind Gpu.h.
#include <epoxy/gl.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "platform/gpu/gl/GlFormats.h"
#include "platform/gpu/gl/GlShaders.h"

namespace zelvo::gpu {

class TGlDevice;

// Something the device draws into: a framebuffer with its own depth buffer.
struct TGlTarget {
  GLuint Fbo = 0;
  GLuint Color = 0;  // renderbuffer of the back buffer (textures attach their own level)
  GLuint Depth = 0;
  uint32_t Width = 0, Height = 0;
};

// Base of every resource: registered with its device, which frees the GL objects of the survivors
// when it goes first.
class TGlResource {
public:
  TGlResource(TGlDevice* Device, TPool Pool);
  virtual ~TGlResource();
  TGlResource(const TGlResource&) = delete;
  TGlResource& operator=(const TGlResource&) = delete;
  // Frees the GL objects while the context still exists.
  virtual void ReleaseGl() = 0;
  TPool Pool() const { return FPool; }
  // The device still exists.
  bool Alive() const { return FDevice != nullptr; }
  TGlDevice* Device() const { return FDevice; }
  void Orphan() { FDevice = nullptr; }

protected:
  TGlDevice* FDevice;
  TPool FPool;
};

// An effect shader on the device. The programs made with it are the device's; they go with the
// shader's last reference, or with the device when it goes first.
class TGlEffectShader : public TGlShader, public TGlResource {
public:
  TGlEffectShader(TGlDevice* Device, uint32_t Number);
  ~TGlEffectShader() override;
  void ReleaseGl() override;
};
class TGlPixelShader final : public TPixelShader, public TGlEffectShader {
public:
  using TGlEffectShader::TGlEffectShader;
};
class TGlVertexShader final : public TVertexShader, public TGlEffectShader {
public:
  using TGlEffectShader::TGlEffectShader;
};

class TGlTexture final : public TTexture, public TGlResource, public std::enable_shared_from_this<TGlTexture> {
public:
  TGlTexture(TGlDevice* Device, uint32_t Width, uint32_t Height, uint32_t Levels, uint32_t Usage, TFormat Format,
             TPool Pool);
  ~TGlTexture() override;

  uint32_t GetLevelCount() const override { return static_cast<uint32_t>(FLevels.size()); }
  THResult GetLevelDesc(uint32_t Level, TSurfaceDesc& Desc) const override;
  THResult LockRect(uint32_t Level, TLockedRect& Locked, uint32_t Flags) override;
  THResult UnlockRect(uint32_t Level) override;
  THResult GetSurfaceLevel(uint32_t Level, PSurface& Surface) override;
  void ReleaseGl() override;

  // Makes the GL texture hold what the locks wrote; true when it exists.
  bool Flush();
  GLuint Name() const { return FName; }
  bool IsRenderTarget() const { return FUsage & usageRenderTarget; }
  TFormat Format() const { return FFormat; }
  TGlTarget* Target() { return FTarget.Fbo ? &FTarget : nullptr; }
  // Pixels of a managed level as 0xAARRGGBB.
  std::vector<uint32_t> LevelPixels(uint32_t Level) const;
  // Writes a managed level from 0xAARRGGBB pixels of its size.
  void WriteLevel(uint32_t Level, const std::vector<uint32_t>& Pixels);
  bool Create();
  // A render target whose alpha reads as one though its memory holds the copied source's: an
  // opaque copy leaves the alpha to the sampler instead of a pass of its own, and the device
  // writes it for real before the target is drawn into, cleared, copied from or read.
  bool AlphaPending() const { return FAlphaPending; }
  void SetAlphaPending(bool Pending);

private:
  struct TLevel {
    uint32_t Width, Height;
    std::vector<uint8_t> Data;  // managed copy
    bool Dirty = false, Written = false, Locked = false;
  };
  uint32_t FUsage;
  TFormat FFormat;
  std::vector<TLevel> FLevels;
  GLuint FName = 0;
  TGlTarget FTarget;
  bool FAlphaPending = false;
  friend class TGlDevice;
};

class TGlSurface final : public TSurface {
public:
  // A level of a texture.
  TGlSurface(std::shared_ptr<TGlTexture> Texture, uint32_t Level);
  // The back buffer of a device.
  TGlSurface(TGlDevice* Device, TGlTarget* BackBuffer);
  TSurfaceDesc GetDesc() const override;
  std::vector<uint32_t> ReadPixels() override;
  // The framebuffer of the surface, nullptr for levels that cannot be drawn into.
  TGlTarget* Target() const;
  TGlTexture* Texture() const { return FTexture.get(); }
  uint32_t Level() const { return FLevel; }
  // The device of a back-buffer surface went away.
  void Orphan() { FDevice = nullptr; }

private:
  std::shared_ptr<TGlTexture> FTexture;
  uint32_t FLevel = 0;
  TGlDevice* FDevice = nullptr;
  TGlTarget* FBack = nullptr;
};

class TGlVertexBuffer final : public TVertexBuffer, public TGlResource {
public:
  TGlVertexBuffer(TGlDevice* Device, uint32_t Length, uint32_t Usage, uint32_t Fvf, TPool Pool);
  ~TGlVertexBuffer() override;
  uint32_t GetLength() const override { return FLength; }
  uint32_t GetFvf() const override { return FFvf; }
  THResult Lock(uint32_t Offset, uint32_t Size, void** Data, uint32_t Flags) override;
  THResult Unlock() override;
  void ReleaseGl() override;
  GLuint Name() const { return FName; }
  bool Create();
  // Gives the buffer its GL storage with the copy, when it has none yet (before a draw).
  void Store();
  // Locked and not unlocked since: a draw would read what the lock is writing.
  bool Locked() const { return FLocked; }
  // A draw read the buffer: the next write gives the buffer new storage instead of waiting for it.
  void MarkDrawn() { FDrawn = true; }

private:
  // The copy that locks hand out, made when one is first needed, zeroed by calloc or read from
  // the store; false when there is no memory for it.
  bool HasCopy();
  // New storage, zeroed and mapped for writing; nullptr when the device cannot give one.
  void* MapNewStore();
  // Deletes the GL buffer, contents and all.
  void DeleteStore();
  struct TFree {
    void operator()(uint8_t* Data) const { std::free(Data); }
  };
  uint32_t FLength;
  std::unique_ptr<uint8_t[], TFree> FData;
  bool FDrawn = false;
  bool FStored = false;
  bool FMapped = false;
  uint32_t FFvf;
  GLuint FName = 0;
  bool FLocked = false;
  uint32_t FLockOffset = 0, FLockSize = 0;
  bool FReadOnly = false;
};

class TGlDevice final : public TDevice {
public:
  TGlDevice(SDL_Window* Window, std::function<void(const std::string&)> Log);
  ~TGlDevice() override;
  // Creates the context and applies Params; false when no device can be made.
  THResult Initialize(TPresentParameters& Params);

  THResult TestCooperativeLevel() override;
  THResult Reset(TPresentParameters& Params) override;
  void SimulateDeviceLoss(uint32_t LostChecks) override;
  THResult GetDeviceCaps(TCaps& Caps) const override;
  TPresentParameters GetPresentParameters() const override { return FParams; }
  THResult BeginScene() override;
  THResult EndScene() override;
  THResult Present() override;
  THResult Clear(uint32_t Flags, uint32_t Color, float Z, uint32_t Stencil) override;
  THResult CreateTexture(uint32_t Width, uint32_t Height, uint32_t Levels, uint32_t Usage, TFormat Format,
                         TPool Pool, PTexture& Texture) override;
  THResult CreateVertexBuffer(uint32_t Length, uint32_t Usage, uint32_t Fvf, TPool Pool,
                              PVertexBuffer& Buffer) override;
  THResult GetBackBuffer(PSurface& Surface) override;
  THResult GetRenderTarget(uint32_t Index, PSurface& Surface) override;
  THResult SetRenderTarget(uint32_t Index, const PSurface& Surface) override;
  THResult CopySurface(const PSurface& Source, const PSurface& Dest, bool Opaque) override;
  THResult SetRenderState(TRenderState State, uint32_t Value) override;
  uint32_t GetRenderState(TRenderState State) const override;
  THResult SetSamplerState(uint32_t Sampler, TSamplerState State, uint32_t Value) override;
  uint32_t GetSamplerState(uint32_t Sampler, TSamplerState State) const override;
  THResult SetTextureStageState(uint32_t Stage, TStageState State, uint32_t Value) override;
  uint32_t GetTextureStageState(uint32_t Stage, TStageState State) const override;
  THResult SetTexture(uint32_t Stage, const PTexture& Texture) override;
  PTexture GetTexture(uint32_t Stage) const override;
  THResult SetTransform(TTransformState State, const TMatrix& Matrix) override;
  TMatrix GetTransform(TTransformState State) const override;
  THResult SetLight(uint32_t Index, const TLight& Light) override;
  THResult GetLight(uint32_t Index, TLight& Light) const override;
  THResult LightEnable(uint32_t Index, bool Enable) override;
  bool GetLightEnable(uint32_t Index) const override;
  THResult SetMaterial(const TMaterial& Material) override;
  TMaterial GetMaterial() const override { return FMaterial; }
  THResult SetFvf(uint32_t Fvf) override;
  uint32_t GetFvf() const override { return FFvf; }
  THResult SetStreamSource(uint32_t Stream, const PVertexBuffer& Buffer, uint32_t Offset, uint32_t Stride) override;
  THResult DrawPrimitive(TPrimitiveType Type, uint32_t StartVertex, uint32_t Count) override;
  void SetGammaRamp(const TGammaRamp& Ramp) override;
  THResult CreatePixelShader(const TShaderCode& Code, const std::vector<TEffectParameter>& Parameters,
                             PPixelShader& Shader, std::string& Error) override;
  THResult SetPixelShader(const PPixelShader& Shader) override;
  PPixelShader GetPixelShader() const override { return FPixelShader; }
  THResult CreateVertexShader(const TShaderCode& Code, const std::vector<TEffectParameter>& Parameters,
                              PVertexShader& Shader, std::string& Error) override;
  THResult SetVertexShader(const PVertexShader& Shader) override;
  PVertexShader GetVertexShader() const override { return FVertexShader; }
  size_t ProgramCount() const override { return FPrograms.size(); }
  // Frees the programs made with an effect shader, which is going.
  void FreePrograms(uint32_t Shader);

  // For the resources.
  void Register(TGlResource* Resource) { FResources.insert(Resource); }
  void Unregister(TGlResource* Resource) { FResources.erase(Resource); }
  // Makes the context current; false once the window is gone (GL work is then skipped: the
  // context's objects go with the context).
  bool MakeCurrent();
  // The device window, nullptr once it has been destroyed.
  SDL_Window* Window() const;
  void LogOnce(const std::string& Text);
  void Log(const std::string& Text) const;
  // Reads a target's pixels as 0xAARRGGBB rows, top first.
  std::vector<uint32_t> ReadTarget(const TGlTarget& Target);
  // Writes the full alpha a texture target's opaque copy left pending.
  void SettleAlpha(TGlTexture& Texture);
  TGlTarget* BackBufferTarget() { return &FBackBuffer; }
  // Binds a texture on the unit kept for uploads, so that the stage units stay as the device set them.
  void BindForUpload(GLuint Name);
  // A texture, buffer or framebuffer name is gone (0: the current framebuffer binding changed).
  void ForgetTextureName(GLuint Name);
  void ForgetBufferName(GLuint Name);
  void ForgetFramebuffer(GLuint Fbo);
  // A depth buffer with the stencil beside it, attached to the framebuffer bound.
  GLuint CreateDepthStencil(GLsizei Width, GLsizei Height);
  // Clears the framebuffer bound whole, whatever the write masks: Color, depth 1, stencil 0.
  void ClearNewTarget(uint32_t Color);

private:
  struct TLightSlot {
    TLight Light;
    bool Set = false, Enabled = false;
  };
  enum TDirty : uint32_t {
    dirtyKey = 1, dirtyTransforms = 2, dirtyLights = 4, dirtyMaterial = 8, dirtyConstants = 16, dirtyVertexInput = 32,
    dirtyRaster = 64, dirtySamplers = 128, dirtyAll = 0xFFFF
  };

  THResult ApplyPresentParameters(TPresentParameters& Params);
  bool CreateBackBuffer();
  void DestroyBackBuffer();
  void SetDefaultStates();
  void BindTarget(TGlTarget* Target);
  // Sets the whole alpha channel of a target to one.
  void FillAlpha(const TGlTarget& Target);
  TProgramKey BuildKey() const;
  void BuildStageKeys(TProgramKey& Key) const;
  // The stages as an effect pixel shader reads them.
  void PixelShaderStages(TProgramKey& Key) const;
  // The key of an effect vertex shader in place of the vertex stage.
  void VertexShaderKey(TProgramKey& Key) const;
  bool PrepareProgram();
  void UploadUniforms();
  void ApplyRasterState();
  void ApplyBlendState();
  void ApplyStencilState();
  void ApplySamplers();
  // The wrap mode of an address mode.
  GLenum AddressMode(uint32_t Address);
  void BindTextures(const TProgramKey& Key);
  bool BindVertexInput();
  void UnbindAll();
  void FillTransformUniforms();
  void FillLightUniforms();
  void FillMaterialUniforms();
  void FillConstantUniforms();
  const TLight& LightOf(const TLightSlot& Slot) const;

  SDL_Window* FWindow;
  uint32_t FWindowId = 0;
  void* FContext = nullptr;
  std::function<void(const std::string&)> FLog;
  std::set<std::string> FLogged;
  TPresentParameters FParams;
  TCaps FCaps;
  TGlTarget FBackBuffer;
  PSurface FBackBufferSurface;
  PSurface FRenderTarget;
  TGlTarget* FBoundTarget = nullptr;
  std::unordered_set<TGlResource*> FResources;

  // Lost-device emulation.
  bool FLost = false, FNotReset = false;
  uint32_t FLostChecks = 0;
  bool FInScene = false;

  // States as the caller set them.
  uint32_t FRenderStates[static_cast<size_t>(TRenderState::Count)] = {};
  uint32_t FSamplerStates[kMaxStages][static_cast<size_t>(TSamplerState::Count)] = {};
  uint32_t FStageStates[kMaxStages][static_cast<size_t>(TStageState::Count)] = {};
  std::map<uint32_t, uint32_t> FOtherRenderStates, FOtherSamplerStates, FOtherStageStates;
  PTexture FTextures[kMaxStages];
  TMatrix FWorld, FView, FProjection, FTextureTransforms[kMaxStages];
  std::vector<TLightSlot> FLights;
  TMaterial FMaterial;
  uint32_t FFvf = 0;
  std::shared_ptr<TGlVertexBuffer> FStream;
  uint32_t FStreamOffset = 0, FStreamStride = 0;
  TGammaRamp FGammaRamp;

  // What OpenGL holds.
  uint32_t FDirty = dirtyAll;
  struct TGlProgram {
    GLuint Name = 0;
    GLint Locations[4] = {-1, -1, -1, -1};  // first vector of each uniform group
    uint64_t Serial = 0;                    // uniform changes this program has received
  };
  std::unordered_map<TProgramKey, TGlProgram, TProgramKeyHash> FPrograms;
  std::shared_ptr<TGlPixelShader> FPixelShader;
  std::shared_ptr<TGlVertexShader> FVertexShader;
  uint32_t FShaders = 0;  // effect shaders made, which numbers them
  TProgramKey FKey{};
  TGlProgram* FProgram = nullptr;
  TGlUniforms FUniforms{};
  uint64_t FUniformSerial = 0;
  uint64_t FGroupSerial[4] = {};
  GLuint FVao = 0;
  GLuint FSamplers[kMaxStages] = {};
  GLuint FBoundTextures[kMaxStages] = {};
  GLuint FBoundBuffer = 0;
  GLuint FBlitFbo = 0;
  float FMaxAnisotropy = 1;
  float FMaxPointSize = 1;  // the driver's largest point
  bool FMirrorOnce = false;  // the driver has mirror-once addressing (GL_MIRROR_CLAMP_TO_EDGE)
  std::vector<int> FActiveLights;  // light slots in the program, in index order
};

class TGlGpu final : public TGpu {
public:
  TGlGpu();
  ~TGlGpu() override;
  THResult GetAdapterDisplayMode(uint32_t Adapter, TDisplayMode& Mode) const override;
  THResult CreateDevice(uint32_t Adapter, TDeviceType Type, SDL_Window* FocusWindow, uint32_t BehaviorFlags,
                        TPresentParameters& Params, std::unique_ptr<TDevice>& Device) override;
  void SetLog(std::function<void(const std::string&)> Log) override { FLog = std::move(Log); }
  bool Started() const { return FStarted; }

private:
  bool FStarted = false;
  std::function<void(const std::string&)> FLog;
};

}  // namespace zelvo::gpu
