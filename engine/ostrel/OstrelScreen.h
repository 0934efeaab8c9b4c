#pragma once
// The engine's graphics device component: the device on the engine window, in a window or full
// screen; the states every drawing part starts from; the frame's scene, clear and present; lost
// device recovery; the fatal device messages. Also the colour routines of the device wrappers.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gpu/Gpu.h"
#include "platform/os/Classes.h"
#include "platform/os/Desktop.h"
#include "platform/os/Graphics.h"

namespace zelvo {

class TOstrelScreen;

enum class TPoolType { plManaged, plDefault };
enum class TRenderMode { rmHardware, rmReference, rmSoftware };

// What the screen asks of a video component among its owner's components: it gets the screen when
// it joins, is told after every device creation and reset, and before the device's resources go.
class TOstrelDeviceClient {
public:
  virtual ~TOstrelDeviceClient() = default;
  // The screen whose device the component uses.
  virtual void SetOstrelScreen(TOstrelScreen* Screen) = 0;
  // The device exists (again).
  virtual void InitDevice() = 0;
  // The device's resources are about to go.
  virtual void ReleaseDevice() = 0;
};

// The codes the fatal and error boxes know.
constexpr int64_t ErrNoDirect3D = 0x82000001;
constexpr int64_t ErrNoCompatibleDevice = 0x08200003;

class TOstrelScreen : public TComponent {
public:
  // Sets "." as the decimal separator of the process, takes the owner's window (the owner must be
  // a form; anything else raises the invalid-cast error) and creates the device factory, or ends
  // the process with the fatal box when there is none.
  explicit TOstrelScreen(TComponent* AOwner);
  // Shows the cursor, releases everything and puts the window back where Initialize found it.
  ~TOstrelScreen() override;

  // The window the device renders to; the former one is kept as PreviousWindow.
  void SetWindow(TWindowHandle Window);
  // Creates the device, or ends the process with the fatal boxes.
  void Initialize();
  // 0 when the device was created, 1 when its capabilities could not be read (fatal otherwise).
  int CreateDevice();
  // Releases the device and the device factory.
  void Finalize();
  // Resets the device with the current properties: 0, 1 without a device, or the device's failure.
  int32_t Reset();
  // Switches between full screen and a window through a reset; always 0.
  int ToggleFullScreen();
  // The device is usable and ready for frames.
  bool IsReady() const { return Initialised && Ready; }
  // Begins the frame's scene, recovering a lost device first; InScene tells whether it began.
  void BeginScene();
  // Ends the scene and presents, when one was begun.
  void EndScene();
  // Clears the target to the colour, and the depth buffer with it when there is one.
  void Clear(uint8_t R, uint8_t G, uint8_t B, uint8_t A);
  // Reads the kept states from the device.
  void SaveStates();
  // Writes the kept states back.
  void RestoreStates();
  // The states every drawing part starts from.
  void SetDefaultStates();
  // After device creation and reset: the gamma ramp, then every video and input component of the
  // owner, in the owner's order.
  void InitComponents();
  // Before the device's resources go: every video component of the owner.
  void ReleaseComponents();
  // The error box for Code; Kind 1 adds "This application will now exit." and ends the process
  // with exit code 1. Returns Code otherwise.
  int64_t ShowError(int Kind, int64_t Code);

