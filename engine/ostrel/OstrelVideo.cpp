/*
 * Plays a video file into a GPU texture for a screen. Open builds the stream and records its size,
 * and Play and Stop set whether it runs. UpdateFrame advances the stream, loops or stops at its
 * end, and remakes Texture only when a new frame came, no texture exists or the colour key
 * changed. The replaced texture becomes FSpare and is refilled on the next frame when device,
 * format and size still fit. The screen arrives through component notifications and is handed to
 * the renderer in InitDevice.
 */
#include "engine/ostrel/OstrelVideo.h"

#include "engine/core/Zelvo3DLog.h"
#include "platform/os/Dialogs.h"
#include "platform/os/Files.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

TOstrelVideo::TOstrelVideo(TComponent* AOwner) : TComponent(AOwner), Renderer(std::make_unique<TOstrelRenderer>()) {
  // Without this, Notification would not see screens join or leave the owner.
  RequestNotifications();
}

TOstrelVideo::~TOstrelVideo() = default;

void TOstrelVideo::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  auto* Screen = dynamic_cast<TOstrelScreen*>(AComponent);
  if (!Screen) return;
  // Only the first screen is taken; later ones are ignored while one is held.
  if (Operation == TOperation::opInsert && !FOstrelScreen) FOstrelScreen = Screen;
  if (Operation == TOperation::opRemove && FOstrelScreen == Screen) FOstrelScreen = nullptr;
}

void TOstrelVideo::Open(const std::string& FileName) {
  try {
    Stream = video::OpenVideoFile(ResolvePath(FileName), [FileName](video::TLogLevel Level, const std::string& Line) {
      const std::string Text = "Video file " + FileName + ": " + Line;
      if (Level == video::TLogLevel::Error) LogError(Text);
      else if (Level == video::TLogLevel::Warning) WriteLog(Text);
      else if (Zelvo3DLogForm) Zelvo3DLogForm->Debug(Text);
    });
  } catch (const video::Error& E) {
    // The stream error becomes the component's Exception, and Opened keeps its earlier value.
    throw Exception(E.what());
  }
  VideoWidth = Stream->Width();
  VideoHeight = Stream->Height();
  Playing = false;
  Opened = true;
}

void TOstrelVideo::Play() {
  if (!Opened) return;
  Stream->SetRunning(true);
  Playing = true;
}

void TOstrelVideo::Stop() {
  if (!Opened) return;
  Stream->SetRunning(false);
  Playing = false;
}

void TOstrelVideo::UpdateFrame() {
  if (!Opened) return;
  const video::TUpdateResult Result = Stream->Update();
  if (Result == video::TUpdateResult::EndOfStream) {
    if (FLooped) Stream->SeekToStart();
    else Stop();
  }
  // Forced opaque, so a key is never 0 and 0 can mean no key.
  const uint32_t Key = FTransparent ? ColorToARGBWithAlpha(FTransparentColor, 0) | 0xFF000000u : 0;
  // The texture of a frame already made shows it as a new one would.
  if (Texture && Result != video::TUpdateResult::NewFrame && Key == FTextureKey) return;
  gpu::PTexture Made = FrameTexture(Key);
  if (Made) {
    // The old texture becomes the spare that the next frame may refill.
    FSpare = std::move(Texture);
    Texture = std::move(Made);
    FTextureKey = Key;
    return;
  }
  // On failure the texture is dropped, a message is shown and the video is stopped.
  Texture.reset();
  MessageBox("Error creating video texture", "Error", TMsgButtons::mbOK, TMsgIcon::miError);
  Stop();
}

gpu::PTexture TOstrelVideo::FrameTexture(uint32_t Key) {
  // Without a device there is nothing to make the texture on: that fails like any other making.
  gpu::TDevice* Device = FOstrelScreen ? FOstrelScreen->Device() : nullptr;
  if (!Device) return nullptr;
  // The format carries alpha only when a key is in use, so keyed pixels can become clear.
  const gpu::TFormat Format = Key ? gpu::TFormat::A8R8G8B8 : gpu::TFormat::X8R8G8B8;
  gpu::PTexture Made = std::move(FSpare);
  gpu::TSurfaceDesc Desc;
  // The spare is reused only when it was made on this device with the same format and size;
  // otherwise a new managed texture is made.
  if (!Made || Device != FTextureDevice || gpu::Failed(Made->GetLevelDesc(0, Desc)) || Desc.Format != Format ||
      Desc.Width != uint32_t(VideoWidth) || Desc.Height != uint32_t(VideoHeight)) {
    Made.reset();
    if (gpu::Failed(Device->CreateTexture(uint32_t(VideoWidth), uint32_t(VideoHeight), 0, 0, Format,
                                          gpu::TPool::Managed, Made)))
      return nullptr;
  }
  FTextureDevice = Device;
  gpu::TLockedRect Locked;
  // When the lock fails, the texture is dropped and FSpare has already been emptied.
  if (gpu::Failed(Made->LockRect(0, Locked, 0))) return nullptr;
  const std::vector<uint32_t>& Image = Stream->Image();
  for (int Row = 0; Row < VideoHeight; ++Row) {
    // Source rows are packed at VideoWidth pixels, while destination rows step by Pitch, which may
    // be wider.
    const uint32_t* From = Image.data() + size_t(Row) * size_t(VideoWidth);
    auto* To = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(Locked.Bits) + size_t(Row) * size_t(Locked.Pitch));
    // Pixels equal to the key are written as 0, transparent black.
    for (int Column = 0; Column < VideoWidth; ++Column) To[Column] = Key && From[Column] == Key ? 0 : From[Column];
  }
  Made->UnlockRect(0);
  return Made;
}

void TOstrelVideo::InitDevice() {
  // Needs both a screen and a renderer; otherwise the device is not taken.
  if (!FOstrelScreen || !Renderer) return;
  Renderer->SetOstrelScreen(FOstrelScreen);
  Renderer->InitDevice();
}

void TOstrelVideo::ReleaseDevice() {
  if (Renderer) Renderer->ReleaseDevice();
}

}  // namespace zelvo
