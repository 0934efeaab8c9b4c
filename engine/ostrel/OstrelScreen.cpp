/*
 * Owns the graphics device for a form's window. The constructor creates the device factory,
 * Initialize builds the device through CreateDevice, and Finalize or the destructor release it.
 * Each frame runs BeginScene, drawing, then EndScene, and BeginScene is where a lost device is
 * detected and rebuilt through Reset. Creation and every reset end with the same sequence: states
 * (defaults on creation, the saved ones on reset), a new 2D vertex buffer, then InitComponents for
 * the owner's device clients and input components. ReleaseComponents always comes before the
 * resources go, and ShowError with Kind 1 ends the process.
 */
#include "engine/ostrel/OstrelScreen.h"

#include <clocale>

#include "engine/core/Zelvo3DLog.h"
#include "engine/ostrel/OstrelInput.h"
#include "engine/ostrel/OstrelPrimitives.h"
#include "platform/os/Dialogs.h"
#include "platform/os/Forms.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

using namespace gpu;

namespace {

constexpr uint32_t kVertexBuffer2DSize = 917504;  // 32768 screen vertices
constexpr uint32_t kScreenFvf = 0x144;
constexpr uint32_t kScreenStride = 28;

// Full-screen sizes a device is made with; any other gives 800 x 600.
bool FullScreenSizeAccepted(int w, int h) {
  const int sizes[][2] = {{800, 600}, {640, 400}, {640, 480}, {1024, 768}, {320, 200}, {320, 240}, {1280, 1024}};
  for (const auto& s : sizes)
    if (s[0] == w && s[1] == h) return true;
  return false;
}

// Unknown codes, including the 1 that Initialize passes on, give the generic message.
const char* ErrorText(int64_t Code) {
  switch (Code) {
    case 0x82000001:
      return "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly "
             "installed on your\nsystem.  Also make sure that this program\nwas compiled with header files that "
             "match\nthe installed DirectX DLLs.";
    case 0x08200003: return "Could not find any compatible Direct3D\ndevices.";
    case 0x08200004:
      return "This application cannot run in a desktop\nwindow with the current display settings.\nPlease change "
             "your desktop settings to a\n16- or 32-bit display mode and re-run this\napplication.";
    case 0x82000005: return "No hardware-accelerated Direct3D devices\nwere found.";
    case 0x82000006:
      return "This application requires functionality that is\nnot available on your Direct3D hardware\naccelerator.";
    case 0x82000007: return "Your Direct3D hardware accelerator cannot\nrender into a window.";
    case 0x82000008:
      return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
             "settings.";
    case 0x82000009:
      return "This application requires functionality that is\nnot available on your Direct3D hardware\naccelerator "
             "with the current desktop display\nsettings.";
    case 0x8200000C: return "Could not reset the Direct3D device.";
    case 0x8200000A:
      return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).";
    // These two labels match the codes as negative 32-bit values widened to 64 bits; the other
    // labels match positive values.
    case static_cast<int32_t>(0x8007000E): return "Not enough memory.";
    case static_cast<int32_t>(0x8876017C): return "Not enough video memory.";
    default: return "Generic application error.";
  }
}

}  // namespace

uint32_t ColorToARGB(TColor Color) {
  // For example, 0xFFFFFFFF is returned unchanged, which is how the constructor gets opaque white.
  if (Color > 0xFFFFFF) return Color;
  // Swaps the red and blue bytes and sets alpha: 0x00336699 becomes 0xFF996633.
  return 0xFF000000u | ((Color & 0xFF) << 16) | (Color & 0xFF00) | ((Color >> 16) & 0xFF);
}

