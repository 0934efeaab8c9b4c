// menuscene [FRAMES]: frames per second of the menu scene as the game shows it (the menu map, the
// falling pieces, the main menu) at 800 x 600, with the glow as the game sets it and without, and
// the machine's glmark2 score beside them as the yardstick of its rasteriser. The game runs in
// process from the installed program folder; glmark2 (package glmark2-x11) runs under xvfb-run.
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "chess/Game.h"
#include "chess/Main.h"

namespace {

using namespace zelvo;

// The score line of a glmark2 run, or why there is none.
std::string GlmarkScore() {
  std::unique_ptr<FILE, int (*)(FILE*)> Pipe(
      popen("xvfb-run -a -s '-screen 0 1024x768x24' glmark2 --off-screen -s 800x600 2>&1", "r"), pclose);
  if (!Pipe) return "glmark2 could not be started";
  std::array<char, 512> Line;
  std::string Renderer, Score;
  while (fgets(Line.data(), Line.size(), Pipe.get())) {
    const std::string L(Line.data());
    if (L.find("GL_RENDERER") != std::string::npos) Renderer = L;
    if (L.find("Score:") != std::string::npos) Score = L;
  }
  if (Score.empty()) return "no glmark2 score (is glmark2-x11 with xvfb installed?)";
  return Score + "  " + Renderer;
}

// Frames per second over Frames frames of the game's own frame: its update, then the render.
double FramesPerSecond(int Frames) {
  const float DeltaTime = 1.0f / 60;
  const auto Start = std::chrono::steady_clock::now();
  for (int I = 0; I < Frames; ++I) {
    MainForm->ChessGame->Update(DeltaTime);
    Zelvo3DRender(DeltaTime);
  }
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  return Frames / Seconds;
}

int Triangles() {
  int32_t Count = 0;
  int64_t Ticks[4];
  Zelvo3DGetPerformance(&Count, &Ticks[0], &Ticks[1], &Ticks[2], &Ticks[3]);
  return Count;
}

}  // namespace

int main(int argc, char** argv) {
  const int Frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  bool Measured = false;
  Application().OnIdle = [&](TObject*, bool&) {
    if (Measured || !MainForm || !MainForm->ChessGame) return;
    Measured = true;
    MainForm->ChessGame->ReturnToMenu();
    // The pieces fall for a second first.
    FramesPerSecond(60);
    int Width = 0, Height = 0;
    for (uint32_t ID = 1; ID < 256; ++ID) {
      SDL_Window* W = SDL_GetWindowFromID(ID);
      if (W && std::string(SDL_GetWindowTitle(W)) == "Chess - Zelvo3D Game Engine") SDL_GetWindowSize(W, &Width, &Height);
    }
    std::printf("menu scene, %d x %d, %d frames each\n", Width, Height, Frames);
    const double Glow = FramesPerSecond(Frames);
    const int GlowTriangles = Triangles();
    Zelvo3DSetEngineState(19, 0);
    const double Plain = FramesPerSecond(Frames);
    std::printf("  glow as the game sets it (2 blur, 16 contrast passes): %8.1f frames/s  %d triangles\n", Glow,
                GlowTriangles);
    std::printf("  without the glow:                                       %8.1f frames/s  %d triangles\n", Plain,
                Triangles());
    MainForm->RequestQuit();
  };
  const int Code = RunChess(ZELVO_BIN_DIR);
  std::printf("%s\n", GlmarkScore().c_str());
  return Code;
}
