/*
 * Implements the four texture kinds that the texture list holds. Static textures come from an
 * image file through the GPU layer, or from the text of a texture block: BlockTexels first
 * measures the block's hex rows, and then ReadRow writes them into a blank managed texture. Multi
 * textures read stage settings and a frame list from an INI file and leave it to the list to
 * resolve the textures they name; Animate picks a frame index by elapsed milliseconds. Render
 * targets get their size and per-frame steps from a script animation and draw between BeginRender
 * and EndRender. Video textures wrap a video component whose lifetime is tracked through a weak
 * token.
 */
#include "engine/core/Zelvo3DTexture.h"

#include <algorithm>
#include <string_view>

#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DRender.h"
#include "engine/core/Zelvo3DShader.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/core/Zelvo3DTextureAnimation.h"
#include "engine/core/Zelvo3DUtils.h"
#include "engine/ostrel/OstrelScreen.h"
#include "engine/ostrel/OstrelUtils.h"
#include "engine/ostrel/OstrelVideo.h"
#include "platform/os/Files.h"
#include "platform/os/IniFiles.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

// A null screen gives a null device, and each caller here then makes or draws nothing.
gpu::TDevice* DeviceOf(TOstrelScreen* Screen) { return Screen ? Screen->Device() : nullptr; }

void LogDebug(const std::string& Text) {
  // Debug lines are dropped while no log form exists.
  if (Zelvo3DLogForm) Zelvo3DLogForm->Debug(Text);
}

// Returns -1 for any non-hex character so that HexPair can reject the pair; letters are accepted
// in either case.
int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// The two hexadecimal digits at Pos; a pair cut short by the end of the row is no number either.
uint8_t HexPair(const std::string& Row, size_t Pos) {
  const std::string Pair = Row.substr(Pos, 2);
  const int High = Pair.size() == 2 ? HexDigit(Pair[0]) : -1, Low = Pair.size() == 2 ? HexDigit(Pair[1]) : -1;
  if (High < 0 || Low < 0) throw EConvertError("'$" + Pair + "' is not a valid integer value");
  // Example: "FF" gives 15 and 15, so 15 * 16 + 15 = 255.
  return static_cast<uint8_t>(High * 16 + Low);
}

// One "col" row of a texture block into row Y of level 0, or only measured without a texture;
// either way its pixels are read and counted.
int ReadRow(gpu::TTexture* Texture, const std::string& Row, int Y, bool AlphaChannel) {
  int X = 0;
  // A pixel is read only while it starts before the row's last character.
  for (size_t I = 0; I + 1 < Row.size(); ++X) {
    // 'W' and 'Z' are one-character pixels for opaque white and opaque black.
    if (Row[I] == 'W' || Row[I] == 'Z') {
      const uint8_t V = Row[I] == 'W' ? 255 : 0;
      if (Texture) PutTexturePixel(Texture, X, Y, V, V, V, 255);
      ++I;
      continue;
    }
    // Otherwise a pixel is six hex digits RRGGBB, or eight with alpha last. A bad digit throws
    // EConvertError even when the row is only being measured.
    const uint8_t R = HexPair(Row, I), G = HexPair(Row, I + 2), B = HexPair(Row, I + 4);
    const uint8_t A = AlphaChannel ? HexPair(Row, I + 6) : 255;
    if (Texture) PutTexturePixel(Texture, X, Y, R, G, B, A);
    I += AlphaChannel ? 8 : 6;
  }
  // Example: "FF000000FF00" without alpha reads pixels at 0 and 6, stops at 12 and returns 2.
  return X;
}

