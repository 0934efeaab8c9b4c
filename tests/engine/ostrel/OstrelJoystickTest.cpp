/*
 * Checks TOstrelInput against two virtual SDL controllers: one joystick object per controller, the
 * codes each joystick writes, dead zone and range settings, reinitialising after a controller is
 * removed, and loss of focus. Per the expected values, joystick j's codes start at 3000 + 1000*j.
 * Buttons come first, the hat from +100, axes from +200 and sliders from +300, and full travel
 * reads 1000 or -1000. The controllers are attached before the component is made, and Start
 * repeats the engine's device set-up before any frame is read.
 */
#include "engine/ostrel/OstrelInput.h"

#include "tests/support/InputFixture.h"

namespace zelvo {
namespace {

// Two virtual controllers (eight axes, the last two the sliders; 32 buttons; one hat) attached
// before the component starts.
class JoystickTest : public InputFixture {
protected:
  void SetUp() override {
    InputFixture::SetUp();
    // The joystick subsystem must be up before virtual controllers can be attached.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    for (int i = 0; i < 2; ++i) {
      const int Index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 8, 32, 1);
      ASSERT_GE(Index, 0) << SDL_GetError();
      // Each controller is opened so the test can set its buttons, hat and axes.
      Pads.push_back(SDL_JoystickOpen(Index));
      ASSERT_NE(Pads.back(), nullptr) << SDL_GetError();
    }
    Input = NewComponent<TOstrelInput>(Form.get());
  }
  void TearDown() override {
    // The form goes first and frees the component before the controllers are closed. The loop then
    // detaches index 0 until none are left.
    Form.reset();
    for (SDL_Joystick* Pad : Pads) SDL_JoystickClose(Pad);
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    InputFixture::TearDown();
  }
  // What the engine's input object does at device set-up.
  void Start() {
    Input->Initialize();
    // Joysticks start disabled, so each one is enabled after Initialize has made it.
    for (int i = 0; i < Input->JoystickCount(); ++i) Input->GetJoystick(i)->SetEnabled(true);
    Focus(true);
    Pump();
  }
  void Frame() {
    Pump();
    Input->Update();
  }

  std::vector<SDL_Joystick*> Pads;
  TOstrelInput* Input = nullptr;
};

