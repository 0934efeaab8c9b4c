/*
 * Drives the input layer's window, keyboard, mouse and joystick objects with hand-made SDL events
 * and a virtual controller, and checks what each reads. A hidden SDL window is tracked by an
 * InputWindow, and every synthetic event goes through its HandleEvent. Devices are built on that
 * window, need cooperation set and Acquire called before Read or Poll give Ok, and lose input with
 * the focus. Joystick tests also hold an InputSystem and a virtual SDL joystick whose axes, hat
 * and buttons are set directly before each Poll.
 */
#include "platform/input/Input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace zelvo::input {
namespace {

// A hidden window whose input state the tests feed with events by hand.
class WindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Each init here is matched by the quit in TearDown, so SDL's count of users of the video
    // subsystem stays balanced from test to test.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    Sdl = SDL_CreateWindow("input", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(Sdl, nullptr) << SDL_GetError();
    // Tracking ties Window to this SDL window; the helpers below stamp every event with its ID.
    Window.Track(Sdl);
  }
  void TearDown() override {
    if (Sdl) SDL_DestroyWindow(Sdl);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  uint32_t Id() const { return SDL_GetWindowID(Sdl); }
  bool Focus(bool Gained) {
    SDL_Event E{};
    E.type = SDL_WINDOWEVENT;
    E.window.windowID = Id();
    E.window.event = Gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    return Window.HandleEvent(E);
  }
  // A WindowId of 0 means this window; any other value sends a key that belongs elsewhere, for
  // which HandleEvent is expected to return false.
  bool Key(bool Down, SDL_Scancode Code, uint32_t WindowId = 0) {
    SDL_Event E{};
    E.type = Down ? SDL_KEYDOWN : SDL_KEYUP;
    E.key.windowID = WindowId ? WindowId : Id();
    E.key.keysym.scancode = Code;
    return Window.HandleEvent(E);
  }
  // Only the relative motion is set; the mouse device sums these between reads.
  void Motion(int X, int Y) {
    SDL_Event E{};
    E.type = SDL_MOUSEMOTION;
    E.motion.windowID = Id();
    E.motion.xrel = X;
    E.motion.yrel = Y;
    Window.HandleEvent(E);
  }
  // A flipped direction negates the reported notches: in the mouse test 1 normal notch reads as Z
  // 120 and 2 flipped ones as -240.
  void Wheel(int Notches, bool Flipped) {
    SDL_Event E{};
    E.type = SDL_MOUSEWHEEL;
    E.wheel.windowID = Id();
    E.wheel.y = Notches;
    E.wheel.direction = Flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    Window.HandleEvent(E);
  }
  void Button(bool Down, uint8_t SdlButton) {
    SDL_Event E{};
    E.type = Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    E.button.windowID = Id();
    E.button.button = SdlButton;
    Window.HandleEvent(E);
  }

  SDL_Window* Sdl = nullptr;
  InputWindow Window;
};

using KeyboardTest = WindowTest;
using MouseTest = WindowTest;

TEST_F(KeyboardTest, KeysOfItsOwnWindowAreHeldUntilReleasedOrTheFocusGoes) {
  EXPECT_TRUE(Key(true, SDL_SCANCODE_SPACE));
  EXPECT_TRUE(Key(true, SDL_SCANCODE_UP));
  EXPECT_FALSE(Key(true, SDL_SCANCODE_A, Id() + 1));  // another window's key
  // Keys() has its own key numbering, not SDL's scancodes, and marks a held key with 0x80.
  EXPECT_EQ(Window.Keys()[57], 0x80);
  EXPECT_EQ(Window.Keys()[200], 0x80);
  EXPECT_EQ(Window.Keys()[30], 0);
  Key(false, SDL_SCANCODE_SPACE);
  EXPECT_EQ(Window.Keys()[57], 0);
  // Losing the focus releases every key still held.
  Focus(false);
  EXPECT_EQ(Window.Keys()[200], 0);  // its key-up goes to whichever window has the focus now
}

