/*
 * Drives TOstrelInput with synthetic SDL key, mouse and window events on the hidden form from
 * InputFixture, then checks the bindings in InputBindings after each poll. A frame first pumps the
 * queued events to the window and then calls Update, which sets Down, Pressed and Value for every
 * binding by its code. Pressed is true only in the first frame a binding reads down. Key codes
 * follow the keyboard table and 2048 to 2060 belong to the mouse. Codes below 2000 that name no
 * key read as released, and codes that no device writes keep their state. The file also covers
 * construction, loss of focus, the mouse switch, reinitialising, and the virtual-key and name
 * tables.
 */
#include "engine/ostrel/OstrelInput.h"

#include <climits>

#include "tests/support/InputFixture.h"
#include "platform/os/SysUtils.h"

namespace zelvo {
namespace {

// The component on the hidden window, initialised, with the mouse enabled and the focus given.
class InputTest : public InputFixture {
protected:
  void SetUp() override {
    InputFixture::SetUp();
    Input = NewComponent<TOstrelInput>(Form.get());
    Input->Initialize();
    // The mouse starts disabled and must be switched on here. Keys are read only once the window
    // has the focus, and the pump delivers that focus event before the first frame.
    Input->Mouse()->SetEnabled(true);
    Focus(true);
    Pump();
  }
  // One engine frame: the pending events reach the window, then the poll.
  void Frame() {
    Pump();
    Input->Update();
  }

  TOstrelInput* Input = nullptr;  // the form frees it
};

using Construction = InputFixture;

TEST_F(Construction, NeedsAFormAmongItsOwners) {
  try {
    // A component with no form anywhere among its owners throws from its constructor.
    TOstrelInput Orphan(nullptr);
    FAIL() << "made without a form";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "OstrelInput: No Form present!");
  }
  TComponent Plain(nullptr);
  EXPECT_THROW(NewComponent<TOstrelInput>(&Plain), Exception);
  // A failed NewComponent leaves nothing behind in the owner's list.
  EXPECT_EQ(Plain.ComponentCount(), 0);