// The texels of a Width x Height texture that the "col" rows after the "data" line at Data write.
int64_t BlockTexels(const std::vector<std::string_view>& Lines, size_t Data, int Width, int Height, bool AlphaChannel) {
  int64_t Texels = 0;
  int Row = 0;
  std::string Key, Value;
  // Scans the same lines that LoadFromText reads for this block: from the line after the data line
  // up to, but not including, the last line, stopping at the next data line.
  for (size_t I = Data + 1; I + 1 < Lines.size(); ++I) {
    if (!SplitKeyValue(Lines[I], Key, Value)) continue;
    LowerInPlace(Key);
    if (Key == "data") break;
    // An alphachannel line inside the block changes how later rows are measured, as it does in
    // LoadFromText. Only the first Height col rows count, and each adds at most Width, so a long
    // row cannot make up for a short one: for 4 x 2, rows of 3 and 5 pixels give 3 + 4 = 7.
    if (Key == "alphachannel") AlphaChannel = SameText(Value, "true");
    else if (Key == "col" && Row++ < Height) Texels += std::min(ReadRow(nullptr, Value, 0, AlphaChannel), Width);
  }
  return Texels;
}

}  // namespace

// ---- base

bool TZelvo3D_Texture::LoadFromFile(const std::string&, const std::string&, TOstrelScreen*) { return false; }

// The base holds no resource, so unloading only clears the flag.
void TZelvo3D_Texture::Unload() { Loaded = false; }

void TZelvo3D_Texture::SetName(const std::string& Value) {
  // The list is told before FName changes, so it gets both the old name and the new one.
  if (FList) FList->Renamed(FIndex, FName, Value);
  FName = Value;
}

// ---- static

bool TZelvo3D_StaticTexture::LoadFromFile(const std::string& Path, const std::string& AName, TOstrelScreen* AScreen) {
  // Dropped first, so a failed load leaves no texture behind.
  Texture.reset();
  gpu::TDevice* Device = DeviceOf(AScreen);
  std::string Refused, Warned;
  // The name is kept either way: a file that failed is not read (nor reported) again for every
  // object that names it, only once the list is cleared.
  SetName(AName);
  // Without a device nothing is tried, and the failure path runs with no refusal text to log.
  if (Device &&
      !gpu::Failed(gpu::CreateTextureFromFile(*Device, ResolvePath(Path + AName), Texture, &Refused, &Warned))) {
    Loaded = true;
    // Damaged data that still decodes is bad input too, though the picture it gives is shown.
    if (!Warned.empty()) LogError("Image file " + AName + ", shown as decoded: " + Warned);
    LogDebug("Texture loaded " + GetName());
    return true;
  }
  Loaded = false;
  // A refused file is bad input: the error line says why, so that a white mesh has a reason.
  if (!Refused.empty()) LogError("Image file " + AName + ": " + Refused);
  LogDebug("Unable to load texture " + AName);
  return false;
}

void TZelvo3D_StaticTexture::Unload() {
  Texture.reset();
  Loaded = false;
}

void TZelvo3D_StaticTexture::CreateBlank(TOstrelScreen* AScreen, int Width, int Height, const std::string& AName) {
  Texture.reset();
  gpu::TDevice* Device = DeviceOf(AScreen);
  if (!Device || Width <= 0 || Height <= 0) return;
  // Mip count 0 asks for the full chain, in the managed pool rather than the default pool that
  // render targets use.
  if (gpu::Failed(Device->CreateTexture(static_cast<uint32_t>(Width), static_cast<uint32_t>(Height), 0, 0,
                                        gpu::TFormat::A8R8G8B8, gpu::TPool::Managed, Texture)))
    return;
  // The name and Loaded are set only on success, so a failed creation keeps the old name.
  SetName(AName);
  Loaded = true;
}

