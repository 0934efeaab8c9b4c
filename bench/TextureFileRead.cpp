// texture_file [old]: what a texture file of the map costs to read. A map naming a 1 GiB image file
// (sparse: it takes no room on disk) is loaded, its time and the growth of the process's peak memory
// printed; then a 16 MiB DDS file is read whole in one read and, as the yardstick, a character at a
// time through a stream iterator, and loaded as a texture. With "old", the 1 GiB file is also read
// the second way, as whole-file reads once were (tens of seconds and a gibibyte of memory).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchEngine.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/ostrel/OstrelScreen.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/Files.h"

namespace {

using namespace zelvo;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point Start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

// The process's peak resident memory so far, in MiB.
double PeakMiB() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return double(Usage.ru_maxrss) / 1024.0;
}

// A DDS file of Side x Side A8R8G8B8 texels of one level.
void WriteDds(const std::string& Path, uint32_t Side) {
  uint32_t Header[32] = {0x20534444, 124, 0x1007, Side, Side};
  Header[19] = 32;
  Header[20] = 0x41;
  Header[22] = 32;
  Header[23] = 0xFF0000;
  Header[24] = 0xFF00;
  Header[25] = 0xFF;
  Header[26] = 0xFF000000;
  std::ofstream Out(Path, std::ios::binary);
  Out.write(reinterpret_cast<const char*>(Header), sizeof Header);
  const std::vector<char> Texels(size_t(Side) * Side * 4, '\x7F');
  Out.write(Texels.data(), std::streamsize(Texels.size()));
}

// The best of Rounds runs of Body, in milliseconds.
template <class F>
double Best(int Rounds, F Body) {
  double Least = 1e300;
  for (int I = 0; I < Rounds; ++I) {
    const Clock::time_point Start = Clock::now();
    Body();
    Least = std::min(Least, MsSince(Start));
  }
  return Least;
}

std::string ByIterator(const std::string& Path) {
  std::ifstream File(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int ArgC, char** ArgV) {
  const bool Old = ArgC > 1 && std::strcmp(ArgV[1], "old") == 0;
  const std::filesystem::path Folder = std::filesystem::temp_directory_path() / ("zelvo-texture-file-" + std::to_string(getpid()));
  std::filesystem::create_directories(Folder);
  const std::string Huge = (Folder / "Huge.dds").string(), Big = (Folder / "Big.dds").string();
  std::ofstream(Huge, std::ios::binary) << "DDS ";
  std::filesystem::resize_file(Huge, uint64_t(1) << 30);
  WriteDds(Big, 2048);
  {
    bench::TBenchEngine Host("texture_file", 160, 120, Folder.string() + "/");
    TZelvo3D_Engine& E = *Host.Engine;
    const std::string Map = "Zelvo3D v0.9 (DX9.2006)\r\n{?MESHLIST\r\nMesh=A;Texture=Huge.dds;\r\nEND}\r\n";
    const double Before = PeakMiB();
    const Clock::time_point Start = Clock::now();
    const bool Loaded = E.LoadMapText(Map, "Huge.map");
    const double Ms = MsSince(Start);
    std::printf("map naming a 1 GiB image file: %s in %.3f ms, peak memory grew %.1f MiB (to %.1f MiB)\n",
                Loaded ? "loaded" : "FAILED", Ms, PeakMiB() - Before, PeakMiB());
    for (const std::string& Line : Host.Log.Lines())
      if (Line.rfind("ERROR> ", 0) == 0) std::printf("  %s\n", Line.c_str());

    std::string Bytes, Why;
    const double Whole = Best(5, [&] { ReadFileWhole(Big, gpu::kMaxTextureFileBytes, Bytes, Why); });
    const double Iterated = Best(5, [&] { Bytes = ByIterator(Big); });
    std::printf("16 MiB file read whole: %.1f ms in one read, %.1f ms a character at a time (%.1fx)\n", Whole, Iterated,
                Iterated / Whole);
    const double Texture = Best(5, [&] {
      gpu::PTexture T;
      gpu::CreateTextureFromFile(*E.Screen->Device(), Big, T);
    });
    std::printf("16 MiB DDS file to a texture: %.1f ms\n", Texture);
    if (Old) {
      const double Start = PeakMiB();
      const Clock::time_point At = Clock::now();
      Bytes = ByIterator(Huge);
      std::printf("1 GiB file a character at a time: %.0f ms, peak memory grew %.1f MiB\n", MsSince(At), PeakMiB() - Start);
    }
  }
  std::filesystem::remove_all(Folder);
  return 0;
}
