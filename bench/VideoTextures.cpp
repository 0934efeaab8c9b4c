// video_bench: what a frame of the game waits on its video textures, in three parts.
//   zeros:    a clip of 10 frames followed by 1 GiB of zeros (a hole in the file), as AVI, MPEG
//             program and elementary stream: the open, the longest update over three loops and the
//             frame each loop starts with.
//   binds:    a 640x480 clip bound by five meshes a frame through the texture list, each bind drawn
//             once, at 60 frames a second for 5 s: milliseconds a frame (mean and most) and how many
//             textures the binds went through; beside it the yardstick of a texture with its mip
//             levels made at every bind.
//   comeback: a 640x480 clip with a key frame every 10 s, out of sight for 61 s: the first update
//             back, the frame it shows beside the frame due, and the updates until it is shown.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchEngine.h"
#include "engine/core/Zelvo3DTexture.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/ostrel/OstrelScreen.h"
#include "engine/ostrel/OstrelVideo.h"
#include "platform/video/Video.h"
#include "tests/platform/video/VideoTestKit.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zelvo;
using video::test::TVideoKind;

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Frame N of Width x Height, numbered, with a band of fine detail at the top that the coder cannot
// squeeze away.
std::vector<uint32_t> Frame(int Width, int Height, int N) {
  std::vector<uint32_t> Image = video::test::NumberedFrame(Width, Height, N);
  for (int Y = 0; Y < Height / 8; ++Y)
    for (int X = 0; X < Width; ++X) Image[size_t(Y * Width + X)] = uint32_t((X * 7 + Y * 13 + N * 5) % 256) * 0x010101u;
  return Image;
}

bool WriteClip(const std::string& File, int Width, int Height, int Count, const video::test::TCoding& Coding) {
  return video::test::WriteVideo(File, TVideoKind::AviMpeg4, Width, Height, Count,
                                 [&](int N) { return Frame(Width, Height, N); }, Coding);
}

void Zeros(const std::string& Folder) {
  constexpr int Wide = 64, High = 48;
  const struct {
    const char* Name;
    TVideoKind Kind;
  } Kinds[] = {{"AVI", TVideoKind::AviMpeg4}, {"MPEG program", TVideoKind::MpegProgram},
               {"MPEG elementary", TVideoKind::MpegElementary}};
  for (const auto& Kind : Kinds) {
    const std::string File = Folder + "/Zeros";
    if (!video::test::WriteVideo(File, Kind.Kind, Wide, High, video::test::NumberedFrames(Wide, High, 10))) continue;
    const int Handle = open(File.c_str(), O_WRONLY);
    if (Handle < 0 || ftruncate(Handle, lseek(Handle, 0, SEEK_END) + (off_t(1) << 30)) != 0) return;
    close(Handle);
    double Now = 0, Longest = 0;
    const double Opening = Seconds();
    auto Stream = video::OpenVideoFile(File);
    const double Opened = Seconds() - Opening;
    Stream->SetClock([&Now] { return Now; });
    Stream->SetRunning(true);
    std::string Starts;
    bool Start = true;
    // Each update in the middle of a frame.
    Now = 0.02;
    for (int Loops = 0, Updates = 0; Loops < 3 && Updates < 1000; ++Updates, Now += 0.04) {
      const double Began = Seconds();
      const video::TUpdateResult Result = Stream->Update();
      if (Result == video::TUpdateResult::EndOfStream) {
        Stream->SeekToStart();
        Now -= 0.02;
        ++Loops;
        Start = true;
      }
      Longest = std::max(Longest, Seconds() - Began);
      if (Result == video::TUpdateResult::NewFrame && Start) {
        Starts += " " + std::to_string(video::test::FrameNumber(Stream->Image(), Wide, High));
        Start = false;
      }
    }
    std::printf("zeros %-16s open %6.1f ms, longest update %6.1f ms, loops start at frame%s\n", Kind.Name,
                Opened * 1e3, Longest * 1e3, Starts.c_str());
  }
}

