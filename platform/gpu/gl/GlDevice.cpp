// The device: presentation, lost-device emulation, resources and state storage.
#include "platform/gpu/gl/GlDevice.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zelvo::gpu {

namespace {

// Uploads bind on the unit just past the stage units 0 to kMaxStages - 1, so binding a texture to
// fill it never changes what any stage samples.
constexpr GLuint kUploadUnit = kMaxStages;  // texture unit for uploads, beside the stage units

// A 16-bit desktop gives R5G6B5; every other depth, 24 or 32 bits for instance, gives X8R8G8B8.
TFormat DesktopFormat(const SDL_DisplayMode& Mode) {
  return SDL_BITSPERPIXEL(Mode.format) == 16 ? TFormat::R5G6B5 : TFormat::X8R8G8B8;
}

// The GL driver's own modules stay loaded until the process ends: SDL would unload them with the
// last window, which gains nothing for a process that draws, and leaves the driver's leak reports
// without the module names that the sanitizer suppressions go by.
int KeepModuleLoaded(dl_phdr_info* Info, size_t, void*) {
  // dlpi_name may be null, for the program itself; the empty name then matches none of the parts.
  const std::string name = Info->dlpi_name ? Info->dlpi_name : "";
  for (const char* part : {"_dri.so", "libgallium", "libLLVM", "libglapi", "_mesa.so"})
    if (name.find(part) != std::string::npos) {
      // RTLD_NOLOAD opens only a module already loaded, adding RTLD_NODELETE to it; dlclose drops
      // the reference just taken while the flag keeps the module mapped.
      if (void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(h);
      break;
    }
  // Zero lets dl_iterate_phdr go on through every loaded module.
  return 0;
}

bool IsBackBufferFormat(TFormat f) {
  return f == TFormat::A8R8G8B8 || f == TFormat::X8R8G8B8 || f == TFormat::R5G6B5;
}

}  // namespace

// ---- the factory

TGlGpu::TGlGpu() { FStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }

// The subsystem is only quit when the constructor's start succeeded, keeping SDL's count balanced.
TGlGpu::~TGlGpu() {
  if (FStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

THResult TGlGpu::GetAdapterDisplayMode(uint32_t Adapter, TDisplayMode& Mode) const {
  SDL_DisplayMode m;
  // The adapter number is taken as SDL's display index.
  if (SDL_GetDesktopDisplayMode(static_cast<int>(Adapter), &m) != 0) return hrInvalidCall;
  Mode = {static_cast<uint32_t>(m.w), static_cast<uint32_t>(m.h), static_cast<uint32_t>(m.refresh_rate),
          DesktopFormat(m)};
  return hrOk;
}

THResult TGlGpu::CreateDevice(uint32_t, TDeviceType, SDL_Window* FocusWindow, uint32_t, TPresentParameters& Params,
                              std::unique_ptr<TDevice>& Device) {
  Device.reset();
  // DeviceWindow, when set, wins over FocusWindow.
  SDL_Window* window = Params.DeviceWindow ? Params.DeviceWindow : FocusWindow;
  if (!window) return hrInvalidCall;
  // Without a log of the caller's, the device's messages go to SDL's render log category.
  auto log = FLog ? FLog : [](const std::string& Text) { SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "%s", Text.c_str()); };
  auto device = std::make_unique<TGlDevice>(window, log);
  const THResult r = device->Initialize(Params);
  // A device that fails to initialize is destroyed here, and Device stays empty.
  if (Failed(r)) return r;
  Device = std::move(device);
  return hrOk;
}

std::unique_ptr<TGpu> CreateGpu() {
  auto gpu = std::make_unique<TGlGpu>();
  // Null when SDL's video subsystem could not start.
  if (!gpu->Started()) return nullptr;
  return gpu;
}

// ---- creation and presentation

TGlDevice::TGlDevice(SDL_Window* Window, std::function<void(const std::string&)> Log)
    : FWindow(Window), FWindowId(SDL_GetWindowID(Window)), FLog(std::move(Log)) {
  // An identity ramp: entry i holds i * 256, so 0 maps to 0 and 255 to 65280.
  for (uint16_t i = 0; i < 256; ++i) FGammaRamp.Red[i] = FGammaRamp.Green[i] = FGammaRamp.Blue[i] = uint16_t(i * 256);
}

TGlDevice::~TGlDevice() {
  // With no context, Initialize failed before making one and there is nothing of GL to release.
  if (!FContext) return;
  const bool current = MakeCurrent();
  // The loop runs over a copy of FResources. Every resource is orphaned, but its GL names are only
  // released when the context could be made current, which fails once the window is gone.
  for (TGlResource* r : std::vector<TGlResource*>(FResources.begin(), FResources.end())) {
    if (current) r->ReleaseGl();
    r->Orphan();
  }
  FResources.clear();
  if (current) {
    for (auto& [key, prog] : FPrograms) glDeleteProgram(prog.Name);
    glDeleteSamplers(kMaxStages, FSamplers);
    glDeleteVertexArrays(1, &FVao);
    glDeleteFramebuffers(1, &FBlitFbo);
    DestroyBackBuffer();
  }
  // The back-buffer surface is shared and may outlive the device, so it is orphaned as the other
  // resources are.
  if (FBackBufferSurface) static_cast<TGlSurface*>(FBackBufferSurface.get())->Orphan();
  // The context is detached before deletion when it is still the current one.
  if (SDL_GL_GetCurrentContext() == FContext) SDL_GL_MakeCurrent(Window(), nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(FContext));
}

THResult TGlDevice::Initialize(TPresentParameters& Params) {
  // SDL only makes GL contexts on windows created with SDL_WINDOW_OPENGL.
  if (!(SDL_GetWindowFlags(FWindow) & SDL_WINDOW_OPENGL)) {
    Log("The window was not made for OpenGL; no device can be created on it");
    return hrNotAvailable;
  }
  // These attributes only take effect for contexts created after them, so they come before
  // SDL_GL_CreateContext.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  FContext = SDL_GL_CreateContext(FWindow);
  if (!FContext || !MakeCurrent()) {
    Log(std::string("No OpenGL 3.3 context: ") + SDL_GetError());
    return hrNotAvailable;
  }
  // Run after the context exists, when the driver's modules have been loaded.
  dl_iterate_phdr(KeepModuleLoaded, nullptr);
  // Software GL drivers take and free a large block for many draws; with the C library's default
  // trimming, every such free hands the pages back and the next draw faults them in again, which
  // costs most of the frame. Keeping up to 128 MB at the top of the heap avoids that.
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  // epoxy gives the version as ten times the major plus the minor, 33 for 3.3.
  if (epoxy_gl_version() < 33) {
    Log("OpenGL 3.3 is needed");
    return hrNotAvailable;
  }
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // The device class the engine was written for stops at 4096, and so does every size a file asks for.
  const uint32_t maxTexture = std::min(static_cast<uint32_t>(std::max(maxSize, 0)), kMaxTextureSize);
  FCaps = {maxTexture, maxTexture, kMaxLights, kMaxStages, kMaxStages};
  if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &FMaxAnisotropy);
  GLfloat pointSizes[2] = {1, 1};
  glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, pointSizes);
  // The largest point size is at least 1.
  FMaxPointSize = std::max(pointSizes[1], 1.0f);
  // A core profile draws nothing without a bound vertex array object; this one stays bound for the
  // device's life.
  glGenVertexArrays(1, &FVao);
  glBindVertexArray(FVao);
  // Mirror-once addressing is core from 4.4, or comes from any one of these extensions.
  FMirrorOnce = epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge") ||
                epoxy_has_gl_extension("GL_EXT_texture_mirror_clamp") ||
                epoxy_has_gl_extension("GL_ATI_texture_mirror_once");
  // One sampler object per stage, bound for good to unit i, so stage filtering and addressing are
  // set on these objects and not on the textures.
  glGenSamplers(kMaxStages, FSamplers);
  for (GLuint i = 0; i < kMaxStages; ++i) glBindSampler(i, FSamplers[i]);
  glGenFramebuffers(1, &FBlitFbo);
  glFrontFace(GL_CCW);
  // Flat-shaded primitives take their colour from the first vertex.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  // The surface points at FBackBuffer, which CreateBackBuffer refills in place, so the surface
  // stays valid across resets.
  FBackBufferSurface = std::make_shared<TGlSurface>(this, &FBackBuffer);
  const THResult r = ApplyPresentParameters(Params);
  if (Failed(r)) return r;
  // Default states come after the back buffer, which ApplyPresentParameters needs made.
  SetDefaultStates();
  return hrOk;
}