TEST_F(KeyboardTest, AForegroundDeviceReadsOnlyWhileAcquiredWithTheFocus) {
  Keyboard Device(Window);
  // The first cooperation flag asks for foreground access: Read then gives InputLost unless
  // Acquire was called while the window had the focus.
  ASSERT_TRUE(Device.SetCooperation({true, false}));
  KeyState Keys{};
  Device.Acquire();  // no focus yet: refused
  EXPECT_EQ(Device.Read(Keys), ReadResult::InputLost);
  Focus(true);
  // Gaining the focus does not make the earlier refused Acquire take effect.
  EXPECT_EQ(Device.Read(Keys), ReadResult::InputLost);
  Device.Acquire();
  Key(true, SDL_SCANCODE_W);
  ASSERT_EQ(Device.Read(Keys), ReadResult::Ok);
  EXPECT_EQ(Keys[17], 0x80);
  Focus(false);
  EXPECT_EQ(Device.Read(Keys), ReadResult::InputLost);
  Focus(true);  // regaining the focus does not acquire by itself
  EXPECT_EQ(Device.Read(Keys), ReadResult::InputLost);
  Device.Acquire();
  EXPECT_EQ(Device.Read(Keys), ReadResult::Ok);
}

TEST_F(KeyboardTest, ABackgroundDeviceReadsWithoutTheFocus) {
  Keyboard Device(Window);
  // With the first flag false, Acquire works and Read gives Ok although the window never got the
  // focus.
  ASSERT_TRUE(Device.SetCooperation({false, false}));
  Device.Acquire();
  KeyState Keys{};
  EXPECT_EQ(Device.Read(Keys), ReadResult::Ok);
}

TEST(Keyboard, NoCooperationWithoutAWindow) {
  // An InputWindow that tracks no SDL window, so cooperation is refused.
  InputWindow None;
  Keyboard Device(None);
  EXPECT_FALSE(Device.SetCooperation({true, false}));
}

TEST_F(MouseTest, MovementSinceTheLastReadWheelNotchesAndButtons) {
  Focus(true);
  Mouse Device(Window);
  ASSERT_TRUE(Device.SetCooperation({true, false}));
  Device.Acquire();
  Motion(3, -2);
  Motion(4, 0);
  Wheel(1, false);
  MouseState State;
  // Motions add up between reads: X is 3 + 4 = 7, Y is -2 + 0 = -2, and one normal notch is 120.
  ASSERT_EQ(Device.Read(State), ReadResult::Ok);
  EXPECT_EQ(State.X, 7);
  EXPECT_EQ(State.Y, -2);
  EXPECT_EQ(State.Z, 120);
  Wheel(2, true);
  // The read cleared the movement, so X is 0; two flipped notches give -(2 × 120) = -240.
  ASSERT_EQ(Device.Read(State), ReadResult::Ok);
  EXPECT_EQ(State.X, 0);
  EXPECT_EQ(State.Z, -240);

  // SDL numbers middle and right the other way round.
  const struct {
    uint8_t Sdl;
    int Button;
  } Buttons[] = {{SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_MIDDLE, 2}, {SDL_BUTTON_X1, 3}};
  // Each pass presses one mapped button along with X2, expects only that button's slot at 0x80,
  // then releases it so the next pass starts clear.
  for (const auto& B : Buttons) {
    Button(true, B.Sdl);
    Button(true, SDL_BUTTON_X2);  // the fifth button has no place
    ASSERT_EQ(Device.Read(State), ReadResult::Ok);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(State.Buttons[i], i == B.Button ? 0x80 : 0) << int{B.Sdl} << " " << i;
    Button(false, B.Sdl);
  }
}