TEST_F(JoystickTest, EveryControllerGetsAJoystickWhoseCodesFollowItsPlace) {
  Start();
  ASSERT_EQ(Input->JoystickCount(), 2);
  EXPECT_EQ(Input->GetJoystick(0), Input->Joystick());
  // Indices out of range return null.
  EXPECT_EQ(Input->GetJoystick(-1), nullptr);
  EXPECT_EQ(Input->GetJoystick(2), nullptr);
  for (int j = 0; j < 2; ++j) {
    EXPECT_TRUE(Input->GetJoystick(j)->Initialized()) << j;
    EXPECT_EQ(Input->GetJoystick(j)->DeviceIndex(), j);
    EXPECT_EQ(Input->GetJoystick(j)->ButtonCount(), 32);
    EXPECT_EQ(Input->GetJoystick(j)->AxesCount(), 8);
    EXPECT_FALSE(Input->GetJoystick(j)->ProductName.empty());
  }

  const struct {
    int32_t Code;
    bool Down;
    int32_t Value;
  } Expected[] = {
      {3000, false, 0}, {3005, true, 0},   {3031, true, 0},     {3100, true, 0}, {3101, false, 0},
      {3200, true, 1000}, {3201, false, 0}, {3205, false, 0},   {3300, true, -1000}, {3301, false, 0},
      {4005, false, 0}, {4007, true, 0},   {4100, false, 0},    {4201, true, 1000}, {5005, false, 0},
  };
  // Bindings are added in table order, so At(i) is the binding for Expected[i].
  for (const auto& E : Expected) Bind(std::to_string(E.Code), E.Code);
  SDL_JoystickSetVirtualButton(Pads[0], 5, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(Pads[0], 31, SDL_PRESSED);
  SDL_JoystickSetVirtualHat(Pads[0], 0, SDL_HAT_LEFT);
  SDL_JoystickSetVirtualAxis(Pads[0], 0, 32767);
  // Axis 6 is the first slider, so its full negative travel shows at 3300 as -1000.
  SDL_JoystickSetVirtualAxis(Pads[0], 6, -32768);
  SDL_JoystickSetVirtualButton(Pads[1], 7, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(Pads[1], 1, 32767);
  Frame();
  for (size_t i = 0; i < std::size(Expected); ++i) {
    EXPECT_EQ(At(i).Down, Expected[i].Down) << At(i).Code;
    EXPECT_EQ(At(i).Pressed, Expected[i].Down) << At(i).Code;
    EXPECT_EQ(At(i).Value, Expected[i].Value) << At(i).Code;
  }
  Frame();
  EXPECT_TRUE(At(1).Down);
  EXPECT_FALSE(At(1).Pressed);
  // Once the hat is centred and axis 0 is back at zero, their bindings read released with a zero
  // value.
  SDL_JoystickSetVirtualHat(Pads[0], 0, SDL_HAT_CENTERED);
  SDL_JoystickSetVirtualAxis(Pads[0], 0, 0);
  Frame();
  EXPECT_FALSE(At(3).Down);
  EXPECT_FALSE(At(5).Down);
  EXPECT_EQ(At(5).Value, 0);
}

TEST_F(JoystickTest, SettingsAreClampedAndReachTheController) {
  TJoystick& First = *Input->Joystick();
  // Settings made before Start are clamped: a dead zone of 150 becomes 100, a negative range
  // becomes 0, and an axis index with no setting reads as 0.
  First.SetDeadZone(0, 150);
  First.SetRange(4, -5);
  First.SetRangeZ(300);
  EXPECT_EQ(First.DeadZoneX(), 100);
  EXPECT_EQ(First.RangeY(), 0);
  EXPECT_EQ(First.GetRange(80), 0);
  EXPECT_EQ(First.GetDeadZone(-1), 0);
  First.SetRange(80, 5);  // ignored
  First.SetDeadZone(4, 0);
  First.SetDeadZone(8, 0);
  Start();
  const size_t X = Bind("X", 3200), Y = Bind("Y", 3201), Z = Bind("Z", 3202), OtherZ = Bind("Z1", 4202);
  for (SDL_Joystick* Pad : Pads)
    for (int Axis = 0; Axis < 3; ++Axis) SDL_JoystickSetVirtualAxis(Pad, Axis, 32767);
  Frame();
  EXPECT_FALSE(At(X).Down);  // all of the travel is dead
  EXPECT_FALSE(At(Y).Down);  // a range of 0
  EXPECT_EQ(At(Z).Value, 300);
  EXPECT_EQ(At(OtherZ).Value, 300);  // the second joystick took the first one's settings
  EXPECT_EQ(Input->GetJoystick(1)->DeadZoneX(), 100);
}

TEST_F(JoystickTest, ExtraJoysticksAreMadeAgainOnEveryInitialize) {
  Start();
  ASSERT_EQ(Input->JoystickCount(), 2);
  // The second controller is removed before a new Initialize, so the list shrinks to one joystick.
  SDL_JoystickClose(Pads.back());
  Pads.pop_back();
  SDL_JoystickDetachVirtual(1);
  Input->Initialize();
  EXPECT_EQ(Input->JoystickCount(), 1);
  // Finalize drops the input system object but keeps the remaining joystick and its device object.
  Input->Finalize();
  EXPECT_EQ(Input->JoystickCount(), 1);
  EXPECT_EQ(Input->DirectInput(), nullptr);
  EXPECT_TRUE(Input->Joystick()->Initialized());  // the first keeps its device object
}

TEST_F(JoystickTest, ALostFocusKeepsTheJoystickBindings) {
  Start();
  const size_t Button = Bind("Button", 3001);
  SDL_JoystickSetVirtualButton(Pads[0], 1, SDL_PRESSED);
  Frame();
  ASSERT_TRUE(At(Button).Pressed);
  // Unlike keys, joystick bindings stay held while the focus is lost, even after the button is
  // released. The first frame with the focus back clears them.
  Focus(false);
  SDL_JoystickSetVirtualButton(Pads[0], 1, SDL_RELEASED);
  Frame();
  EXPECT_TRUE(At(Button).Down);
  EXPECT_FALSE(At(Button).Pressed);
  Focus(true);
  Frame();
  EXPECT_FALSE(At(Button).Down);
}

}  // namespace
}  // namespace zelvo