uint32_t ColorToARGBWithAlpha(TColor Color, uint8_t Alpha) {
  // For example, red 0x0000FF with alpha 0x80 gives 0x80FF0000; a value with the top bit set gives
  // 0x80000000.
  const TColor rgb = (Color & 0x80000000u) ? 0 : Color;
  return (uint32_t(Alpha) << 24) | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// ---- life

TOstrelScreen::TOstrelScreen(TComponent* AOwner) : TComponent((std::setlocale(LC_NUMERIC, "C"), AOwner)) {
  // Lets Notification hand this screen to primitives and device clients as they are inserted.
  RequestNotifications();
  Color = ColorToARGB(0xFFFFFFFF);
  // Splits the opaque white into the four channel properties, each 255.
  FAlpha = static_cast<uint8_t>(Color >> 24);
  FRed = static_cast<uint8_t>(Color >> 16);
  FGreen = static_cast<uint8_t>(Color >> 8);
  FBlue = static_cast<uint8_t>(Color);
  OwnerComponent = AOwner;
  auto* form = dynamic_cast<TForm*>(AOwner);
  if (!form) throw Exception("Invalid class typecast");
  // A window set beforehand is kept; otherwise the owning form's window is used.
  if (TargetWindow == 0) TargetWindow = form->WindowID();
  PreviousWindow = TargetWindow;
  Direct3D = CreateGpu();
  // A fatal box ends the process here, before SetLog would use the missing factory.
  if (!Direct3D) ShowError(1, ErrNoDirect3D);
  Direct3D->SetLog([](const std::string& Text) { WriteLog(Text); });
  // This is an identity ramp over 16-bit entries: entry i is i*256, so 255 maps to 65280.
  for (int i = 0; i < 256; ++i)
    GammaRamp.Red[i] = GammaRamp.Green[i] = GammaRamp.Blue[i] = static_cast<uint16_t>(i * 256);
  if (OnCreate) OnCreate(this);
}

TOstrelScreen::~TOstrelScreen() {
  // The cursor is shown first so the user has it back even if a later step fails.
  ShowCursor(true);
  Finalize();
  if (OnDestroy) OnDestroy(this);
  // Puts the window back only when Initialize managed to read its rectangle.
  if (SavedWindowRectRead) SetWindowRect(TargetWindow, SavedWindowRect);
}

void TOstrelScreen::SetWindow(TWindowHandle Window) {
  // Setting a window while none is held leaves PreviousWindow unchanged.
  if (TargetWindow != 0) PreviousWindow = TargetWindow;
  TargetWindow = Window;
}

void TOstrelScreen::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Removals are ignored; each inserted component keeps its own pointer to the screen.
  if (Operation != TOperation::opInsert) return;
  if (auto* primitives = dynamic_cast<TOstrelPrimitives*>(AComponent)) primitives->SetOstrelScreen(this);
  if (auto* client = dynamic_cast<TOstrelDeviceClient*>(AComponent)) client->SetOstrelScreen(this);
}

// ---- the device

TFormat TOstrelScreen::DesktopFormat() const {
  TDisplayMode mode;
  // This reads adapter 0's mode; with no factory or a failed read, X8R8G8B8 is assumed.
  if (Direct3D && !Failed(Direct3D->GetAdapterDisplayMode(0, mode))) return mode.Format;
  return TFormat::X8R8G8B8;
}

void TOstrelScreen::Initialize() {
  if (!Direct3D) ShowError(1, ErrNoDirect3D);
  // The rectangle is read before the device can resize the window, so the destructor and
  // ToggleFullScreen can restore it.
  SavedWindowRectRead = GetWindowRect(TargetWindow, SavedWindowRect);
  if (CreateDevice() == 1) {
    Direct3D.reset();
    // Code 1 has no message of its own, so the fatal box shows the generic text.
    ShowError(1, 1);
  }
  ShowCursor(FShowMouseCursor);
  Ready = true;
}