TEST_F(MouseTest, MovementWhileUnacquiredIsNeverReported) {
  Focus(true);
  Mouse Device(Window);
  ASSERT_TRUE(Device.SetCooperation({true, false}));
  Device.Acquire();
  MouseState State;
  Focus(false);
  Motion(50, 50);
  // The 50,50 motion came while the focus was lost and the 20,20 one while focused but not yet
  // reacquired; neither may show in the next Ok read, which holds only the 1,0 motion.
  EXPECT_EQ(Device.Read(State), ReadResult::InputLost);
  Motion(20, 20);
  Focus(true);
  Device.Acquire();
  Motion(1, 0);
  ASSERT_EQ(Device.Read(State), ReadResult::Ok);
  EXPECT_EQ(State.X, 1);
  EXPECT_EQ(State.Y, 0);
}

// A virtual controller with eight axes (the last two the sliders), one hat and 32 buttons.
class JoystickTest : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    std::string Error;
    System = InputSystem::Create(Error);
    ASSERT_NE(System, nullptr) << Error;
    // The arguments are the type, 8 axes, 32 buttons and 1 hat; the result is the device index the
    // Joystick is built from.
    Index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 8, 32, 1);
    ASSERT_GE(Index, 0) << SDL_GetError();
    // The test's own handle is what the SDL_JoystickSetVirtual calls use to move the controller.
    Handle = SDL_JoystickOpen(Index);
    ASSERT_NE(Handle, nullptr) << SDL_GetError();
    Focus(true);
  }
  void TearDown() override {
    if (Handle) SDL_JoystickClose(Handle);
    // Detaching is skipped once a test has reset System itself.
    if (Index >= 0 && System) SDL_JoystickDetachVirtual(Index);
    System.reset();
    WindowTest::TearDown();
  }
  // Uses EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns
  // a value; a failed open still yields a device.
  std::unique_ptr<Joystick> Open() {
    auto Device = std::make_unique<Joystick>(Window, Index);
    EXPECT_TRUE(Device->Opened());
    EXPECT_TRUE(Device->SetCooperation({true, false}));
    Device->Acquire();
    return Device;
  }

  std::unique_ptr<InputSystem> System;
  int Index = -1;
  SDL_Joystick* Handle = nullptr;
};

TEST_F(JoystickTest, AxesAreScaledToTheirRangeBeyondTheDeadZone) {
  ASSERT_EQ(System->JoystickCount(), 1);
  auto Device = Open();
  EXPECT_EQ(Device->AxesCount(), 8);
  EXPECT_EQ(Device->ButtonCount(), 32);
  JoystickState State;
  SDL_JoystickSetVirtualAxis(Handle, 0, 32767);
  SDL_JoystickSetVirtualAxis(Handle, 1, -32768);
  SDL_JoystickSetVirtualAxis(Handle, 6, 32767);
  // At the default range a full raw deflection reads as ±1000: 32767 gives 1000, -32768 gives
  // -1000, and axis 6, the first slider, 1000.
  ASSERT_EQ(Device->Poll(State), ReadResult::Ok);
  EXPECT_EQ(State.Axes[0], 1000);
  EXPECT_EQ(State.Axes[1], -1000);
  EXPECT_EQ(State.Sliders[0], 1000);

  // Range 500 with dead zone 5000, which the test treats as half the travel: raw 16383 lies inside
  // it and reads 0, and -24575, about three quarters of -32768, is halfway from the zone's edge to
  // the end, so about -250.
  EXPECT_TRUE(Device->SetRange(AxisOffset(0), 500));
  EXPECT_TRUE(Device->SetDeadZone(AxisOffset(0), 5000));
  EXPECT_TRUE(Device->SetRange(SliderOffset(0), 10));
  ASSERT_EQ(Device->Poll(State), ReadResult::Ok);
  EXPECT_EQ(State.Axes[0], 500);
  EXPECT_EQ(State.Sliders[0], 10);
  SDL_JoystickSetVirtualAxis(Handle, 0, 16383);  // just inside half the travel
  ASSERT_EQ(Device->Poll(State), ReadResult::Ok);
  EXPECT_EQ(State.Axes[0], 0);
  SDL_JoystickSetVirtualAxis(Handle, 0, -24575);  // three quarters: half the way past the dead zone
  ASSERT_EQ(Device->Poll(State), ReadResult::Ok);
  EXPECT_NEAR(State.Axes[0], -250, 1);

  // Only offsets that start an axis or slider are taken; a hat's offset or one inside an axis is
  // refused.
  EXPECT_FALSE(Device->SetRange(32, 10));  // a hat
  EXPECT_FALSE(Device->SetRange(2, 10));   // inside an axis
  EXPECT_FALSE(Device->SetDeadZone(48, 10));
}

