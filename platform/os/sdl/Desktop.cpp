/*
 * Converts between numeric window handles and SDL windows, where the handles are SDL window IDs
 * and 0 means none, and wraps window geometry, cursor visibility and the terminal bell.
 */
#include "platform/os/Desktop.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>

namespace zelvo {

SDL_Window* WindowOfHandle(TWindowHandle Handle) { return Handle ? SDL_GetWindowFromID(Handle) : nullptr; }

TWindowHandle HandleOfWindow(SDL_Window* Window) { return Window ? SDL_GetWindowID(Window) : 0; }

bool GetWindowRect(TWindowHandle Window, TWindowRect& Rect) {
  SDL_Window* w = WindowOfHandle(Window);
  if (!w) return false;
  SDL_GetWindowPosition(w, &Rect.Left, &Rect.Top);
  SDL_GetWindowSize(w, &Rect.Width, &Rect.Height);
  return true;
}

void SetWindowRect(TWindowHandle Window, const TWindowRect& Rect) {
  SDL_Window* w = WindowOfHandle(Window);
  if (!w) return;
  // Always-on-top is dropped and the window is shown after being placed.
  SDL_SetWindowAlwaysOnTop(w, SDL_FALSE);
  SDL_SetWindowPosition(w, Rect.Left, Rect.Top);
  SDL_SetWindowSize(w, Rect.Width, Rect.Height);
  SDL_ShowWindow(w);
}

void ShowCursor(bool Show) {
  // Does nothing before SDL's video subsystem is up.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(Show ? SDL_ENABLE : SDL_DISABLE);
}

void Beep() {
  // The bell goes out only to a terminal, so a redirected error stream never gets the control
  // character.
  if (isatty(STDERR_FILENO)) {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  }
}

}  // namespace zelvo
