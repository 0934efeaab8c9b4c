// screenglow [FRAMES]: the cost of the screen copy and glow with the game's settings (2 blur and 16
// contrast passes, full screen) at 800 x 600, beside its yardstick: as many full-target textured quads (29) drawn
// into one 512 x 512 target, begun once, with no other target switch and no copy. Each cost is the
// frame time with it less the frame time of the same empty frame without it; every frame reads the
// back buffer and a 512 x 512 target back (the yardstick's, or the glow image), so that the
// rasteriser has finished its work when the clock is read. Then each step of the glow alone: run
// ten times over inside a frame that drew the copy and glow, between two reads of the back buffer
// and the target it draws into, less the time of the reads alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Milliseconds of one run of Step: the least over Frames frames of Repeats runs between two calls
// of Finish (which waits for the target the step draws into), less the same with no run between.
// The scene pass runs again first, so that each step meets the states it meets in a frame.
double MsPerStep(TZelvo3D_Engine& Engine, int Frames, const std::function<void()>& Step,
                 const std::function<void()>& Finish) {
  constexpr int Repeats = 10;
  const auto Least = [&](int Runs) {
    double Best = 1e9;
    for (int I = 0; I < Frames; ++I) {
      if (!Engine.BeginFrame()) continue;
      Engine.Update(0.016f);
      Engine.RenderFromCamera(Engine.Camera.get());
      Finish();
      const auto Start = std::chrono::steady_clock::now();
      for (int R = 0; R < Runs; ++R) Step();
      Finish();
      const auto Spent = std::chrono::steady_clock::now() - Start;
      Best = std::min(Best, std::chrono::duration<double, std::milli>(Spent).count());
      Engine.EndFrame();
    }
    return Best;
  };
  return (Least(Repeats) - Least(0)) / Repeats;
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
  // The steps, each with the target it draws into last; the back buffer is read too, so that no
  // work of the frame is left when the clock starts.
  const auto ReadBack = [&](int Index) {
    return [&Engine, Index, &TargetAt] {
      gpu::PSurface Back, Target;
      Engine.Screen->Device()->GetBackBuffer(Back);
      if (Back) Back->ReadPixels();
      if (Index >= 0 && TargetAt(Index)->Texture) TargetAt(Index)->Texture->GetSurfaceLevel(0, Target);
      if (Target) Target->ReadPixels();
    };
  };
  struct TStep {
    const char* Name;
    std::function<void()> Run, Finish;
    double Ms = 1e9;
  };
  TStep Steps[] = {
      {"screen copy", [&] { Engine.CopyScreen(); }, ReadBack(Engine.ScreenTextureIndex)},
      {"contrast image (clear, copy, 17 multiplies)",
       [&] {
         Engine.GUI->ApplyCamera();
         Engine.DrawContrastImage();
       },
       ReadBack(Engine.Blur2Index)},
      {"glow image (clear, 2 blurs, copy, 8 spreads)",
       [&] {
         Engine.GUI->ApplyCamera();
         Engine.DrawGlowImage();
       },
       ReadBack(Engine.Blur1Index)},
      {"glow added onto the frame",
       [&] {
         Engine.GUI->ApplyCamera();
         Engine.AddGlow();
       },
       ReadBack(-1)},
  };
  SetUp(true, true);
  for (int Round = 0; Round < 5; ++Round)
    for (TStep& Step : Steps) Step.Ms = std::min(Step.Ms, MsPerStep(Engine, Frames, Step.Run, Step.Finish));

  const double GlowCost = WithGlow - Empty, Stick = WithYardstick - Empty;
  const char* Threads = std::getenv("LP_NUM_THREADS");
  std::printf("%d x %d, best of 5 rounds of %d frames each, rasteriser threads %s\n", Width, Height, Frames,
              Threads ? Threads : "default");
  std::printf("empty frame                    %8.2f ms/frame\n", Empty);
  std::printf("screen copy alone              %8.2f ms/frame\n", WithCopy - Empty);
  std::printf("screen copy and glow           %8.2f ms/frame\n", GlowCost);
  std::printf("yardstick (%d quads, 512x512)  %8.2f ms/frame\n", GlowQuads, Stick);
  std::printf("ratio glow / yardstick         %8.2f (goal at most 1.25)\n", Stick > 0 ? GlowCost / Stick : 0.0);
  std::printf("each step alone, best of 5 rounds:\n");
  for (const TStep& Step : Steps) std::printf("  %-44s %8.2f ms\n", Step.Name, Step.Ms);
  return 0;
}