void TZelvo3D_StaticTexture::LoadFromText(std::string_view Text) {
  // Releases an earlier load, so a text without a data block ends unloaded.
  if (Loaded) Unload();
  const std::vector<std::string_view> Lines = SplitLines(Text);
  std::string BlockName;
  bool AlphaChannel = false;
  // Width, Height and AlphaChannel carry over from one block into the next.
  int Width = 0, Height = 0, Row = 0;
  std::string Key, Value;  // reused by every line
  // The header and the "END}" line are not read.
  for (size_t I = 1; I + 1 < Lines.size(); ++I) {
    if (!SplitKeyValue(Lines[I], Key, Value)) continue;
    LowerInPlace(Key);
    if (Key == "name") BlockName = Value;
    else if (Key == "alphachannel") AlphaChannel = SameText(Value, "true");
    else if (Key == "width") Width = StrToInt(Value);
    else if (Key == "height") Height = StrToInt(Value);
    else if (Key == "data") {
      // A block's size is taken only with the texels to fill it, so that a few bytes of a file can
      // never ask for a large texture.
      const int64_t Texels = Width > 0 && Height > 0 ? BlockTexels(Lines, I, Width, Height, AlphaChannel) : 0;
      // The int64_t product stays exact where int would not: 50000 x 50000 is 2.5e9. Example: a 4
      // x 2 block with 7 counted texels is refused.
      if (Width > 0 && Height > 0 && Texels < int64_t(Width) * Height) {
        // Unloading makes the block's col lines be skipped, since rows are written only while
        // Loaded is set.
        if (Loaded) Unload();
        LogError("Texture block " + BlockName + ": " + std::to_string(Texels) + " texels for " + std::to_string(Width) +
                 " x " + std::to_string(Height));
        continue;
      }
      // A width or height of 0 or less also arrives here, and CreateBlank then makes nothing.
      CreateBlank(Screen, Width, Height, BlockName);
    } else if (Key == "col" && Loaded) ReadRow(Texture.get(), Value, Row++, AlphaChannel);
  }
}