TEST_F(JoystickTest, HatsReadAsHundredthsOfADegreeAndButtonsAsBit7) {
  auto Device = Open();
  const struct {
    uint8_t Hat;
    uint32_t Pov;
  } Hats[] = {{SDL_HAT_CENTERED, 0xFFFFFFFFu}, {SDL_HAT_UP, 0},          {SDL_HAT_RIGHTUP, 4500},
              {SDL_HAT_RIGHT, 9000},           {SDL_HAT_RIGHTDOWN, 13500}, {SDL_HAT_DOWN, 18000},
              {SDL_HAT_LEFTDOWN, 22500},       {SDL_HAT_LEFT, 27000},     {SDL_HAT_LEFTUP, 31500}};
  JoystickState State;
  // Directions read clockwise from up in hundredths of a degree, 4500 per 45-degree step; centred
  // reads 0xFFFFFFFF.
  for (const auto& H : Hats) {
    SDL_JoystickSetVirtualHat(Handle, 0, H.Hat);
    ASSERT_EQ(Device->Poll(State), ReadResult::Ok);
    EXPECT_EQ(State.Hats[0], H.Pov) << int{H.Hat};
    EXPECT_EQ(State.Hats[1], 0xFFFFFFFFu);  // the controller has no second hat
  }
  SDL_JoystickSetVirtualButton(Handle, 5, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(Handle, 31, SDL_PRESSED);
  ASSERT_EQ(Device->Poll(State), ReadResult::Ok);
  for (int b = 0; b < 32; ++b) EXPECT_EQ(State.Buttons[b], b == 5 || b == 31 ? 0x80 : 0) << b;
}

TEST_F(JoystickTest, AForegroundControllerIsLostWithTheFocus) {
  auto Device = Open();
  JoystickState State;
  Focus(false);
  EXPECT_EQ(Device->Poll(State), ReadResult::InputLost);
  Focus(true);
  // After the focus returns, Acquire must be called again before Poll gives Ok.
  Device->Acquire();
  EXPECT_EQ(Device->Poll(State), ReadResult::Ok);
}

TEST_F(JoystickTest, AnOpenControllerOutlivesTheSystemThatFoundIt) {
  auto Device = Open();
  SDL_JoystickSetVirtualButton(Handle, 2, SDL_PRESSED);
  // The test's handle is closed and System reset, leaving Device the only holder of the
  // controller; its Poll still sees the button pressed before.
  SDL_JoystickClose(Handle);
  Handle = nullptr;
  System.reset();  // SDL would close every controller with its subsystem
  JoystickState State;
  ASSERT_EQ(Device->Poll(State), ReadResult::Ok);
  EXPECT_EQ(State.Buttons[2], 0x80);
}

TEST(Joystick, NoControllerAtAnIndexOpensNothing) {
  InputWindow None;
  std::string Error;
  auto System = InputSystem::Create(Error);
  ASSERT_NE(System, nullptr) << Error;
  // JoystickCount() is one past the last valid index, so nothing opens and Poll reports NotReady
  // rather than InputLost.
  Joystick Device(None, System->JoystickCount());
  EXPECT_FALSE(Device.Opened());
  JoystickState State;
  EXPECT_EQ(Device.Poll(State), ReadResult::NotReady);
  // An out-of-range index gives an empty name.
  EXPECT_EQ(System->JoystickName(-1), "");
}

}  // namespace
}  // namespace zelvo::input
