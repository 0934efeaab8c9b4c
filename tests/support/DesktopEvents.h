#pragma once
// Input as the desktop delivers it to a window, pushed on SDL's queue for the next pump.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace zelvo::test {

inline void PushEvent(SDL_Event E) { ASSERT_EQ(SDL_PushEvent(&E), 1) << SDL_GetError(); }

// The mouse moved to pixel (X, Y) of the client area.
inline void PushMotion(SDL_Window* Window, int X, int Y) {
  SDL_Event E{};
  E.type = SDL_MOUSEMOTION;
  E.motion.windowID = SDL_GetWindowID(Window);
  E.motion.x = X;
  E.motion.y = Y;
  PushEvent(E);
}

// The left button pressed (SDL_MOUSEBUTTONDOWN) or released (SDL_MOUSEBUTTONUP) at pixel (X, Y).
inline void PushButton(SDL_Window* Window, uint32_t Type, int X, int Y) {
  SDL_Event E{};
  E.type = Type;
  E.button.windowID = SDL_GetWindowID(Window);
  E.button.button = SDL_BUTTON_LEFT;
  E.button.state = Type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  E.button.x = X;
  E.button.y = Y;
  PushEvent(E);
}

// The mouse moved to pixel (X, Y) of the client area, then a left press and release there.
inline void PushClick(SDL_Window* Window, int X, int Y) {
  PushMotion(Window, X, Y);
  PushButton(Window, SDL_MOUSEBUTTONDOWN, X, Y);
  PushButton(Window, SDL_MOUSEBUTTONUP, X, Y);
}

// A key pressed or released.
inline void PushKey(SDL_Window* Window, bool Down, SDL_Scancode Code) {
  SDL_Event E{};
  E.type = Down ? SDL_KEYDOWN : SDL_KEYUP;
  E.key.windowID = SDL_GetWindowID(Window);
  E.key.state = Down ? SDL_PRESSED : SDL_RELEASED;
  E.key.keysym.scancode = Code;
  PushEvent(E);
}

// An event of the window itself, as its frame sends it (SDL_WINDOWEVENT_CLOSE for the close box).
inline void PushWindowEvent(SDL_Window* Window, SDL_WindowEventID Id) {
  SDL_Event E{};
  E.type = SDL_WINDOWEVENT;
  E.window.windowID = SDL_GetWindowID(Window);
  E.window.event = static_cast<uint8_t>(Id);
  PushEvent(E);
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