void TZelvo3D_StaticTexture::Blur() {
  gpu::TSurfaceDesc Desc;
  // Only level 0 is touched; the other mip levels keep their old contents.
  if (!Texture || gpu::Failed(Texture->GetLevelDesc(0, Desc))) return;
  // A texture narrower or shorter than 3 texels skips the loops entirely.
  const int W = static_cast<int>(Desc.Width), H = static_cast<int>(Desc.Height);
  // The texel itself and its four edge neighbours, weighted equally.
  static constexpr int Near[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  // In place and in this order: the left and upper neighbours read were blurred already.
  for (int X = 1; X <= W - 2; ++X)
    for (int Y = 1; Y <= H - 2; ++Y) {
      int Sum[4] = {0, 0, 0, 0};
      for (const auto& N : Near) {
        uint8_t R = 0, G = 0, B = 0, A = 0;
        GetTexturePixel(Texture.get(), X + N[0], Y + N[1], R, G, B, A);
        Sum[0] += R;
        Sum[1] += G;
        Sum[2] += B;
        Sum[3] += A;
      }
      // Integer division truncates: values summing to 152 give 30.
      PutTexturePixel(Texture.get(), X, Y, uint8_t(Sum[0] / 5), uint8_t(Sum[1] / 5), uint8_t(Sum[2] / 5),
                      uint8_t(Sum[3] / 5));
    }
}

// ---- multi

bool TZelvo3D_MultiTexture::LoadFromFile(const std::string& Path, const std::string& AName, TOstrelScreen*) {
  // Cleared first, so an EConvertError thrown by a read leaves the texture unloaded.
  Loaded = false;
  const TIniFile Ini(Path + AName);
  BlendMode = Ini.ReadInteger("Global", "BlendMode", 0);
  ZWrite = Ini.ReadBool("Global", "ZWrite", true);
  AlphaTest = Ini.ReadBool("Global", "AlphaTest", false);
  UseAnimation = Ini.ReadBool("Global", "UseAnimation", false);
  Shader = Ini.ReadString("Global", "Shader", "");
  // -1 when the Shader value is blank after trimming or when no shader list was given.
  ShaderIndex = !Trim(Shader).empty() && Shaders ? Shaders->LoadShader(Shader) : -1;
  // Sections Stage0 to Stage7 are read, one per entry of Stages; a missing section gives a
  // disabled stage with zero settings.
  for (size_t S = 0; S < Stages.size(); ++S) {
    const std::string Section = "Stage" + std::to_string(S);
    TZelvo3D_TextureStage& Stage = Stages[S];
    Stage.Enabled = Ini.ReadBool(Section, "Enabled", false);
    Stage.Texture = Ini.ReadString(Section, "Texture", "");
    Stage.BlendMode = static_cast<uint8_t>(Ini.ReadInteger(Section, "BlendMode", 0));
    Stage.TextureCoor = static_cast<uint8_t>(Ini.ReadInteger(Section, "TextureCoor", 0));
    float* Numbers[] = {&Stage.Mat00, &Stage.Mat01, &Stage.Mat10, &Stage.Mat11, &Stage.Scale, &Stage.Offset};
    const char* Keys[] = {"Mat00", "Mat01", "Mat10", "Mat11", "Scale", "Offset"};
    // The six numbers are read as text and converted with FixedStrToFloat, with "0" as the
    // default.
    for (size_t K = 0; K < 6; ++K) *Numbers[K] = FixedStrToFloat(Ini.ReadString(Section, Keys[K], "0"));
  }
  Frames.clear();
  // Sections are numbered from Animation0, and the first missing number ends the list, so a gap
  // drops every later section.
  for (int N = 0;; ++N) {
    const std::string Section = "Animation" + std::to_string(N);
    if (!Ini.SectionExists(Section)) break;
    Frames.push_back({Ini.ReadString(Section, "Texture", ""), -1, Ini.ReadInteger(Section, "TimeToShow", 250)});
  }
  Loaded = true;
  // The name is set only after every read has succeeded.
  SetName(AName);
  LogDebug("Multi texture loaded " + GetName());
  return true;
}

void TZelvo3D_MultiTexture::Unload() { Loaded = false; }

void TZelvo3D_MultiTexture::Animate(float DeltaTime) {
  if (Frames.empty()) return;
  // DeltaTime is in seconds, while TimeToShow is in milliseconds.
  AnimationTime += DeltaTime * 1000;
  int64_t Total = 0;
  for (const TZelvo3D_TextureAnimation& F : Frames) Total += F.TimeToShow;
  // Past the end, the clock restarts at 0 instead of wrapping, so any overshoot is dropped; with a
  // total of 0 it resets on every call.
  if (AnimationTime >= static_cast<float>(Total)) AnimationTime = 0;
  int64_t Running = 0;
  for (const TZelvo3D_TextureAnimation& F : Frames) {
    Running += F.TimeToShow;
    // Example: frames of 100 and 200 ms with AnimationTime 250. A running total of 100 is not past
    // it but 300 is, so the second frame shows.
    if (static_cast<float>(Running) > AnimationTime) {
      FrameTexture = F.TextureIndex;
      return;
    }
  }
  // Frames that all show for no time: the first one stands.
  FrameTexture = Frames.front().TextureIndex;
}

// ---- render target

TZelvo3D_RenderTarget::TZelvo3D_RenderTarget(TOstrelScreen* AScreen) : TZelvo3D_Texture(2), Screen(AScreen) {
  // A new target counts as loaded before it has a device texture or a script.
  Loaded = true;
}

TZelvo3D_RenderTarget::~TZelvo3D_RenderTarget() = default;

bool TZelvo3D_RenderTarget::LoadFromFile(const std::string& Path, const std::string& AName, TOstrelScreen*) {
  Loaded = false;
  SetName(AName);
  // Each load replaces the animation, and reading the script ends with a CreateTarget call at the
  // script's size.
  Animation = std::make_unique<TZelvo3D_RenderTargetAnimation>(this);
  Animation->LoadFromText(ReadWholeFile(Path + AName));
  Loaded = true;
  LogDebug("Render target texture loaded " + GetName());
  return Loaded;
}

void TZelvo3D_RenderTarget::Unload() {
  Texture.reset();
  Loaded = false;
}

void TZelvo3D_RenderTarget::CreateTarget(int AWidth, int AHeight) {
  Texture.reset();
  Width = AWidth;
  Height = AHeight;
  if (CreateDeviceTexture()) {
    LogDebug("Render target texture created");
  } else {
    // The name is included only when one is set, e.g. " water (0 x 256)".
    LogError("Failed to create render target texture" + (GetName().empty() ? "" : " " + GetName()) + " (" +
             std::to_string(Width) + " x " + std::to_string(Height) + ")");
  }
}

bool TZelvo3D_RenderTarget::CreateDeviceTexture() {
  Texture.reset();
  gpu::TDevice* Device = DeviceOf(Screen);
  // One mip level with render-target usage in the default pool; a size of 0 or less fails without
  // a device call.
  Loaded = Device && Width > 0 && Height > 0 &&
           !gpu::Failed(Device->CreateTexture(static_cast<uint32_t>(Width), static_cast<uint32_t>(Height), 1,
                                              gpu::usageRenderTarget, gpu::TFormat::A8R8G8B8, gpu::TPool::Default,
                                              Texture));
  return Loaded;
}

bool TZelvo3D_RenderTarget::BeginRender() {
  Rendering = false;
  gpu::TDevice* Device = DeviceOf(Screen);
  if (!Texture || !Device) return false;
  // The current target is saved before switching, so that EndRender can put it back.
  Device->GetRenderTarget(0, SavedTarget);
  Texture->GetSurfaceLevel(0, Surface);
  Device->SetRenderTarget(0, Surface);
  Device->BeginScene();
  Rendering = true;
  return Rendering;
}

void TZelvo3D_RenderTarget::EndRender() {
  gpu::TDevice* Device = DeviceOf(Screen);
  if (!Rendering || !Device) return;
  Device->EndScene();
  // The former target is restored before both references are released; the two surfaces are held
  // only between BeginRender and EndRender.
  Device->SetRenderTarget(0, SavedTarget);
  SavedTarget.reset();
  Surface.reset();
}

void TZelvo3D_RenderTarget::Clear() {
  gpu::TDevice* Device = DeviceOf(Screen);
  if (!Rendering || !Device) return;
  // ClearColor components run from 0 to 1, and PackColor turns them into the 32-bit colour that
  // Clear takes.
  const uint32_t Colour = PackColor({ClearColor[0], ClearColor[1], ClearColor[2], ClearColor[3]});
  Device->Clear(gpu::clearTarget | gpu::clearZBuffer, Colour, 1.0f, 0);
}

void TZelvo3D_RenderTarget::Animate(float DeltaTime) {
  // Without a device texture the script does not run, so a target whose creation failed draws
  // nothing.
  if (Texture && Animation) Animation->Run(DeltaTime);
}

// ---- video

TZelvo3D_VideoTexture::TZelvo3D_VideoTexture(TOstrelScreen* AScreen) : TZelvo3D_Texture(3), Screen(AScreen) {
  CreateVideo();
}

TZelvo3D_VideoTexture::~TZelvo3D_VideoTexture() { FreeVideo(); }

void TZelvo3D_VideoTexture::CreateVideo() {
  // The component belongs to the screen's owner, which may free it first; the alive token lets
  // this texture tell.
  Video = NewComponent<TOstrelVideo>(Screen ? Screen->Owner() : nullptr);
  Video->SetOstrelScreen(Screen);
  FVideoAlive = Video->AliveToken();
}

void TZelvo3D_VideoTexture::FreeVideo() {
  // Deleted here only while the token shows that the component still exists.
  if (Video && !FVideoAlive.expired()) delete Video;
  Video = nullptr;
}

bool TZelvo3D_VideoTexture::LoadFromFile(const std::string& Path, const std::string& AName, TOstrelScreen*) {
  SetName(AName);
  try {
    // A component freed by Unload or by its owner is made again before the file is opened.
    if (!Video || FVideoAlive.expired()) CreateVideo();
    Video->Open(Path + GetName());
    Video->SetLooped(true);
    Video->Play();
    Loaded = true;
    LogDebug("Video texture loaded: " + GetName());
  } catch (const std::exception&) {
    // Any std::exception from opening or playing leaves the texture unloaded, with its name still
    // set.
    Loaded = false;
    LogDebug("Unable to load video texture " + GetName());
  }
  return Loaded;
}

void TZelvo3D_VideoTexture::Unload() {
  // The component lets its device go before it is freed.
  if (Video && !FVideoAlive.expired()) Video->ReleaseDevice();
  FreeVideo();
  Loaded = false;
}

gpu::PTexture TZelvo3D_VideoTexture::CurrentTexture() const {
  // Null once the component is gone.
  return Video && !FVideoAlive.expired() ? Video->Texture : nullptr;
}

void TZelvo3D_VideoTexture::UpdateFrame() {
  if (Video && !FVideoAlive.expired()) Video->UpdateFrame();
}

}  // namespace zelvo
