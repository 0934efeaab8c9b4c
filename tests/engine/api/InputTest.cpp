// A host binds actions to input codes and polls them after each frame, with keys and buttons
// pushed to the engine window the way the desktop delivers them.
#include "ApiHost.h"

namespace zelvo::host {
namespace {

// What Zelvo3DInputGetInput answered; the outputs start as markers.
struct TPoll {
  int32_t Down;
  int32_t Value;
  uint8_t Pressed;
};

TPoll Poll(std::string_view Action) {
  TPoll P{-1, -7, 0xEE};
  P.Down = Zelvo3DInputGetInput(Text(Action), &P.Value, &P.Pressed);
  return P;
}

void ExpectPoll(std::string_view Action, int32_t Down, uint8_t Pressed) {
  const TPoll P = Poll(Action);
  EXPECT_EQ(P.Down, Down) << Action;
  EXPECT_EQ(P.Pressed, Pressed) << Action;
  EXPECT_EQ(P.Value, 0) << Action;
}

TEST(Input, BindingsFollowTheEngineWindowsKeysAndButtonsFrameByFrame) {
  Init();
  SDL_Window* Engine = FindWindow(EngineTitle);
  ASSERT_NE(Engine, nullptr);
  // The offscreen driver never focuses a window; the desktop would.
  PushWindowEvent(Engine, SDL_WINDOWEVENT_FOCUS_GAINED);
  Frame();

  const int32_t VirtualKeys[][2] = {{0x26, 200}, {0x28, 208}, {0x25, 203}, {0x27, 205},
                                    {0x20, 57},  {0x41, 30},  {0x1B, 1},   {0x07, 0}};
  for (const auto& [Key, Code] : VirtualKeys) EXPECT_EQ(Zelvo3DInputASCIItoKey(Key), Code) << Key;

  Zelvo3DInputCreateBinding(Text("Up"), 57);
  Zelvo3DInputCreateBinding(Text("Up"), Zelvo3DInputASCIItoKey(0x26));  // the same binding, moved
  Zelvo3DInputCreateBinding(Text("Select"), 57);
  Zelvo3DInputCreateBinding(Text("Click"), 2057);
  const TPoll Missing = Poll("Missing");
  EXPECT_EQ(Missing.Down, 0);
  EXPECT_EQ(Missing.Value, -7);
  EXPECT_EQ(Missing.Pressed, 0xEE);

  PushKey(Engine, true, SDL_SCANCODE_UP);
  Frame();
  ExpectPoll("Up", 1, 1);
  ExpectPoll("Select", 0, 0);
  Frame();
  ExpectPoll("Up", 1, 0);
  PushKey(Engine, false, SDL_SCANCODE_UP);
  Frame();
  ExpectPoll("Up", 0, 0);

  SDL_Event Button{};
  Button.type = SDL_MOUSEBUTTONDOWN;
  Button.button.windowID = SDL_GetWindowID(Engine);
  Button.button.button = SDL_BUTTON_LEFT;
  Button.button.state = SDL_PRESSED;
  Push(Button);
  Frame();
  ExpectPoll("Click", 1, 1);

  // A hidden engine window draws no frame and polls nothing, but leaves no press to be seen again.
  PushKey(Engine, true, SDL_SCANCODE_SPACE);
  Frame();
  ExpectPoll("Select", 1, 1);
  SDL_HideWindow(Engine);
  Frame();
  ExpectPoll("Select", 1, 0);
  Frame();
  ExpectPoll("Select", 1, 0);

  Zelvo3DInputDeleteDinding(Text("Up"));
  EXPECT_EQ(Poll("Up").Value, -7);
  ExpectPoll("Select", 1, 0);
  Zelvo3DInputClearAll();
  EXPECT_EQ(Poll("Select").Pressed, 0xEE);
  EXPECT_EQ(Poll("Click").Pressed, 0xEE);
  UnInit();
}

}  // namespace
}  // namespace zelvo::host