int TOstrelScreen::CreateDevice() {
  FDevice.reset();
  const bool sizeAccepted = FullScreenSizeAccepted(FWidth, FHeight);
  PresentParams = TPresentParameters{};
  // An unlisted full-screen size beeps and falls back to 800 x 600, while FWidth and FHeight keep
  // their values.
  if (FFullScreen && !sizeAccepted) {
    Beep();
    PresentParams.BackBufferWidth = 800;
    PresentParams.BackBufferHeight = 600;
  } else {
    PresentParams.BackBufferWidth = static_cast<uint32_t>(FWidth);
    PresentParams.BackBufferHeight = static_cast<uint32_t>(FHeight);
  }
  if (FFullScreen) {
    PresentParams.BackBufferFormat = Fbpp == 16 ? TFormat::R5G6B5 : TFormat::A8R8G8B8;
    // Full screen needs at least one back buffer; the property itself is raised to 1.
    if (FBBCount < 1) FBBCount = 1;
    PresentParams.BackBufferCount = static_cast<uint32_t>(FBBCount);
    PresentParams.PresentationInterval = FVSYNC ? presentOne : presentImmediate;
  } else {
    PresentParams.BackBufferFormat = DesktopFormat();
    PresentParams.BackBufferCount = 0;
    PresentParams.PresentationInterval = presentDefault;
  }
  PresentParams.SwapEffect = TSwapEffect::Discard;
  PresentParams.DeviceWindow = WindowOfHandle(TargetWindow);
  PresentParams.Windowed = !FFullScreen;
  PresentParams.EnableAutoDepthStencil = FZBuffer;
  PresentParams.AutoDepthStencilFormat = TFormat::D16;
  PresentParams.Flags = FBackBufferAccess ? uint32_t(presentLockableBackBuffer) : 0u;
  const TDeviceType type = FRenderMode == TRenderMode::rmReference ? TDeviceType::Ref : TDeviceType::Hal;
  THResult r = Direct3D->CreateDevice(0, type, PresentParams.DeviceWindow, createSoftwareVertexProcessing,
                                      PresentParams, FDevice);
  // After a hardware failure, RenderMode becomes software and creation is tried a second time; a
  // second failure is fatal.
  if (Failed(r) && FRenderMode == TRenderMode::rmHardware) {
    FRenderMode = TRenderMode::rmSoftware;
    r = Direct3D->CreateDevice(0, type, PresentParams.DeviceWindow, createSoftwareVertexProcessing, PresentParams,
                               FDevice);
  }
  if (Failed(r)) {
    Direct3D.reset();
    ShowError(1, ErrNoCompatibleDevice);
  }
  if (Failed(FDevice->GetDeviceCaps(Caps))) {
    // The factory goes here and again in Initialize: releases are resets, so the second does nothing.
    FDevice.reset();
    Direct3D.reset();
    return 1;
  }
  // Set before the states and the components' InitDevice, so both see a usable screen.
  Ready = Initialised = true;
  SetDefaultStates();
  CreateVertexBuffer2D();
  FDevice->SetFvf(kScreenFvf);
  // Binds the new buffer as stream 0 with 28-byte vertices, matching the format set just before.
  FDevice->SetStreamSource(0, VertexBuffer2D, 0, kScreenStride);
  InitComponents();
  if (OnInit) OnInit(this);
  return 0;
}

void TOstrelScreen::CreateVertexBuffer2D() {
  // The default pool gives a dynamic write-only buffer; the managed pool gives a plain write-only
  // one.
  const bool dynamic = FPool == TPoolType::plDefault;
  FDevice->CreateVertexBuffer(kVertexBuffer2DSize, dynamic ? usageWriteOnly | usageDynamic : usageWriteOnly,
                              kScreenFvf, dynamic ? TPool::Default : TPool::Managed, VertexBuffer2D);
}

void TOstrelScreen::Finalize() {
  // The flags are cleared even without a device; in that case nothing is released and the factory
  // stays.
  Initialised = Ready = false;
  if (!FDevice) return;
  // Components and OnUnInit run while the device and vertex buffer still exist; the factory goes
  // last.
  ReleaseComponents();
  if (OnUnInit) OnUnInit(this);
  VertexBuffer2D.reset();
  FDevice.reset();
  Direct3D.reset();
}

int32_t TOstrelScreen::Reset() {
  // Returns 1 with no device, and nothing else changes.
  if (!FDevice) return 1;
  // States are read before the reset so they can be written back afterwards.
  SaveStates();
  ReleaseComponents();
  VertexBuffer2D.reset();
  if (OnUnInit) OnUnInit(this);
  FDevice->SetTexture(0, nullptr);
  PresentParams.Windowed = !FFullScreen;
  PresentParams.Flags = FBackBufferAccess ? uint32_t(presentLockableBackBuffer) : 0u;
  // Unlike CreateDevice, the size goes in as set, without the full-screen list.
  PresentParams.BackBufferWidth = static_cast<uint32_t>(FWidth);
  PresentParams.BackBufferHeight = static_cast<uint32_t>(FHeight);
  PresentParams.FullScreenRefreshRateInHz = 0;
  PresentParams.PresentationInterval = FVSYNC ? presentOne : presentImmediate;
  if (FFullScreen) {
    PresentParams.BackBufferFormat = Fbpp == 16 ? TFormat::R5G6B5 : TFormat::A8R8G8B8;
    if (FBBCount < 1) FBBCount = 1;
    PresentParams.BackBufferCount = static_cast<uint32_t>(FBBCount);
  } else {
    PresentParams.BackBufferFormat = DesktopFormat();
  }
  const THResult r = FDevice->Reset(PresentParams);
  // On failure the vertex buffer stays released and the components stay told, with the device's
  // code returned.
  if (Failed(r)) return r;
  ShowCursor(FShowMouseCursor);
  // The buffer is recreated before the components' InitDevice and OnInit so they find it.
  CreateVertexBuffer2D();
  RestoreStates();
  InitComponents();
  if (OnInit) OnInit(this);
  return 0;
}

