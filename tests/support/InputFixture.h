/*
 * Test base for the input bindings. SetUp starts the application, flushes the SDL queue, empties
 * the global InputBindings table and makes a hidden 64x64 form. The helpers build SDL events
 * addressed to the form's WindowID and push them on the queue. Nothing reaches the form until Pump
 * runs ProcessMessages. Tests call Bind, push events, Pump, then read the binding back with At.
 */
#pragma once
// A hidden engine window and the binding table, fed with SDL events pushed the way a host's
// events arrive: through the queue and the window's handler.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/services/Zelvo3DInput.h"
#include "platform/os/Forms.h"

namespace zelvo {

class InputFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Application().Initialize();
    // Clears events left by earlier tests so the new form only sees its own.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    InputBindings.clear();
    Form = std::make_unique<TForm>(nullptr);
    ASSERT_TRUE(Form->CreateHandle("Engine", 0, 0, 64, 64, 0)) << LastError();
  }
  void TearDown() override {
    // The form goes first. What its destruction posts is then processed and flushed before
    // Finalize, so the next test starts empty.
    Form.reset();
    Application().ProcessMessages();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Application().Finalize();
    InputBindings.clear();
  }

  void Pump() { Application().ProcessMessages(); }
  // A failed ASSERT here returns from Push only, not from the calling test.
  void Push(SDL_Event E) { ASSERT_EQ(SDL_PushEvent(&E), 1) << SDL_GetError(); }
  void WindowEvent(SDL_WindowEventID Id) {
    SDL_Event E{};
    E.type = SDL_WINDOWEVENT;
    E.window.windowID = Form->WindowID();
    E.window.event = static_cast<uint8_t>(Id);
    Push(E);
  }
  void Focus(bool Gained) { WindowEvent(Gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST); }
  void Key(bool Down, SDL_Scancode Code, bool Repeat = false) {
    SDL_Event E{};
    E.type = Down ? SDL_KEYDOWN : SDL_KEYUP;
    E.key.windowID = Form->WindowID();
    E.key.state = Down ? SDL_PRESSED : SDL_RELEASED;
    E.key.repeat = Repeat ? 1 : 0;
    E.key.keysym.scancode = Code;
    Push(E);
  }
  void Motion(int X, int Y) {
    SDL_Event E{};
    E.type = SDL_MOUSEMOTION;
    E.motion.windowID = Form->WindowID();
    // Only relative movement is set; the absolute x and y stay 0.
    E.motion.xrel = X;
    E.motion.yrel = Y;
    Push(E);
  }
  void Wheel(int Notches) {
    SDL_Event E{};
    E.type = SDL_MOUSEWHEEL;
    E.wheel.windowID = Form->WindowID();
    E.wheel.y = Notches;
    Push(E);
  }
  void Button(bool Down, uint8_t SdlButton) {
    SDL_Event E{};
    E.type = Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    E.button.windowID = Form->WindowID();
    E.button.button = SdlButton;
    // The state field is left 0; only the event type tells a press from a release.
    Push(E);
  }

  // Appends a binding to the table and returns its index.
  size_t Bind(const std::string& Name, int32_t Code) {
    InputBindings.push_back(TZelvo3D_InputActions{Name, Code});
    // The index stays valid until TearDown clears the table. At checks it and throws on a bad
    // index.
    return InputBindings.size() - 1;
  }
  const TZelvo3D_InputActions& At(size_t Index) const { return InputBindings.at(Index); }

  std::unique_ptr<TForm> Form;
};

}  // namespace zelvo
