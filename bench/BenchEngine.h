#pragma once
// The engine of a benchmark, without display or sound device: SDL's offscreen video, the
// application, the log form the engine reports to, a window made for OpenGL and the engine on its
// device, published as the library's engine. Everything goes again, newest first, with the host.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DLog.h"
#include "platform/os/Forms.h"

namespace zelvo::bench {

class TBenchEngine {
public:
  // Name titles the window and the messages; BasePath is the engine's data folder.
  TBenchEngine(const char* Name, int Width, int Height, const std::string& BasePath) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Application().Initialize();
    Zelvo3DLogForm = &Log;
    Window = std::make_unique<TForm>(nullptr);
    if (!Window->CreateHandle(Name, 0, 0, Width, Height, SDL_WINDOW_OPENGL))
      std::fprintf(stderr, "%s: no window (%s)\n", Name, LastError().c_str());
    Engine = std::make_unique<TZelvo3D_Engine>(Window.get(), BasePath);
    Zelvo3D_Engine = Engine.get();
    Engine->InitDevice(Window->WindowID(), Width, Height, 32);
  }
  ~TBenchEngine() {
    Log.Clear();
    Zelvo3D_Engine = nullptr;
    Engine.reset();
    Window.reset();
    Zelvo3DLogForm = nullptr;
    Application().Finalize();
  }
  TBenchEngine(const TBenchEngine&) = delete;
  TBenchEngine& operator=(const TBenchEngine&) = delete;

  TZelvo3DLogForm Log;
  std::unique_ptr<TForm> Window;
  std::unique_ptr<TZelvo3D_Engine> Engine;
};

}  // namespace zelvo::bench
