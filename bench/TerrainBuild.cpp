// terrain [REPEATS]: time to read and build one terrain block (heights read, every grid point lit
// against every light, vertex buffer filled) for growing grids and light counts, and the frame
// time with the built terrain in view.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchEngine.h"
#include "engine/core/Zelvo3DCamera.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DLight.h"
#include "engine/core/Zelvo3DTerrain.h"

namespace {

using namespace zelvo;

constexpr int Width = 640, Height = 480;

// A grid of Cells x Cells needs (Cells+1)^2 heights, for example 1089 for 32 cells; each height is
// written after a comma, and the values repeat every 97 samples, out of step with the rows.
std::string TerrainBlock(int Cells) {
  std::string Block = "{?TERRAIN\r\nName=Ground\r\nTotalX=" + std::to_string(Cells) + "\r\nTotalY=" +
                      std::to_string(Cells) + "\r\nWidth=102400000\r\nLength=102400000\r\nHeightMap=";
  for (int I = 0; I < (Cells + 1) * (Cells + 1); ++I) Block.append(",").append(std::to_string(I % 97 * 10000));
  return Block + ";\r\nEND}\r\n";
}

// Clearing first makes the light count exact. The lights go in rows of eight, 128 apart, so 64
// lights form an 8 x 8 block.
void AddLights(TZelvo3D_Engine& Engine, int Count) {
  Engine.Lights->Clear();
  for (int I = 0; I < Count; ++I) {
    TZelvo3D_Light& L = *Engine.Lights->Items(Engine.Lights->Add(std::string("L").append(std::to_string(I)), false));
    L.Position = {float(I % 8) * 128, 20, float(I / 8) * 128};
    L.Radius = 400;
  }
}

double Ms(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

void Report(TZelvo3D_Engine& Engine, int Cells, int Lights, int Repeats) {
  const std::string Block = TerrainBlock(Cells);
  AddLights(Engine, Lights);
  double Build = 0;
  for (int I = 0; I < Repeats; ++I) {
    // Each build starts from an empty terrain, so every timed load builds the whole block.
    Engine.Terrain->Clear();
    const auto Start = std::chrono::steady_clock::now();
    Engine.Terrain->LoadMapBlock(Block);
    Build += Ms(Start);
  }
  // The lights are removed after the builds, so the frame time does not depend on how many lights
  // there are; the built terrain keeps its lighting.
  Engine.Lights->Clear();
  auto Frame = [&Engine] {
    if (!Engine.BeginFrame()) return;
    Engine.Update(0.016f);
    Engine.EndFrame();
  };
  // Three untimed frames come first, so that first-use costs stay out of the frame time.
  for (int I = 0; I < 3; ++I) Frame();
  const auto Start = std::chrono::steady_clock::now();
  for (int I = 0; I < Repeats; ++I) Frame();
  const double FrameMs = Ms(Start) / Repeats;
  std::printf("%4d x %-4d cells %3d lights  build %8.2f ms  frame %6.2f ms  %7d triangles\n", Cells, Cells, Lights,
              Build / Repeats, FrameMs, Engine.GetTriangleCount());
}

}  // namespace

int main(int argc, char** argv) {
  const int Repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  // No data folder is given, since the terrain comes from generated text.
  bench::TBenchEngine Host("terrain", Width, Height, "");
  TZelvo3D_Engine& Engine = *Host.Engine;
  Engine.Camera->Mode = 1;
  Engine.Camera->Position = {-100, 300, -100};
  Engine.Camera->Target = {512, 0, 512};
  std::printf("%d x %d, %d builds and frames each, terrain 1025 x 1025 units\n", Width, Height, Repeats);
  for (int Cells : {32, 128, 256})
    for (int Lights : {0, 8, 64}) Report(Engine, Cells, Lights, Repeats);
  return 0;
}