int TOstrelScreen::ToggleFullScreen() {
  // Keeping Initialised false stops BeginScene from starting a scene during the switch.
  Initialised = false;
  FFullScreen = !FFullScreen;
  // The reset's release of the render targets (through OnUnInit) is answered by their restore
  // once it succeeded, as after the lost-device reset.
  if (Reset() == 0 && EngineRestoreRenderTargets) EngineRestoreRenderTargets();
  // Returning to a window puts back the rectangle read in Initialize.
  if (!FFullScreen && SavedWindowRectRead) SetWindowRect(TargetWindow, SavedWindowRect);
  // The two handles swap; when both hold the same window, as after the constructor, the target is
  // unchanged.
  SetWindow(PreviousWindow);
  // The screen is marked ready whatever the reset returned.
  Ready = Initialised = true;
  return 0;
}

// ---- frames

void TOstrelScreen::BeginScene() {
  if (!FDevice) return;
  const THResult r = FDevice->TestCooperativeLevel();
  // A lost device skips the frame until it can be reset.
  if (r == hrDeviceLost) return;
  if (r == hrDeviceNotReset) {
    // The render targets are released before Reset and restored only after it returns 0; either
    // way, this frame draws nothing.
    if (EngineReleaseRenderTargets) EngineReleaseRenderTargets();
    if (!FFullScreen) PresentParams.BackBufferFormat = DesktopFormat();
    if (Reset() == 0 && EngineRestoreRenderTargets) EngineRestoreRenderTargets();
    return;
  }
  if (Failed(r)) return;
  // InScene is set only here, so EndScene presents only after a scene has begun.
  if (Ready && Initialised) {
    FDevice->BeginScene();
    InScene = true;
  }
}

void TOstrelScreen::EndScene() {
  if (!InScene) return;
  InScene = false;
  FDevice->EndScene();
  FDevice->Present();
}

void TOstrelScreen::Clear(uint8_t R, uint8_t G, uint8_t B, uint8_t A) {
  if (!FDevice) return;
  // Packs the channels as 0xAARRGGBB; the depth is cleared to 1.0 and the stencil to 0.
  const uint32_t color = (uint32_t(A) << 24) | (uint32_t(R) << 16) | (uint32_t(G) << 8) | B;
  FDevice->Clear(FZBuffer ? clearTarget | clearZBuffer : clearTarget, color, 1.0f, 0);
}

// ---- states

namespace {

// The kept states in the order they are read and written back.
struct TKeptState {
  enum { Render, Stage, Sampler } Kind;
  uint32_t State;
};
// Index i here is slot i of SavedStates, and SetDefaultStates sets the same 17 states in the same
// order.
constexpr TKeptState kKeptStates[17] = {
    {TKeptState::Render, uint32_t(TRenderState::Lighting)},       {TKeptState::Render, uint32_t(TRenderState::LastPixel)},
    {TKeptState::Render, uint32_t(TRenderState::CullMode)},       {TKeptState::Render, uint32_t(TRenderState::ZEnable)},
    {TKeptState::Render, uint32_t(TRenderState::AlphaBlendEnable)}, {TKeptState::Render, uint32_t(TRenderState::SrcBlend)},
    {TKeptState::Render, uint32_t(TRenderState::DestBlend)},      {TKeptState::Render, uint32_t(TRenderState::DitherEnable)},
    {TKeptState::Stage, uint32_t(TStageState::ColorOp)},          {TKeptState::Stage, uint32_t(TStageState::ColorArg1)},
    {TKeptState::Stage, uint32_t(TStageState::ColorArg2)},        {TKeptState::Stage, uint32_t(TStageState::AlphaOp)},
    {TKeptState::Stage, uint32_t(TStageState::AlphaArg1)},        {TKeptState::Stage, uint32_t(TStageState::AlphaArg2)},
    {TKeptState::Sampler, uint32_t(TSamplerState::MagFilter)},    {TKeptState::Sampler, uint32_t(TSamplerState::MinFilter)},
    {TKeptState::Render, uint32_t(TRenderState::FillMode)},
};

}  // namespace