  auto* Middle = NewComponent<TComponent>(Form.get());
  // The form is found through an intermediate owner, not only through the direct one.
  auto* Input = NewComponent<TOstrelInput>(Middle);
  EXPECT_EQ(Input->Form(), Form.get());
  EXPECT_FALSE(Input->Initialized());
  EXPECT_TRUE(Input->Keyboard()->Enabled());
  EXPECT_FALSE(Input->Mouse()->Enabled());
  EXPECT_FALSE(Input->Joystick()->Enabled());
  // One joystick object exists before Initialize, even with no controller attached.
  EXPECT_EQ(Input->JoystickCount(), 1);
}

TEST_F(Construction, WithoutTheInputSystemThePollChangesNothing) {
  auto* Input = NewComponent<TOstrelInput>(Form.get());
  const size_t Held = Bind("Fire", 57);
  InputBindings[Held].Down = true;
  InputBindings[Held].Pressed = true;
  Focus(true);
  Key(false, SDL_SCANCODE_SPACE);
  Pump();
  // Without Initialize, Update still clears Pressed but leaves Down as it was, even though the key
  // has been released.
  Input->Update();
  EXPECT_TRUE(At(Held).Down);
  EXPECT_FALSE(At(Held).Pressed);
}

TEST_F(Construction, ShowingTheWindowInitialisesAndTheFocusAcquires) {
  auto* Input = NewComponent<TOstrelInput>(Form.get());
  const size_t Fire = Bind("Fire", 57);
  // Showing the window initialises the component, but the keys are not read until the window also
  // gains the focus.
  WindowEvent(SDL_WINDOWEVENT_SHOWN);
  Pump();
  EXPECT_TRUE(Input->Initialized());
  EXPECT_TRUE(Input->Keyboard()->Initialized());
  Key(true, SDL_SCANCODE_SPACE);
  Pump();
  Input->Update();
  EXPECT_FALSE(At(Fire).Down);  // not acquired: the window never had the focus
  Focus(true);
  Pump();
  Input->Update();
  EXPECT_TRUE(At(Fire).Down);
}

TEST_F(InputTest, AKeyHeldOverThreeFramesIsPressedOnlyInTheFirst) {
  // Two bindings may share a code, and both follow the same key. Per the key table below, 57 is
  // Space and 28 is Enter.
  const size_t Fire = Bind("Fire", 57), Jump = Bind("Jump", 57), Other = Bind("Other", 28);
  Key(true, SDL_SCANCODE_SPACE);
  // Each row holds Down and Pressed for one frame. Repeat events while the key is held do not set
  // Pressed again.
  const bool Expected[3][2] = {{true, true}, {true, false}, {true, false}};
  for (const auto& Row : Expected) {
    Key(true, SDL_SCANCODE_SPACE, true);  // the key repeats while held
    Frame();
    for (size_t b : {Fire, Jump}) {
      EXPECT_EQ(At(b).Down, Row[0]);
      EXPECT_EQ(At(b).Pressed, Row[1]);
      EXPECT_EQ(At(b).Value, 0);
    }
    EXPECT_FALSE(At(Other).Down);
  }
  Key(false, SDL_SCANCODE_SPACE);
  Frame();
  EXPECT_FALSE(At(Fire).Down);
  EXPECT_FALSE(At(Fire).Pressed);
  // After a release, the next press counts as new and sets Pressed again.
  Key(true, SDL_SCANCODE_SPACE);
  Frame();
  EXPECT_TRUE(At(Jump).Pressed);
}

TEST_F(InputTest, EveryNamedKeyArrivesUnderItsCode) {
  const struct {
    SDL_Scancode Sdl;
    int32_t Code;
    const char* Name;
  } Keys[] = {
      {SDL_SCANCODE_ESCAPE, 1, "Esc"},         {SDL_SCANCODE_1, 2, "1"},
      {SDL_SCANCODE_2, 3, "2"},                {SDL_SCANCODE_3, 4, "3"},
      {SDL_SCANCODE_4, 5, "4"},                {SDL_SCANCODE_5, 6, "5"},
      {SDL_SCANCODE_6, 7, "6"},                {SDL_SCANCODE_7, 8, "7"},
      {SDL_SCANCODE_8, 9, "8"},                {SDL_SCANCODE_9, 10, "9"},
      {SDL_SCANCODE_0, 11, "0"},               {SDL_SCANCODE_MINUS, 12, "-"},
      {SDL_SCANCODE_EQUALS, 13, "="},          {SDL_SCANCODE_BACKSPACE, 14, "Backspace"},
      {SDL_SCANCODE_TAB, 15, "Tab"},           {SDL_SCANCODE_Q, 16, "Q"},
      {SDL_SCANCODE_W, 17, "W"},               {SDL_SCANCODE_E, 18, "E"},
      {SDL_SCANCODE_R, 19, "R"},               {SDL_SCANCODE_T, 20, "T"},
      {SDL_SCANCODE_Y, 21, "Y"},               {SDL_SCANCODE_U, 22, "U"},
      {SDL_SCANCODE_I, 23, "I"},               {SDL_SCANCODE_O, 24, "O"},
      {SDL_SCANCODE_P, 25, "P"},               {SDL_SCANCODE_LEFTBRACKET, 26, "["},
      {SDL_SCANCODE_RIGHTBRACKET, 27, "]"},    {SDL_SCANCODE_RETURN, 28, "Enter"},
      {SDL_SCANCODE_LCTRL, 29, "Left Ctrl"},   {SDL_SCANCODE_A, 30, "A"},
      {SDL_SCANCODE_S, 31, "S"},               {SDL_SCANCODE_D, 32, "D"},
      {SDL_SCANCODE_F, 33, "F"},               {SDL_SCANCODE_G, 34, "G"},
      {SDL_SCANCODE_H, 35, "H"},               {SDL_SCANCODE_J, 36, "J"},
      {SDL_SCANCODE_K, 37, "K"},               {SDL_SCANCODE_L, 38, "L"},
      {SDL_SCANCODE_SEMICOLON, 39, ";"},       {SDL_SCANCODE_APOSTROPHE, 40, "Apostrophe"},
      {SDL_SCANCODE_GRAVE, 41, "Grave"},       {SDL_SCANCODE_LSHIFT, 42, "Left Shift"},
      {SDL_SCANCODE_BACKSLASH, 43, "Backslash"}, {SDL_SCANCODE_Z, 44, "Z"},
      {SDL_SCANCODE_X, 45, "X"},               {SDL_SCANCODE_C, 46, "C"},
      {SDL_SCANCODE_V, 47, "V"},               {SDL_SCANCODE_B, 48, "B"},
      {SDL_SCANCODE_N, 49, "N"},               {SDL_SCANCODE_M, 50, "M"},
      {SDL_SCANCODE_COMMA, 51, ","},           {SDL_SCANCODE_PERIOD, 52, "."},
      {SDL_SCANCODE_SLASH, 53, "/"},           {SDL_SCANCODE_RSHIFT, 54, "Right Shift"},
      {SDL_SCANCODE_KP_MULTIPLY, 55, "NUM *"}, {SDL_SCANCODE_LALT, 56, "Left Alt"},
      {SDL_SCANCODE_SPACE, 57, "Space"},       {SDL_SCANCODE_CAPSLOCK, 58, "Caps Lock"},
      {SDL_SCANCODE_F1, 59, "F1"},             {SDL_SCANCODE_F2, 60, "F2"},
      {SDL_SCANCODE_F3, 61, "F3"},             {SDL_SCANCODE_F4, 62, "F4"},
      {SDL_SCANCODE_F5, 63, "F5"},             {SDL_SCANCODE_F6, 64, "F6"},
      {SDL_SCANCODE_F7, 65, "F7"},             {SDL_SCANCODE_F8, 66, "F8"},
      {SDL_SCANCODE_F9, 67, "F9"},             {SDL_SCANCODE_F10, 68, "F10"},
      {SDL_SCANCODE_KP_7, 71, "NUM 7"},        {SDL_SCANCODE_KP_8, 72, "NUM 8"},
      {SDL_SCANCODE_KP_9, 73, "NUM 9"},        {SDL_SCANCODE_KP_MINUS, 74, "NUM -"},
      {SDL_SCANCODE_KP_4, 75, "NUM 4"},        {SDL_SCANCODE_KP_5, 76, "NUM 5"},
      {SDL_SCANCODE_KP_6, 77, "NUM 6"},        {SDL_SCANCODE_KP_PLUS, 78, "NUM +"},
      {SDL_SCANCODE_KP_1, 79, "NUM 1"},        {SDL_SCANCODE_KP_2, 80, "NUM 2"},
      {SDL_SCANCODE_KP_3, 81, "NUM 3"},        {SDL_SCANCODE_KP_0, 82, "NUM 0"},
      {SDL_SCANCODE_KP_PERIOD, 83, "NUM ,"},   {SDL_SCANCODE_NONUSBACKSLASH, 86, "OEM_102"},
      {SDL_SCANCODE_F11, 87, "F11"},           {SDL_SCANCODE_F12, 88, "F12"},
      {SDL_SCANCODE_F13, 100, "F13"},          {SDL_SCANCODE_F14, 101, "F14"},
      {SDL_SCANCODE_F15, 102, "F15"},          {SDL_SCANCODE_KP_ENTER, 156, "NUM Enter"},
      {SDL_SCANCODE_RCTRL, 157, "Right Ctrl"}, {SDL_SCANCODE_CALCULATOR, 161, "Calculator"},
      {SDL_SCANCODE_KP_DIVIDE, 181, "NUM /"},  {SDL_SCANCODE_PRINTSCREEN, 183, "SysRQ"},
      {SDL_SCANCODE_RALT, 184, "Right Alt"},   {SDL_SCANCODE_HOME, 199, "Home"},
      {SDL_SCANCODE_UP, 200, "Up Arrow"},      {SDL_SCANCODE_PAGEUP, 201, "Page Up"},
      {SDL_SCANCODE_LEFT, 203, "Left Arrow"},  {SDL_SCANCODE_RIGHT, 205, "Right Arrow"},
      {SDL_SCANCODE_END, 207, "End"},          {SDL_SCANCODE_DOWN, 208, "Down Arrow"},
      {SDL_SCANCODE_PAGEDOWN, 209, "Page Down"}, {SDL_SCANCODE_INSERT, 210, "Insert"},
      {SDL_SCANCODE_DELETE, 211, "Delete"},
  };
  for (const auto& K : Keys) {
    SCOPED_TRACE(K.Name);
    // Each key is bound alone, so only its own code can make the binding read down. The loop also
    // checks the key's name and its SDL scancode.
    InputBindings.clear();
    const size_t b = Bind(K.Name, K.Code);
    EXPECT_EQ(KeyCodeToName(K.Code), K.Name);
    EXPECT_EQ(input::SdlScancodeOf(K.Code), K.Sdl);
    Key(true, K.Sdl);
    Frame();
    EXPECT_TRUE(At(b).Down);
    Key(false, K.Sdl);
    Frame();
    EXPECT_FALSE(At(b).Down);
  }
}

TEST_F(InputTest, CodesOutsideTheKeyboardAreNeverHeld) {
  Key(true, SDL_SCANCODE_SPACE);
  Frame();
  // Negative codes and codes from 256 to 1999 name no key, so a binding left down is cleared and
  // is never pressed.
  const int32_t Codes[] = {-1, 256, 1999, INT32_MIN};
  std::vector<size_t> Bound;
  for (int32_t Code : Codes) {
    Bound.push_back(Bind("Code", Code));
    InputBindings.back().Down = true;  // as a binding moved from a held key would be
  }
  Frame();
  for (size_t b : Bound) {
    EXPECT_FALSE(At(b).Down) << At(b).Code;
    EXPECT_FALSE(At(b).Pressed) << At(b).Code;
  }
}

TEST_F(InputTest, CodesThatNoDeviceWritesKeepTheirState) {
  // No controller is attached, so even joystick 0's codes belong to no device here.
  const int32_t Codes[] = {2000, 2047, 2061, 2999, 3000, 3032, 3104, 3206, 3302, 4005, INT32_MAX};
  std::vector<size_t> Bound;
  for (int32_t Code : Codes) {
    Bound.push_back(Bind("Code", Code));
    InputBindings.back().Down = true;
    InputBindings.back().Value = 7;
  }
  // Moving the mouse and pressing a button shows that the mouse does not write these codes either;
  // 2047 and 2061 sit just outside its 2048 to 2060.
  Motion(3, 3);
  Button(true, SDL_BUTTON_LEFT);
  Frame();
  for (size_t b : Bound) {
    EXPECT_TRUE(At(b).Down) << At(b).Code;
    EXPECT_EQ(At(b).Value, 7) << At(b).Code;
  }
}

TEST_F(InputTest, WithoutTheFocusTheKeysReadReleasedAndTheMouseKeepsItsValues) {
  // As the mouse table below shows, code 2054 follows horizontal movement in either direction and
  // carries the signed amount in Value.
  const size_t Fire = Bind("Fire", 57), Look = Bind("Look", 2054);
  Key(true, SDL_SCANCODE_SPACE);
  Motion(4, 0);
  Frame();
  ASSERT_TRUE(At(Fire).Pressed);
  ASSERT_EQ(At(Look).Value, 4);
  input::Device* Keyboard = Input->Keyboard()->InputDevice();

  // The key is let go where the window does not see it.
  Focus(false);
  // While the focus is gone, keyboard bindings read released every frame, but mouse bindings keep
  // both Down and their last Value.
  for (int Frames = 0; Frames < 2; ++Frames) {
    Frame();
    EXPECT_FALSE(At(Fire).Down);
    EXPECT_FALSE(At(Fire).Pressed);
    EXPECT_TRUE(At(Look).Down);
    EXPECT_EQ(At(Look).Value, 4);
  }

  Focus(true);
  Frame();
  // With the focus back, the key is still up and the mouse has not moved, so both bindings read
  // released.
  EXPECT_FALSE(At(Fire).Down);
  EXPECT_FALSE(At(Look).Down);
  Key(true, SDL_SCANCODE_SPACE);
  Frame();
  EXPECT_TRUE(At(Fire).Pressed);
  EXPECT_EQ(Input->Keyboard()->InputDevice(), Keyboard);  // read again without a new Initialize
}

TEST_F(InputTest, MouseMovementWheelAndButtonsReachTheirCodes) {
  std::vector<size_t> Bound;
  // Codes are bound in order, so Bound[i] holds code 2048 + i and lines up with Expected[i].
  for (int32_t Code = 2048; Code <= 2060; ++Code) Bound.push_back(Bind(KeyCodeToName(Code), Code));
  Motion(5, -1);
  Motion(0, -2);
  Wheel(1);
  Button(true, SDL_BUTTON_RIGHT);
  Frame();
  // Per these rows, 2048/2049, 2050/2051 and 2052/2053 are X, Y and the wheel, one code per
  // direction. Each carries the signed total in Value but reads down only for its own sign. Codes
  // 2054 to 2056 read down for either sign, and 2057 to 2060 are buttons, with the right button at
  // 2058. The motions (5,-1) and (0,-2) add up to 5 and -3, and one wheel step reads 120.
  const struct {
    bool Down;
    int32_t Value;
  } Expected[] = {{true, 5},   {false, 5},  {false, -3}, {true, -3}, {true, 120}, {false, 120}, {true, 5},
                  {true, -3},  {true, 120}, {false, 0},  {true, 0},  {false, 0},  {false, 0}};
  for (size_t i = 0; i < Bound.size(); ++i) {
    EXPECT_EQ(At(Bound[i]).Down, Expected[i].Down) << At(Bound[i]).Name;
    // Pressed equals Down in this first frame because nothing was down before it.
    EXPECT_EQ(At(Bound[i]).Pressed, Expected[i].Down) << At(Bound[i]).Name;
    EXPECT_EQ(At(Bound[i]).Value, Expected[i].Value) << At(Bound[i]).Name;
  }
  Frame();  // no movement since the last poll; the button is still held
  // The nine movement codes drop to zero after a frame with no motion. Index 10 is the held right
  // button, which stays down but is no longer pressed.
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_FALSE(At(Bound[i]).Down) << At(Bound[i]).Name;
    EXPECT_EQ(At(Bound[i]).Value, 0) << At(Bound[i]).Name;
  }
  EXPECT_TRUE(At(Bound[10]).Down);
  EXPECT_FALSE(At(Bound[10]).Pressed);
}

