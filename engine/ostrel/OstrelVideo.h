#pragma once
// The video component: a video file played into a texture, a texture of the current frame
// whenever it is asked for one and a new frame is due.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/ostrel/OstrelRenderer.h"
#include "engine/ostrel/OstrelScreen.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/Classes.h"
#include "platform/os/Graphics.h"
#include "platform/video/Video.h"

namespace zelvo {

class TOstrelVideo : public TComponent, public TOstrelDeviceClient {
public:
  explicit TOstrelVideo(TComponent* AOwner);
  ~TOstrelVideo() override;

  // Opens the video file (a data path); raises Exception when it is no video that can be played.
  // What FFmpeg says about the file from then on is logged, each kind of message once.
  void Open(const std::string& FileName);
  // When opened: the video runs.
  void Play();
  // When opened: the video stands.
  void Stop();
  // Brings the video to the frame due; at its end it starts again or stops. Texture becomes a
  // texture of the new frame when there is one (or when there is no texture yet, or the colour
  // key changed); the texture it replaces is filled with the frame after.
  void UpdateFrame();
  // Gives the quad the screen and lets it take the device.
  void InitDevice() override;
  // Tells the quad that the device's resources go.
  void ReleaseDevice() override;

  // Published properties.
  TOstrelScreen* OstrelScreen() const { return FOstrelScreen; }
  void SetOstrelScreen(TOstrelScreen* Value) override { FOstrelScreen = Value; }
  bool Looped() const { return FLooped; }
  void SetLooped(bool Value) { FLooped = Value; }
  // Stored; the video's sound is not played (as when no sound support exists).
  bool PlayAudio() const { return FPlayAudio; }
  void SetPlayAudio(bool Value) { FPlayAudio = Value; }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value) { FTransparent = Value; }
  TColor TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(TColor Value) { FTransparentColor = Value; }
  const std::string& Filename() const { return FFilename; }
  void SetFilename(const std::string& Value) { FFilename = Value; }
  // Placement and colour of a screen quad: stored only.
  float ScaleX() const { return FScaleX; }
  void SetScaleX(float Value) { FScaleX = Value; }
  float ScaleY() const { return FScaleY; }
  void SetScaleY(float Value) { FScaleY = Value; }
  int CenterX() const { return FCenterX; }
  void SetCenterX(int Value) { FCenterX = Value; }
  int CenterY() const { return FCenterY; }
  void SetCenterY(int Value) { FCenterY = Value; }
  int X() const { return FX; }
  void SetX(int Value) { FX = Value; }
  int Y() const { return FY; }
  void SetY(int Value) { FY = Value; }
  int Width() const { return FWidth; }
  void SetWidth(int Value) { FWidth = Value; }
  int Height() const { return FHeight; }
  void SetHeight(int Value) { FHeight = Value; }
  float Rotation() const { return FRotation; }
  void SetRotation(float Value) { FRotation = Value; }
  int Red() const { return FRed; }
  void SetRed(int Value) { FRed = Value; }
  int Green() const { return FGreen; }
  void SetGreen(int Value) { FGreen = Value; }
  int Blue() const { return FBlue; }
  void SetBlue(int Value) { FBlue = Value; }
  int Alpha() const { return FAlpha; }
  void SetAlpha(int Value) { FAlpha = Value; }

  // Unpublished state. Stream stands for the streaming objects and the surface they fill.
  std::unique_ptr<video::TVideoStream> Stream;
  gpu::PTexture Texture;  // the last frame, managed pool; what the engine binds
  int VideoWidth = 0, VideoHeight = 0;
  bool Opened = false;
  bool Playing = false;
  std::unique_ptr<TOstrelRenderer> Renderer;

  // Expires when the component is freed, by whichever of its two owners frees it.
  std::weak_ptr<void> AliveToken() const { return FAlive; }

protected:
  // Takes a screen that joins the owner when it has none; forgets its screen when that one goes.
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  // The current frame as a managed texture with a full mip chain, FSpare refilled when it fits;
  // Key (opaque 0xAARRGGBB, 0 for none) becomes transparent black. Nullptr when it cannot be made.
  gpu::PTexture FrameTexture(uint32_t Key);

  // The texture that Texture replaced. The bind that asks for the next frame binds Texture in its
  // place, so whatever is drawn with this one is drawn before it is filled again.
  gpu::PTexture FSpare;
  gpu::TDevice* FTextureDevice = nullptr;  // where Texture and FSpare were made
  uint32_t FTextureKey = 0;

  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  TOstrelScreen* FOstrelScreen = nullptr;
  bool FLooped = false, FPlayAudio = false, FTransparent = false;
  TColor FTransparentColor = 0;
  std::string FFilename;
  float FScaleX = 1, FScaleY = 1, FRotation = 0;
  int FCenterX = 0, FCenterY = 0, FX = 0, FY = 0, FWidth = 0, FHeight = 0;
  int FRed = 255, FGreen = 255, FBlue = 255, FAlpha = 255;
};

}  // namespace zelvo