void TOstrelScreen::SaveStates() {
  if (!FDevice) return;
  for (size_t i = 0; i < 17; ++i) {
    const TKeptState& k = kKeptStates[i];
    switch (k.Kind) {
      case TKeptState::Render: SavedStates[i] = FDevice->GetRenderState(TRenderState(k.State)); break;
      // Stage and sampler states are read from stage 0 only.
      case TKeptState::Stage: SavedStates[i] = FDevice->GetTextureStageState(0, TStageState(k.State)); break;
      case TKeptState::Sampler: SavedStates[i] = FDevice->GetSamplerState(0, TSamplerState(k.State)); break;
    }
  }
}

void TOstrelScreen::RestoreStates() {
  if (!FDevice) return;
  for (size_t i = 0; i < 17; ++i) {
    const TKeptState& k = kKeptStates[i];
    switch (k.Kind) {
      case TKeptState::Render: FDevice->SetRenderState(TRenderState(k.State), SavedStates[i]); break;
      case TKeptState::Stage: FDevice->SetTextureStageState(0, TStageState(k.State), SavedStates[i]); break;
      case TKeptState::Sampler: FDevice->SetSamplerState(0, TSamplerState(k.State), SavedStates[i]); break;
    }
  }
}

void TOstrelScreen::SetDefaultStates() {
  TDevice& d = *FDevice;
  d.SetRenderState(TRenderState::Lighting, 0);
  d.SetRenderState(TRenderState::LastPixel, 1);
  d.SetRenderState(TRenderState::CullMode, cullNone);
  d.SetRenderState(TRenderState::ZEnable, zbTrue);
  d.SetRenderState(TRenderState::AlphaBlendEnable, 1);
  d.SetRenderState(TRenderState::SrcBlend, blendSrcAlpha);
  d.SetRenderState(TRenderState::DestBlend, blendInvSrcAlpha);
  d.SetRenderState(TRenderState::DitherEnable, 0);
  d.SetTextureStageState(0, TStageState::ColorOp, topModulate);
  d.SetTextureStageState(0, TStageState::ColorArg1, taTexture);
  d.SetTextureStageState(0, TStageState::ColorArg2, taDiffuse);
  d.SetTextureStageState(0, TStageState::AlphaOp, topModulate);
  d.SetTextureStageState(0, TStageState::AlphaArg1, taTexture);
  d.SetTextureStageState(0, TStageState::AlphaArg2, taDiffuse);
  d.SetSamplerState(0, TSamplerState::MagFilter, texfNone);
  d.SetSamplerState(0, TSamplerState::MinFilter, texfNone);
  d.SetRenderState(TRenderState::FillMode, fillSolid);
}

// ---- the owner's other components

void TOstrelScreen::InitComponents() {
  if (FDevice) {
    // Unbinds any texture and loads the constructor's ramp before any component sees the device.
    FDevice->SetTexture(0, nullptr);
    FDevice->SetGammaRamp(GammaRamp);
  }
  if (!OwnerComponent) return;
  for (int i = 0; i < OwnerComponent->ComponentCount(); ++i) {
    TComponent* c = OwnerComponent->Components(i);
    // A component that is both a device client and an input is told both things, in that order.
    if (auto* client = dynamic_cast<TOstrelDeviceClient*>(c)) client->InitDevice();
    if (auto* input = dynamic_cast<TOstrelInput*>(c)) input->Initialize();
  }
}

void TOstrelScreen::ReleaseComponents() {
  if (FDevice) FDevice->SetTexture(0, nullptr);
  if (!OwnerComponent) return;
  for (int i = 0; i < OwnerComponent->ComponentCount(); ++i)
    if (auto* client = dynamic_cast<TOstrelDeviceClient*>(OwnerComponent->Components(i))) client->ReleaseDevice();
}

// ---- fatal messages

int64_t TOstrelScreen::ShowError(int Kind, int64_t Code) {
  ShowCursor(true);
  // Kind 1 never returns; any other kind shows an OK/Cancel box and returns Code, ignoring the
  // button pressed.
  if (Kind == 1) FatalErrorExit(ErrorText(Code));
  MessageBox(ErrorText(Code), "Error", TMsgButtons::mbOKCancel);
  return Code;
}

}  // namespace zelvo
