// screenglow [FRAMES]: the cost of the screen copy and glow with the game's settings (2 blur and
// 16 contrast passes, full screen) at 800 x 600, beside its yardstick: as many full-target textured
// quads (29) drawn into one 512 x 512 target, begun once, with no other target switch and no copy.
// Each cost is the frame time with it less the frame time of the same empty frame without it;
// every frame reads the back buffer and a 512 x 512 target back (the yardstick's, or the glow
// image), so that the rasteriser has finished its work when the clock is read. Then each step of
// the glow alone, on the clock and in processor time: run ten times over inside a frame that drew
// the copy and glow, between two waits for the device, less the time of the waits alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "bench/BenchEngine.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/ostrel/OstrelScreen.h"
#include "engine/services/Zelvo3DGUI.h"

namespace {

using namespace zelvo;

constexpr int Width = 800, Height = 600;
// Quads of one glow frame: the plain copy, 17 multiplies, 2 blurs, 8 self-quads, the add.
constexpr int GlowQuads = 1 + 17 + 2 + 8 + 1;

// Milliseconds per frame, After running inside each frame between its update and its end.
double MsPerFrame(TZelvo3D_Engine& Engine, int Frames, const std::function<void()>& After,
                  TZelvo3D_RenderTarget& ReadBack) {
  auto Frame = [&] {
    if (!Engine.BeginFrame()) return;
    Engine.Update(0.016f);
    if (After) After();
    gpu::PSurface Back, Target;
    Engine.Screen->Device()->GetBackBuffer(Back);
    if (Back) Back->ReadPixels();
    if (ReadBack.Texture) ReadBack.Texture->GetSurfaceLevel(0, Target);
    if (Target) Target->ReadPixels();
    Engine.EndFrame();
  };
  for (int I = 0; I < 5; ++I) Frame();
  const auto Start = std::chrono::steady_clock::now();
  for (int I = 0; I < Frames; ++I) Frame();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count() / Frames;
}

// Milliseconds of one run of Step, on the clock and in processor time (all the process's threads,
// the rasteriser's among them: less moved by the machine's other load): the least over Frames
// frames of Repeats runs between two calls of Finish (which waits for the device's work), less the
// same with no run between. The scene pass runs again first, so that each step meets the states it
// meets in a frame, and then the interface camera that the glow's steps draw under.
struct TStepCost {
  double Wall = 1e9, Processor = 1e9;
};

TStepCost MsPerStep(TZelvo3D_Engine& Engine, int Frames, const std::function<void()>& Step,
                    const std::function<void()>& Finish) {
  constexpr int Repeats = 10;
  const auto Least = [&](int Runs) {
    TStepCost Best;
    for (int I = 0; I < Frames; ++I) {
      if (!Engine.BeginFrame()) continue;
      Engine.Update(0.016f);
      Engine.RenderFromCamera(Engine.Camera.get());
      Engine.GUI->ApplyCamera();
      Finish();
      const auto Start = std::chrono::steady_clock::now();
      const std::clock_t ProcessorStart = std::clock();
      for (int R = 0; R < Runs; ++R) Step();
      Finish();
      const auto Spent = std::chrono::steady_clock::now() - Start;
      Best.Wall = std::min(Best.Wall, std::chrono::duration<double, std::milli>(Spent).count());
      const double Processor = 1000.0 * static_cast<double>(std::clock() - ProcessorStart) / CLOCKS_PER_SEC;
      Best.Processor = std::min(Best.Processor, Processor);
      Engine.EndFrame();
    }
    return Best;
  };
  const TStepCost With = Least(Repeats), Without = Least(0);
  return {(With.Wall - Without.Wall) / Repeats, (With.Processor - Without.Processor) / Repeats};
}

}  // namespace

