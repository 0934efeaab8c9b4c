#pragma once
// What a host of the engine library does, written as a host would: length-byte texts, a message
// pump that keeps the library's contract (window handlers in the window data, posted calls, the
// quit message), the start-up wait and the engine window's events. Only the exports and SDL are used.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/DesktopEvents.h"
#include "tests/support/HostWindows.h"
#include "tests/support/KeepLibrariesLoaded.h"
#include "engine/api/EngineForm.h"
#include "engine/api/EngineFunctions.h"
#include "engine/api/EngineInput.h"

namespace zelvo::host {

// A text going in: a length byte, then the characters.
class Text {
public:
  Text(std::string_view S) {
    FBytes[0] = static_cast<uint8_t>(S.size());
    std::memcpy(FBytes + 1, S.data(), S.size());
  }
  operator const uint8_t*() const { return FBytes; }

private:
  uint8_t FBytes[256];
};

// A text that came out: the length byte's count of characters.
inline std::string Read(const uint8_t* Buffer) { return std::string(reinterpret_cast<const char*>(Buffer + 1), Buffer[0]); }

// The desktop's events and the windows by title, as every test host has them.
using test::FindWindow;
using test::NowMs;
using test::PushKey;
using test::PushWindowEvent;
inline void Push(SDL_Event E) { test::PushEvent(E); }

// The window an event names, 0 for none.
inline uint32_t EventWindow(const SDL_Event& E) {
  switch (E.type) {
    case SDL_WINDOWEVENT: return E.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return E.key.windowID;
    case SDL_TEXTINPUT: return E.text.windowID;
    case SDL_MOUSEMOTION: return E.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return E.button.windowID;
    case SDL_MOUSEWHEEL: return E.wheel.windowID;
    default: return 0;
  }
}

// Quit messages the pump has taken.
inline int QuitMessages = 0;

// Dispatches every pending event as the contract says.
inline void Pump() {
  struct THandler {
    void (*Handle)(void* Self, const SDL_Event* Event);
    void* Self;
  };
  SDL_Event E;
  while (SDL_PollEvent(&E)) {
    if (E.type == SDL_USEREVENT && E.user.code == 0x5A33) {
      reinterpret_cast<void (*)(void*)>(E.user.data1)(E.user.data2);
    } else if (E.type == SDL_USEREVENT && E.user.code == 0x5A51) {
      ++QuitMessages;
    } else if (SDL_Window* W = SDL_GetWindowFromID(EventWindow(E))) {
      auto* H = static_cast<THandler*>(SDL_GetWindowData(W, "Zelvo3D.Handler"));
      if (H && H->Handle) H->Handle(H->Self, &E);
    }
  }
}

inline constexpr std::string_view EngineTitle = "Host - Zelvo3D Game Engine";
inline constexpr std::string_view LogTitle = "Zelvo3D Log";

// Starts the library on the fixture data folder.
inline void Init() {
  Zelvo3DInit(Text(ZELVO_FIXTURES "/api/"), Text("Host"), 320, 240, 32);
  Pump();
}

inline int IntroEnds = 0;
inline void CountIntroEnd() { ++IntroEnds; }

// Renders until the start-up time is over (its callback counts the end); false after 10 s.
inline bool RenderUntilIntroEnd() {
  Zelvo3DSetIntroEndCallback(&CountIntroEnd);
  const double Start = NowMs();
  while (IntroEnds == 0 && NowMs() - Start < 10000) {
    Pump();
    Zelvo3DRender(0.02f);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return IntroEnds == 1;
}

// One frame as a host runs it: its events, then the render.
inline void Frame(float Seconds = 0.02f) {
  Pump();
  Zelvo3DRender(Seconds);
}

// Stops the library, keeping the GL driver loaded so that its leaks stay recognisable.
inline void UnInit() {
  KeepLibrariesLoaded();
  Zelvo3DUnInit();
  Pump();
}

}  // namespace zelvo::host
