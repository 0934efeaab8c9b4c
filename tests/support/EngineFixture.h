#pragma once
// An engine object on a hidden window of its own, with the log form it reports to, every message
// box recorded instead of shown and the queue left empty.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/KeepLibrariesLoaded.h"
#include "tests/support/SdlFixture.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DLog.h"
#include "platform/os/Forms.h"

namespace zelvo {

class EngineTest : public SdlTest {
protected:
  void SetUp() override {
    SdlTest::SetUp();
    Zelvo3DLogForm = &Log;
    Window = std::make_unique<TForm>(nullptr);
    ASSERT_TRUE(Window->CreateHandle("Engine", 0, 0, 160, 120, SDL_WINDOW_OPENGL)) << LastError();
  }
  void TearDown() override {
    Engine.reset();
    KeepLibrariesLoaded();
    Window.reset();
    SdlTest::TearDown();
    Zelvo3DLogForm = nullptr;
  }

  // Makes the engine with the given data folder and publishes it as the library's engine.
  template <class TEngine = TZelvo3D_Engine>
  TEngine& Make(const std::string& BasePath = "") {
    auto Made = std::make_unique<TEngine>(Window.get(), BasePath);
    TEngine& Result = *Made;
    Engine = std::move(Made);
    Zelvo3D_Engine = Engine.get();
    return Result;
  }

  // Takes the quit messages waiting in the queue; how many there were.
  static int TakeQuitMessages() {
    SDL_PumpEvents();
    SDL_Event Events[16];
    int Quits = 0;
    const int Count = SDL_PeepEvents(Events, 16, SDL_GETEVENT, SDL_USEREVENT, SDL_USEREVENT);
    for (int I = 0; I < Count; ++I) {
      if (IsQuitMessage(Events[I])) ++Quits;
      else SDL_PushEvent(&Events[I]);
    }
    return Quits;
  }

  // The memo's lines that begin with Prefix.
  std::vector<std::string> LinesStartingWith(const std::string& Prefix) const {
    std::vector<std::string> Found;
    for (const std::string& Line : Log.Lines())
      if (Line.rfind(Prefix, 0) == 0) Found.push_back(Line);
    return Found;
  }

  TZelvo3DLogForm Log;
  std::unique_ptr<TForm> Window;
  std::unique_ptr<TZelvo3D_Engine> Engine;
};

}  // namespace zelvo
