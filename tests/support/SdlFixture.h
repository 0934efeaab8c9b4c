#pragma once
// SDL started for one test, every message box recorded instead of shown, the queue left empty.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/os/Dialogs.h"
#include "platform/os/Forms.h"

namespace zelvo {

class SdlTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application().Initialize();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SetMessageBoxSeam([this](const TMessageBox& Box) {
      Boxes.push_back(Box);
      return TModalResult::mrOK;
    });
  }
  void TearDown() override {
    SetMessageBoxSeam({});
    Application().OnIdle = nullptr;
    Application().ProcessMessages();  // frees what is still posted
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Application().Finalize();
  }
  std::vector<TMessageBox> Boxes;
};

}  // namespace zelvo