// The window pointer is only trusted while its ID still maps to it; once SDL destroys the window
// this gives null.
SDL_Window* TGlDevice::Window() const { return SDL_GetWindowFromID(FWindowId) == FWindow ? FWindow : nullptr; }

bool TGlDevice::MakeCurrent() {
  SDL_Window* window = Window();
  if (!window || !FContext) return false;
  if (SDL_GL_GetCurrentContext() != FContext || SDL_GL_GetCurrentWindow() != window)
    return SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(FContext)) == 0;
  return true;
}

void TGlDevice::Log(const std::string& Text) const {
  if (FLog) FLog(Text);
}

void TGlDevice::LogOnce(const std::string& Text) {
  // insert's second is true only the first time a text is seen, so each text is logged once.
  if (FLogged.insert(Text).second) Log(Text);
}

THResult TGlDevice::ApplyPresentParameters(TPresentParameters& Params) {
  if (!MakeCurrent()) return hrDeviceLost;
  // Params is written back with the window used and any defaulted size and format.
  Params.DeviceWindow = FWindow;
  SDL_DisplayMode desktop{};
  const int display = std::max(0, SDL_GetWindowDisplayIndex(FWindow));
  SDL_GetDesktopDisplayMode(display, &desktop);
  if (Params.Windowed) {
    int w = 0, h = 0;
    SDL_GetWindowSize(FWindow, &w, &h);
    // In a window, a zero size takes the window's size, at least 1 x 1.
    if (Params.BackBufferWidth == 0) Params.BackBufferWidth = static_cast<uint32_t>(std::max(1, w));
    if (Params.BackBufferHeight == 0) Params.BackBufferHeight = static_cast<uint32_t>(std::max(1, h));
    if (Params.BackBufferFormat == TFormat::Unknown) Params.BackBufferFormat = DesktopFormat(desktop);
  }
  // D16 is the only depth format accepted, while the buffer made is 24-bit depth with 8-bit
  // stencil (CreateDepthStencil).
  if (!IsBackBufferFormat(Params.BackBufferFormat) || Params.BackBufferWidth == 0 || Params.BackBufferHeight == 0 ||
      (Params.EnableAutoDepthStencil && Params.AutoDepthStencilFormat != TFormat::D16)) {
    Log("Presentation parameters the device cannot take");
    return hrInvalidCall;
  }
  if (Params.Windowed) {
    if (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(FWindow, 0);
  } else {
    // A refresh rate of 0 asks SDL for any rate.
    SDL_DisplayMode want{0, static_cast<int>(Params.BackBufferWidth), static_cast<int>(Params.BackBufferHeight),
                         static_cast<int>(Params.FullScreenRefreshRateInHz), nullptr};
    SDL_DisplayMode mode{};
    if (!SDL_GetClosestDisplayMode(display, &want, &mode)) {
      LogOnce("The display has no mode of " + std::to_string(want.w) + "x" + std::to_string(want.h) +
              "; full screen keeps the desktop mode");
      mode = desktop;
    }
    SDL_SetWindowDisplayMode(FWindow, &mode);
    if (SDL_SetWindowFullscreen(FWindow, SDL_WINDOW_FULLSCREEN) != 0) {
      Log(std::string("Full screen refused: ") + SDL_GetError());
      return hrNotAvailable;
    }
  }
  // FParams is set before CreateBackBuffer, which takes its size and format from it.
  FParams = Params;
  if (!CreateBackBuffer()) return hrOutOfVideoMemory;
  const bool sync = Params.PresentationInterval != presentImmediate;
  // Immediate presentation turns sync off; otherwise sync is asked for, and if refused, adaptive
  // sync (-1) is tried.
  if (SDL_GL_SetSwapInterval(sync ? 1 : 0) != 0 && sync) SDL_GL_SetSwapInterval(-1);
  // A ramp set in a window is stored only; going full screen applies it here.
  if (!Params.Windowed) SetGammaRamp(FGammaRamp);
  return hrOk;
}

bool TGlDevice::CreateBackBuffer() {
  // The back buffer is rebuilt from nothing each time, at the new size and format.
  DestroyBackBuffer();
  FBackBuffer.Width = FParams.BackBufferWidth;
  FBackBuffer.Height = FParams.BackBufferHeight;
  const GLsizei w = static_cast<GLsizei>(FBackBuffer.Width), h = static_cast<GLsizei>(FBackBuffer.Height);
  glGenFramebuffers(1, &FBackBuffer.Fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, FBackBuffer.Fbo);
  glGenRenderbuffers(1, &FBackBuffer.Color);
  glBindRenderbuffer(GL_RENDERBUFFER, FBackBuffer.Color);
  glRenderbufferStorage(GL_RENDERBUFFER, GlFormatOf(FParams.BackBufferFormat).Internal, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, FBackBuffer.Color);
  if (FParams.EnableAutoDepthStencil) FBackBuffer.Depth = CreateDepthStencil(w, h);
  // The framebuffer binding changed behind the cache, so BindTarget must bind again.
  FBoundTarget = nullptr;
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  // 0xFF000000 is opaque black in ARGB.
  ClearNewTarget(0xFF000000u);
  // The transforms hang on the target's pixel size, which may have changed.
  FDirty |= dirtyTransforms;
  return true;
}

GLuint TGlDevice::CreateDepthStencil(GLsizei Width, GLsizei Height) {
  GLuint name = 0;
  glGenRenderbuffers(1, &name);
  glBindRenderbuffer(GL_RENDERBUFFER, name);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, Width, Height);
  // Attaches to whatever framebuffer is bound to GL_FRAMEBUFFER, so the caller binds its own
  // first.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, name);
  return name;
}

