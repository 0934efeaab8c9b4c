#pragma once
// Input as the desktop delivers it to a window, pushed on SDL's queue for the next pump.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace zelvo::test {

inline void PushEvent(SDL_Event E) { ASSERT_EQ(SDL_PushEvent(&E), 1) << SDL_GetError(); }

// The mouse moved to pixel (X, Y) of the client area, then a left press and release there.
inline void PushClick(SDL_Window* Window, int X, int Y) {
  SDL_Event E{};
  E.type = SDL_MOUSEMOTION;
  E.motion.windowID = SDL_GetWindowID(Window);
  E.motion.x = X;
  E.motion.y = Y;
  PushEvent(E);
  for (const uint32_t Type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    E = {};
    E.type = Type;
    E.button.windowID = SDL_GetWindowID(Window);
    E.button.button = SDL_BUTTON_LEFT;
    E.button.state = Type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    E.button.x = X;
    E.button.y = Y;
    PushEvent(E);
  }
}

// Line typed into the window's text field, then Enter.
inline void PushTypedLine(SDL_Window* Window, const char* Line) {
  SDL_Event E{};
  E.type = SDL_TEXTINPUT;
  E.text.windowID = SDL_GetWindowID(Window);
  std::strncpy(E.text.text, Line, sizeof E.text.text - 1);
  PushEvent(E);
  for (const uint32_t Type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event K{};
    K.type = Type;
    K.key.windowID = SDL_GetWindowID(Window);
    K.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    K.key.keysym.scancode = SDL_SCANCODE_RETURN;
    K.key.keysym.sym = SDLK_RETURN;
    PushEvent(K);
  }
}

}  // namespace zelvo::test