TEST_F(InputTest, ADisabledMouseIsNotRead) {
  const size_t Click = Bind("Click", 2057);
  Input->Mouse()->SetEnabled(false);
  // Disabling the mouse also drops its initialised state.
  EXPECT_FALSE(Input->Mouse()->Initialized());
  Button(true, SDL_BUTTON_LEFT);
  Frame();
  EXPECT_FALSE(At(Click).Down);
  Input->Mouse()->SetEnabled(true);  // made again and acquired: the button is still held
  Frame();
  EXPECT_TRUE(At(Click).Down);
}

TEST_F(InputTest, ReinitialisingKeepsWhatTheWindowHolds) {
  const size_t Fire = Bind("Fire", 57);
  Key(true, SDL_SCANCODE_SPACE);
  Frame();
  Input->Initialize();  // as after every device reset
  Frame();
  // The held key stays down across the new Initialize and is not reported as a fresh press.
  EXPECT_TRUE(At(Fire).Down);
  EXPECT_FALSE(At(Fire).Pressed);
}

TEST(VirtualKeys, TranslateIntoTheCodeSpace) {
  // Each case maps a virtual-key number to a key code. Numbers with no key, including 0, negatives
  // and 256, give 0. Two numbers may share a code, as 12 and 101 both give 76.
  const struct {
    int32_t VirtualKey, Code;
  } Cases[] = {{65, 30}, {95, 0},   {38, 200}, {40, 208}, {37, 203}, {39, 205}, {32, 57}, {27, 1},
               {67, 46}, {68, 32},  {12, 76},  {101, 76}, {186, 26}, {219, 12}, {123, 88}, {165, 184},
               {0, 0},   {-1, 0},   {256, 0}};
  for (const auto& C : Cases) EXPECT_EQ(VirtualKeyToKey(C.VirtualKey), C.Code) << C.VirtualKey;
}

TEST(KeyNames, UnnamedCodesAreEmpty) {
  // Code 0 is named "None". Gaps in the table such as 69, 70 and 212, and codes outside every
  // table, give an empty string.
  const struct {
    int32_t Code;
    const char* Name;
  } Cases[] = {{0, "None"}, {5, "4"}, {69, ""}, {70, ""}, {212, ""}, {-1, ""}, {2047, ""},
               {2056, "Mouse Z-axis"}, {2060, "Mouse button 4"}, {2061, ""}, {3000, ""}};
  for (const auto& C : Cases) EXPECT_EQ(KeyCodeToName(C.Code), C.Name) << C.Code;
}

}  // namespace
}  // namespace zelvo
