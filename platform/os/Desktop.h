#pragma once
// The desktop around the windows: window placement by handle, the mouse cursor, the alert sound.
#include <cstdint>

struct SDL_Window;

namespace zelvo {

// A window handle: SDL's id of the window, 0 for none. Unlike the window object it is safe to keep
// after the window has been destroyed.
using TWindowHandle = uint32_t;

// A window's place: the client area's top-left corner on the desktop and its size.
struct TWindowRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TWindowRect&) const = default;
};

// The window of a handle; nullptr when there is none (any more).
SDL_Window* WindowOfHandle(TWindowHandle Handle);
// The handle of a window; 0 for nullptr.
TWindowHandle HandleOfWindow(SDL_Window* Window);
// Where the window is; false, and Rect untouched, when the window does not exist.
bool GetWindowRect(TWindowHandle Window, TWindowRect& Rect);
// Moves and sizes the window to Rect, not above other windows, and shows it; nothing when the
// window does not exist.
void SetWindowRect(TWindowHandle Window, const TWindowRect& Rect);
// Shows or hides the mouse cursor.
void ShowCursor(bool Show);
// The alert sound: the desktop has none of its own, so it rings the terminal's bell when the error
// stream is a terminal and does nothing otherwise.
void Beep();

}  // namespace zelvo