void Binds(const std::string& Folder) {
  constexpr int Wide = 640, High = 480, Meshes = 5, GameFrames = 300;
  if (!WriteClip(Folder + "/Clip.avi", Wide, High, 250, {12, 0, 4})) return;
  bench::TBenchEngine Host("video_bench", Wide, High, Folder + "/");
  TZelvo3D_Textures& List = *Host.Engine->Textures;
  const int Index = List.LoadTexture("Clip.avi");
  auto* Clip = Index >= 0 ? dynamic_cast<TZelvo3D_VideoTexture*>(List.Textures[size_t(Index)].get()) : nullptr;
  gpu::TDevice* Device = Host.Engine->Screen->Device();
  if (!Clip || !Clip->Loaded || !Device) {
    std::printf("binds: the clip did not load\n");
    return;
  }
  double Now = 0;
  Clip->Video->Stream->SetClock([&Now] { return Now; });
  // One small triangle a bind, so that a texture's upload to the device counts where it falls.
  gpu::PVertexBuffer Triangle;
  const uint32_t Fvf = gpu::fvfXYZRHW | (1u << gpu::fvfTexCountShift);
  Device->CreateVertexBuffer(3 * gpu::FvfStride(Fvf), 0, Fvf, gpu::TPool::Managed, Triangle);
  if (void* Bits = nullptr; Triangle && !gpu::Failed(Triangle->Lock(0, 0, &Bits, 0))) {
    const float Vertices[] = {0, 0, 0.5f, 1, 0, 0, 64, 0, 0.5f, 1, 1, 0, 0, 64, 0.5f, 1, 0, 1};
    std::copy(std::begin(Vertices), std::end(Vertices), static_cast<float*>(Bits));
    Triangle->Unlock();
  }
  // The frames of the game, each Bind as one mesh binds its texture, then its draw.
  const auto Run = [&](const char* Name, bool Counted, const std::function<void()>& Bind) {
    std::set<gpu::TTexture*> Seen;
    double Total = 0, Most = 0;
    for (int Frame = -10; Frame < GameFrames; ++Frame, Now += 1.0 / 60) {
      Device->BeginScene();
      const double Began = Seconds();
      for (int Mesh = 0; Mesh < Meshes; ++Mesh) {
        Bind();
        if (Counted) Seen.insert(Device->GetTexture(0).get());
        Device->SetFvf(Fvf);
        Device->SetStreamSource(0, Triangle, 0, gpu::FvfStride(Fvf));
        Device->DrawPrimitive(gpu::TPrimitiveType::TriangleList, 0, 1);
      }
      const double Took = Seconds() - Began;
      Device->EndScene();
      Device->Present();
      if (Frame < 0) continue;  // the device's first shaders
      Total += Took;
      Most = std::max(Most, Took);
    }
    std::printf("binds %s: %.2f ms a frame (most %.2f ms)", Name, Total / GameFrames * 1e3, Most * 1e3);
    Seen.erase(nullptr);
    if (Counted) std::printf(", %zu textures bound", Seen.size());
    std::printf("\n");
  };
  std::printf("binds: %d meshes a frame on one %dx%d clip at 60 frames a second\n", Meshes, Wide, High);
  Run("through the texture list", true, [&] {
    List.SetTexture(-1);
    List.SetTexture(Index);
  });
  // The yardstick: a texture with its mip levels made of the frame at every bind, as before.
  TOstrelVideo& Video = *Clip->Video;
  Run("making a texture every bind", false, [&] {
    List.SetTexture(-1);
    Video.Stream->Update();
    gpu::PTexture Made;
    gpu::TLockedRect Locked;
    if (gpu::Failed(Device->CreateTexture(Wide, High, 0, 0, gpu::TFormat::X8R8G8B8, gpu::TPool::Managed, Made)) ||
        gpu::Failed(Made->LockRect(0, Locked, 0)))
      return;
    const std::vector<uint32_t>& Image = Video.Stream->Image();
    for (int Row = 0; Row < High; ++Row)
      std::copy_n(Image.data() + size_t(Row) * Wide, Wide,
                  reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(Locked.Bits) + size_t(Row) * size_t(Locked.Pitch)));
    Made->UnlockRect(0);
    Device->SetTexture(0, Made);
  });
}

void Comeback(const std::string& Folder) {
  constexpr int Wide = 640, High = 480, Count = 2000;  // 80 s
  const std::string File = Folder + "/Long.avi";
  if (!WriteClip(File, Wide, High, Count, {250, 0, 8})) return;
  auto Stream = video::OpenVideoFile(File);
  double Now = 0;
  Stream->SetClock([&Now] { return Now; });
  Stream->SetRunning(true);
  Stream->Update();
  // The frame numbers count to 127 and start again.
  const auto Due = [&Now] { return int(Now / 0.04) % 128; };
  Now = 61.02;  // 25 frames past a key frame
  const int DueBack = Due();
  const double Began = Seconds();
  Stream->Update();
  const double First = Seconds() - Began;
  const int Shown = video::test::FrameNumber(Stream->Image(), Wide, High);
  int Updates = 1;
  double Most = First;
  while (video::test::FrameNumber(Stream->Image(), Wide, High) != Due() && Updates < 1000) {
    Now += 1.0 / 60;
    const double Start = Seconds();
    Stream->Update();
    Most = std::max(Most, Seconds() - Start);
    ++Updates;
  }
  std::printf("comeback after 61 s: first update %.1f ms showing frame %d (due %d), frame due after %d updates "
              "(longest %.1f ms)\n",
              First * 1e3, Shown, DueBack, Updates, Most * 1e3);
}

}  // namespace

int main() {
  TTempFolder Folder;
  Zeros(Folder.Path);
  Binds(Folder.Path);
  Comeback(Folder.Path);
}