void TGlDevice::ClearNewTarget(uint32_t Color) {
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  // Color is ARGB: 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255.
  glClearColor(((Color >> 16) & 255) / 255.0f, ((Color >> 8) & 255) / 255.0f, (Color & 255) / 255.0f,
               (Color >> 24) / 255.0f);
  glClearDepth(1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  FDirty |= dirtyRaster;  // the masks go back to the states' values at the next draw
}

void TGlDevice::DestroyBackBuffer() {
  // Nothing is deleted before the first back buffer exists or without a current context.
  if (!FBackBuffer.Fbo || !MakeCurrent()) return;
  ForgetFramebuffer(FBackBuffer.Fbo);
  glDeleteFramebuffers(1, &FBackBuffer.Fbo);
  glDeleteRenderbuffers(1, &FBackBuffer.Color);
  if (FBackBuffer.Depth) glDeleteRenderbuffers(1, &FBackBuffer.Depth);
  // Zeroing leaves the back-buffer surface pointing at an empty target until the next one is made.
  FBackBuffer = {};
}

THResult TGlDevice::GetDeviceCaps(TCaps& Caps) const {
  Caps = FCaps;
  return hrOk;
}

THResult TGlDevice::TestCooperativeLevel() {
  // Emulated loss: SimulateDeviceLoss(2) makes two calls return hrDeviceLost, the third
  // hrDeviceNotReset, and each later one the same until Reset succeeds.
  if (FLost) {
    if (FLostChecks > 0) {
      --FLostChecks;
      return hrDeviceLost;
    }
    FLost = false;
    FNotReset = true;
  }
  return FNotReset ? hrDeviceNotReset : hrOk;
}

void TGlDevice::SimulateDeviceLoss(uint32_t LostChecks) {
  FLost = true;
  FLostChecks = LostChecks;
}

THResult TGlDevice::Reset(TPresentParameters& Params) {
  // Reset is refused while emulated lost checks remain.
  if (FLost && FLostChecks > 0) return hrDeviceLost;
  FLost = false;
  FNotReset = true;
  UnbindAll();
  size_t held = 0;
  // Every default-pool resource must have been released by the caller; any one left makes Reset
  // fail.
  for (TGlResource* r : FResources) held += r->Pool() == TPool::Default;
  if (held) {
    Log("Reset refused: " + std::to_string(held) + " resources of the default pool still exist");
    return hrInvalidCall;
  }
  // Works on a copy, so a failed apply leaves the caller's Params untouched.
  TPresentParameters params = Params;
  const THResult r = ApplyPresentParameters(params);
  if (Failed(r)) return r;
  Params = params;
  SetDefaultStates();
  FInScene = false;
  FNotReset = false;
  return hrOk;
}

THResult TGlDevice::BeginScene() {
  // Scenes do not nest; a second BeginScene fails.
  if (FInScene) return hrInvalidCall;
  FInScene = true;
  return hrOk;
}

THResult TGlDevice::EndScene() {
  if (!FInScene) return hrInvalidCall;
  FInScene = false;
  return hrOk;
}

THResult TGlDevice::Present() {
  // While lost or not reset nothing is shown, and the caller is told the device is lost.
  if (FLost || FNotReset || !MakeCurrent()) return hrDeviceLost;
  int dw = 0, dh = 0;
  // The window's drawable may differ in size from the back buffer; the blit scales, with linear
  // filtering unless the sizes match.
  SDL_GL_GetDrawableSize(FWindow, &dw, &dh);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, FBackBuffer.Fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  const GLint w = static_cast<GLint>(FBackBuffer.Width), h = static_cast<GLint>(FBackBuffer.Height);
  // Image row 0 is memory row 0; the window shows memory row 0 at the bottom, hence the flip.
  glBlitFramebuffer(0, 0, w, h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, (w == dw && h == dh) ? GL_NEAREST : GL_LINEAR);
  FBoundTarget = nullptr;
  SDL_GL_SwapWindow(FWindow);
  return hrOk;
}

void TGlDevice::BindTarget(TGlTarget* Target) {
  // FBoundTarget caches the binding; every place that binds another framebuffer directly must
  // clear it, as Present, ReadTarget and FillAlpha do.
  if (Target == FBoundTarget) return;
  glBindFramebuffer(GL_FRAMEBUFFER, Target->Fbo);
  glViewport(0, 0, static_cast<GLsizei>(Target->Width), static_cast<GLsizei>(Target->Height));
  FBoundTarget = Target;
}

THResult TGlDevice::Clear(uint32_t Flags, uint32_t Color, float Z, uint32_t Stencil) {
  // While lost, a clear draws nothing and still reports success.
  if (FLost || FNotReset) return hrOk;
  TGlTarget* target = static_cast<TGlSurface*>(FRenderTarget.get())->Target();
  if (!target) return hrInvalidCall;
  // Clearing depth or stencil on a target without a depth buffer fails.
  if ((Flags & (clearZBuffer | clearStencil)) && !target->Depth) return hrInvalidCall;
  if (!MakeCurrent()) return hrOk;
  // A pending alpha fill on the target texture is done first, so it never lands after the clear
  // and overwrites its alpha.
  if (TGlTexture* texture = static_cast<TGlSurface*>(FRenderTarget.get())->Texture()) SettleAlpha(*texture);
  BindTarget(target);
  GLbitfield bits = 0;
  if (Flags & clearTarget) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(((Color >> 16) & 255) / 255.0f, ((Color >> 8) & 255) / 255.0f, (Color & 255) / 255.0f,
                 (Color >> 24) / 255.0f);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (Flags & clearZBuffer) {
    glDepthMask(GL_TRUE);
    // Depth is clamped to 0..1, and the stencil value to its low 8 bits.
    glClearDepth(std::clamp(Z, 0.0f, 1.0f));
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (Flags & clearStencil) {
    glStencilMask(0xFF);
    glClearStencil(static_cast<GLint>(Stencil & 0xFF));
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  if (bits) glClear(bits);
  FDirty |= dirtyRaster;  // the masks go back to the states' values at the next draw
  return hrOk;
}

// One uint32_t per pixel holding the GL_BGRA bytes, rows in memory order from row 0; empty without
// a context.
std::vector<uint32_t> TGlDevice::ReadTarget(const TGlTarget& Target) {
  if (!MakeCurrent()) return {};
  std::vector<uint32_t> out(size_t(Target.Width) * Target.Height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, Target.Fbo);
  // Rows of 4-byte pixels need no padding at an alignment of 4.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, static_cast<GLsizei>(Target.Width), static_cast<GLsizei>(Target.Height), GL_BGRA,
               GL_UNSIGNED_BYTE, out.data());
  FBoundTarget = nullptr;
  return out;
}

// ---- resources

THResult TGlDevice::CreateTexture(uint32_t Width, uint32_t Height, uint32_t Levels, uint32_t Usage, TFormat Format,
                                  TPool Pool, PTexture& Texture) {
  Texture.reset();
  // Sizes are bounded by the caps set in Initialize.
  if (Width == 0 || Height == 0 || Width > FCaps.MaxTextureWidth || Height > FCaps.MaxTextureHeight)
    return hrInvalidCall;
  // Render targets must be in the default pool with 0 or 1 levels; either way they get exactly
  // one.
  if ((Usage & usageRenderTarget) && (Pool != TPool::Default || Levels > 1)) return hrInvalidCall;
  if (Usage & usageRenderTarget) Levels = 1;
  auto t = std::make_shared<TGlTexture>(this, Width, Height, Levels, Usage, Format, Pool);
  if (!t->Create()) {
    LogOnce("Textures of this format and use cannot be made");
    return hrInvalidCall;
  }
  Texture = std::move(t);
  return hrOk;
}

THResult TGlDevice::CreateVertexBuffer(uint32_t Length, uint32_t Usage, uint32_t Fvf, TPool Pool,
                                       PVertexBuffer& Buffer) {
  Buffer.reset();
  // Zero-length buffers are refused; a failed GL allocation reports out of video memory.
  if (Length == 0) return hrInvalidCall;
  auto b = std::make_shared<TGlVertexBuffer>(this, Length, Usage, Fvf, Pool);
  if (!b->Create()) return hrOutOfVideoMemory;
  Buffer = std::move(b);
  return hrOk;
}

THResult TGlDevice::GetBackBuffer(PSurface& Surface) {
  Surface = FBackBufferSurface;
  return hrOk;
}

THResult TGlDevice::GetRenderTarget(uint32_t Index, PSurface& Surface) {
  // Only index 0 exists; any other gives null and hrInvalidCall.
  Surface = Index == 0 ? FRenderTarget : nullptr;
  return Index == 0 ? hrOk : hrInvalidCall;
}

THResult TGlDevice::SetRenderTarget(uint32_t Index, const PSurface& Surface) {
  if (Index != 0 || !Surface) return hrInvalidCall;
  auto* s = static_cast<TGlSurface*>(Surface.get());
  // The surface must be a render target, and a texture's surface must belong to this device.
  if (!s->Target() || (s->Texture() && s->Texture()->Device() != this)) return hrInvalidCall;
  FRenderTarget = Surface;
  FDirty |= dirtyTransforms;  // the pixel size of the target enters the transforms
  return hrOk;
}

THResult TGlDevice::CopySurface(const PSurface& Source, const PSurface& Dest, bool Opaque) {
  if (!Source || !Dest) return hrInvalidCall;
  auto* src = static_cast<TGlSurface*>(Source.get());
  auto* dst = static_cast<TGlSurface*>(Dest.get());
  // Descriptions are taken before the lost check, but while lost nothing is copied and success is
  // reported.
  const TSurfaceDesc sd = src->GetDesc(), dd = dst->GetDesc();
  if (FLost || FNotReset || !MakeCurrent()) return hrOk;
  // Between two render targets the copy is a GPU blit scaled with nearest filtering.
  if (src->Target() && dst->Target()) {
    if (src->Texture()) SettleAlpha(*src->Texture());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src->Target()->Fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst->Target()->Fbo);
    glBlitFramebuffer(0, 0, static_cast<GLint>(sd.Width), static_cast<GLint>(sd.Height), 0, 0,
                      static_cast<GLint>(dd.Width), static_cast<GLint>(dd.Height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    FBoundTarget = nullptr;
    // A source without alpha reads as opaque already; a texture takes the full alpha from its sampler.
    const bool alphaToFill = Opaque && (sd.Format == TFormat::A8R8G8B8 || sd.Format == TFormat::A4R4G4B4);
    // A texture destination defers the alpha fill until SettleAlpha runs on its next use; a plain
    // target is filled at once.
    if (dst->Texture()) dst->Texture()->SetAlphaPending(alphaToFill);
    else if (alphaToFill) FillAlpha(*dst->Target());
    return hrOk;
  }
  // Otherwise the copy goes through memory, and only into managed textures.
  if (!dst->Texture() || dst->Texture()->Pool() != TPool::Managed) return hrInvalidCall;
  const std::vector<uint32_t> pixels = src->ReadPixels();
  if (pixels.empty()) return hrInvalidCall;
  // Opaque sets the alpha byte of every pixel copied.
  const uint32_t alpha = Opaque ? 0xFF000000u : 0;
  std::vector<uint32_t> scaled(size_t(dd.Width) * dd.Height);
  // Nearest-neighbour scaling by integer division: copying 640 wide to 320, dest x 5 reads source
  // x 5 * 640 / 320 = 10.
  for (uint32_t y = 0; y < dd.Height; ++y)
    for (uint32_t x = 0; x < dd.Width; ++x)
      scaled[size_t(y) * dd.Width + x] =
          alpha | pixels[size_t(y * sd.Height / dd.Height) * sd.Width + x * sd.Width / dd.Width];
  dst->Texture()->WriteLevel(dst->Level(), scaled);
  return hrOk;
}

void TGlDevice::FillAlpha(const TGlTarget& Target) {
  // The alpha channel alone, over the whole target.
  glBindFramebuffer(GL_FRAMEBUFFER, Target.Fbo);
  FBoundTarget = nullptr;
  // Only alpha is written; the colour stays.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  FDirty |= dirtyRaster;  // the colour mask goes back to the state's value at the next draw
}

void TGlDevice::SettleAlpha(TGlTexture& Texture) {
  // Does nothing unless a fill is pending on a texture with a target and the context can be made
  // current.
  if (!Texture.AlphaPending() || !Texture.Target() || !MakeCurrent()) return;
  FillAlpha(*Texture.Target());
  Texture.SetAlphaPending(false);
}

void TGlDevice::BindForUpload(GLuint Name) {
  // Leaves the active unit at kUploadUnit.
  glActiveTexture(GL_TEXTURE0 + kUploadUnit);
  glBindTexture(GL_TEXTURE_2D, Name);
}

void TGlDevice::ForgetTextureName(GLuint Name) {
  // Every cached stage binding of a deleted name is cleared, so a texture reusing the name gets
  // bound again.
  for (GLuint& n : FBoundTextures)
    if (n == Name) n = 0;
}

void TGlDevice::ForgetBufferName(GLuint Name) {
  // A deleted bound buffer makes the vertex input be set again at the next draw.
  if (FBoundBuffer == Name) {
    FBoundBuffer = 0;
    FDirty |= dirtyVertexInput;
  }
}

void TGlDevice::ForgetFramebuffer(GLuint Fbo) {
  // Fbo 0 always clears the cache; another clears it only when it is the one bound.
  if (Fbo == 0 || (FBoundTarget && FBoundTarget->Fbo == Fbo)) FBoundTarget = nullptr;
}

void TGlDevice::SetGammaRamp(const TGammaRamp& Ramp) {
  FGammaRamp = Ramp;
  // The ramp is always stored, but only applied in full screen with a live window.
  if (FParams.Windowed || !Window()) return;
  if (SDL_SetWindowGammaRamp(FWindow, Ramp.Red.data(), Ramp.Green.data(), Ramp.Blue.data()) != 0)
    LogOnce("The display takes no gamma ramp");
}

}  // namespace zelvo::gpu