int main(int argc, char** argv) {
  const int Frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  bench::TBenchEngine Host("screenglow", Width, Height, "./");
  TZelvo3D_Engine& Engine = *Host.Engine;
  Engine.SetState(esFullScreen, 1);  // as the game runs: a back buffer with alpha
  Engine.SetState(esBlurPasses, 2);
  Engine.SetState(esContrastPasses, 16);
  Engine.SetState(esGlow, 1);  // makes the screen texture the yardstick draws

  const auto TargetAt = [&](int Index) {
    return static_cast<TZelvo3D_RenderTarget*>(Engine.Textures->Textures[static_cast<size_t>(Index)].get());
  };
  TZelvo3D_RenderTarget* Glow = TargetAt(Engine.Blur1Index);
  TZelvo3D_RenderTarget* Target = TargetAt(Engine.Textures->Add(2));
  Target->CreateTarget(512, 512);
  const auto Yardstick = [&] {
    Engine.GUI->ApplyCamera();
    if (!Target->BeginRender()) return;
    Target->Clear();
    Engine.Textures->SetTexture(Engine.ScreenTextureIndex);
    Engine.Textures->SetBlendMode(3);
    for (int I = 0; I < GlowQuads; ++I) Engine.GUI->DrawScreenQuad(0, 0, 100, 100);
    Target->EndRender();
  };

  // Rounds in turn, each figure the best of its rounds: the machine's other load comes and goes.
  const auto SetUp = [&](bool Copy, bool GlowOn) {
    Engine.SetState(esGlow, GlowOn);
    Engine.SetState(esScreenTexture, Copy || GlowOn);
  };
  double Empty = 1e9, WithYardstick = 1e9, WithCopy = 1e9, WithGlow = 1e9;
  for (int Round = 0; Round < 5; ++Round) {
    SetUp(false, false);
    Empty = std::min(Empty, MsPerFrame(Engine, Frames, {}, *Target));
    WithYardstick = std::min(WithYardstick, MsPerFrame(Engine, Frames, Yardstick, *Target));
    SetUp(true, false);
    WithCopy = std::min(WithCopy, MsPerFrame(Engine, Frames, {}, *Target));
    SetUp(true, true);
    WithGlow = std::min(WithGlow, MsPerFrame(Engine, Frames, {}, *Glow));
  }
  // Waits for all the device's work so far, at the cost of a 1 x 1 target cleared after it and
  // read back: the rasteriser finishes its scenes in order.
  TZelvo3D_RenderTarget* Fence = TargetAt(Engine.Textures->Add(2));
  Fence->CreateTarget(1, 1);
  const auto Finish = [&] {
    if (Fence->BeginRender()) {
      Fence->Clear();
      Fence->EndRender();
    }
    gpu::PSurface Surface;
    if (Fence->Texture) Fence->Texture->GetSurfaceLevel(0, Surface);
    if (Surface) Surface->ReadPixels();
  };
  struct TStep {
    const char* Name;
    std::function<void()> Run;
    TStepCost Cost;
  };
  TStep Steps[] = {
      {"screen copy", [&] { Engine.CopyScreen(); }, {}},
      {"contrast image (clear, copy, 17 multiplies)", [&] { Engine.DrawContrastImage(); }, {}},
      {"glow image (clear, 2 blurs, copy, 8 spreads)", [&] { Engine.DrawGlowImage(); }, {}},
      {"glow added onto the frame", [&] { Engine.AddGlow(); }, {}},
  };
  SetUp(true, true);
  for (int Round = 0; Round < 5; ++Round)
    for (TStep& Step : Steps) {
      const TStepCost Cost = MsPerStep(Engine, Frames, Step.Run, Finish);
      Step.Cost = {std::min(Step.Cost.Wall, Cost.Wall), std::min(Step.Cost.Processor, Cost.Processor)};
    }

  const double GlowCost = WithGlow - Empty, Stick = WithYardstick - Empty;
  const char* Threads = std::getenv("LP_NUM_THREADS");
  std::printf("%d x %d, best of 5 rounds of %d frames each, rasteriser threads %s\n", Width, Height, Frames,
              Threads ? Threads : "default");
  std::printf("empty frame                    %8.2f ms/frame\n", Empty);
  std::printf("screen copy alone              %8.2f ms/frame\n", WithCopy - Empty);
  std::printf("screen copy and glow           %8.2f ms/frame\n", GlowCost);
  std::printf("yardstick (%d quads, 512x512)  %8.2f ms/frame\n", GlowQuads, Stick);
  std::printf("ratio glow / yardstick         %8.2f (goal at most 1.25)\n", Stick > 0 ? GlowCost / Stick : 0.0);
  std::printf("each step alone, best of 5 rounds:     clock   processor\n");
  for (const TStep& Step : Steps)
    std::printf("  %-44s %8.2f ms %8.2f ms\n", Step.Name, Step.Cost.Wall, Step.Cost.Processor);
  return 0;
}