  // Published properties.
  TPoolType Pool() const { return FPool; }
  void SetPool(TPoolType Value) { FPool = Value; }
  float ScaleX() const { return FScaleX; }
  void SetScaleX(float Value) { FScaleX = Value; }
  float ScaleY() const { return FScaleY; }
  void SetScaleY(float Value) { FScaleY = Value; }
  int CenterX() const { return FCenterX; }
  void SetCenterX(int Value) { FCenterX = Value; }
  int CenterY() const { return FCenterY; }
  void SetCenterY(int Value) { FCenterY = Value; }
  int OffsetX() const { return FOffsetX; }
  void SetOffsetX(int Value) { FOffsetX = Value; }
  int OffsetY() const { return FOffsetY; }
  void SetOffsetY(int Value) { FOffsetY = Value; }
  float Rotation() const { return FRotation; }
  void SetRotation(float Value) { FRotation = Value; }
  uint8_t Red() const { return FRed; }
  void SetRed(uint8_t Value) { FRed = Value; }
  uint8_t Green() const { return FGreen; }
  void SetGreen(uint8_t Value) { FGreen = Value; }
  uint8_t Blue() const { return FBlue; }
  void SetBlue(uint8_t Value) { FBlue = Value; }
  uint8_t Alpha() const { return FAlpha; }
  void SetAlpha(uint8_t Value) { FAlpha = Value; }
  bool ShowMouseCursor() const { return FShowMouseCursor; }
  void SetShowMouseCursor(bool Value) { FShowMouseCursor = Value; }
  TRenderMode RenderMode() const { return FRenderMode; }
  void SetRenderMode(TRenderMode Value) { FRenderMode = Value; }
  int Width() const { return FWidth; }
  void SetWidth(int Value) { FWidth = Value; }
  int Height() const { return FHeight; }
  void SetHeight(int Value) { FHeight = Value; }
  int bpp() const { return Fbpp; }
  // Keeps 32 and turns every other value into 16.
  void SetBpp(int Value) { Fbpp = Value == 32 ? 32 : 16; }
  bool ZBuffer() const { return FZBuffer; }
  void SetZBuffer(bool Value) { FZBuffer = Value; }
  bool FullScreen() const { return FFullScreen; }
  void SetFullScreen(bool Value) { FFullScreen = Value; }
  bool VSYNC() const { return FVSYNC; }
  void SetVSYNC(bool Value) { FVSYNC = Value; }
  bool BackBufferAccess() const { return FBackBufferAccess; }
  void SetBackBufferAccess(bool Value) { FBackBufferAccess = Value; }
  int BBCount() const { return FBBCount; }
  void SetBBCount(int Value) { FBBCount = Value; }
  // The device every drawing part uses; nullptr without one.
  gpu::TDevice* Device() const { return FDevice.get(); }

  std::function<void(TObject* Sender)> OnCreate, OnDestroy, OnInit, OnUnInit;

  // The engine object's texture manager as the lost-device path reaches it: its release and
  // restore of the render targets around a reset (filled in by the engine object).
  std::function<void()> EngineReleaseRenderTargets, EngineRestoreRenderTargets;

  // Unpublished state.
  TWindowHandle TargetWindow = 0;
  TWindowHandle PreviousWindow = 0;
  TComponent* OwnerComponent = nullptr;
  std::unique_ptr<gpu::TGpu> Direct3D;
  gpu::TPresentParameters PresentParams;
  gpu::TCaps Caps;
  gpu::PVertexBuffer VertexBuffer2D;
  gpu::TGammaRamp GammaRamp;
  uint32_t Color = 0;
  std::array<uint32_t, 17> SavedStates{};
  TWindowRect SavedWindowRect;
  bool Initialised = false;
  bool Ready = false;
  bool InScene = false;

protected:
  // An inserted primitives or video component is given this screen.
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  bool SavedWindowRectRead = false;
  gpu::TFormat DesktopFormat() const;
  void CreateVertexBuffer2D();

  TPoolType FPool = TPoolType::plManaged;
  float FScaleX = 1, FScaleY = 1;
  int FCenterX = 0, FCenterY = 0, FOffsetX = 0, FOffsetY = 0;
  float FRotation = 0;
  uint8_t FRed = 255, FGreen = 255, FBlue = 255, FAlpha = 255;
  bool FShowMouseCursor = true;
  TRenderMode FRenderMode = TRenderMode::rmHardware;
  int FWidth = 800, FHeight = 600, Fbpp = 16;
  bool FZBuffer = true, FFullScreen = false, FVSYNC = false, FBackBufferAccess = false;
  int FBBCount = 0;
  std::unique_ptr<gpu::TDevice> FDevice;
};

// A plain colour (up to $FFFFFF, 0x00BBGGRR) as opaque 0xAARRGGBB; larger values are returned as
// they are.
uint32_t ColorToARGB(TColor Color);
// The colour after system-colour resolution as 0xAARRGGBB with the given alpha. This desktop has no
// system colours: one (top bit set) resolves to black.
uint32_t ColorToARGBWithAlpha(TColor Color, uint8_t Alpha);

}  // namespace zelvo
