#pragma once
// What a test host of the library or the game looks for: the windows by their titles, a steady clock.
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdint>
#include <string_view>

namespace zelvo::test {

// Milliseconds of a steady clock.
inline double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The window whose title is Title, nullptr when there is none.
inline SDL_Window* FindWindow(std::string_view Title) {
  for (uint32_t ID = 1; ID < 256; ++ID)
    if (SDL_Window* W = SDL_GetWindowFromID(ID); W && Title == SDL_GetWindowTitle(W)) return W;
  return nullptr;
}

}  // namespace zelvo::test
