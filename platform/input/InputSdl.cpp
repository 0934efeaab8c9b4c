/*
 * Translates SDL scancodes to set-1 scan codes and back through one table, searched in a straight
 * line either way. InputWindow collects focus, key, mouse and wheel state from the events of one
 * window. Keyboard and Mouse copy from that state, but only while their Device base says they are
 * acquired. The focus generation lets a foreground device notice that it lost the focus since it
 * was acquired. Joystick opens one SDL controller, keeps its own hold on the subsystems it uses,
 * and scales each axis by its per-offset range and dead zone.
 */
#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "platform/input/Input.h"

namespace zelvo::input {

namespace {

// One table row. Several SDL keys can share a Code: 43 holds backslash and non-US hash, and 183
// holds print screen and sys-req.
struct ScanPair {
  SDL_Scancode Sdl;
  int Code;
};

// Every key SDL reports that has a place on the PC keyboard, by key position.
constexpr ScanPair ScanTable[] = {
    {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_1, 2}, {SDL_SCANCODE_2, 3}, {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5}, {SDL_SCANCODE_5, 6}, {SDL_SCANCODE_6, 7}, {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9}, {SDL_SCANCODE_9, 10}, {SDL_SCANCODE_0, 11}, {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13}, {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_E, 18}, {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20}, {SDL_SCANCODE_Y, 21}, {SDL_SCANCODE_U, 22}, {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24}, {SDL_SCANCODE_P, 25}, {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27}, {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_S, 31}, {SDL_SCANCODE_D, 32}, {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34}, {SDL_SCANCODE_H, 35}, {SDL_SCANCODE_J, 36}, {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38}, {SDL_SCANCODE_SEMICOLON, 39}, {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41}, {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_NONUSHASH, 43}, {SDL_SCANCODE_Z, 44}, {SDL_SCANCODE_X, 45}, {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47}, {SDL_SCANCODE_B, 48}, {SDL_SCANCODE_N, 49}, {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51}, {SDL_SCANCODE_PERIOD, 52}, {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54}, {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57}, {SDL_SCANCODE_CAPSLOCK, 58}, {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60}, {SDL_SCANCODE_F3, 61}, {SDL_SCANCODE_F4, 62}, {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64}, {SDL_SCANCODE_F7, 65}, {SDL_SCANCODE_F8, 66}, {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68}, {SDL_SCANCODE_NUMLOCKCLEAR, 69}, {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_8, 72}, {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74}, {SDL_SCANCODE_KP_4, 75}, {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77}, {SDL_SCANCODE_KP_PLUS, 78}, {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80}, {SDL_SCANCODE_KP_3, 81}, {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83}, {SDL_SCANCODE_NONUSBACKSLASH, 86}, {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88}, {SDL_SCANCODE_F13, 100}, {SDL_SCANCODE_F14, 101},
    {SDL_SCANCODE_F15, 102}, {SDL_SCANCODE_INTERNATIONAL2, 112}, {SDL_SCANCODE_INTERNATIONAL1, 115},
    {SDL_SCANCODE_INTERNATIONAL4, 121}, {SDL_SCANCODE_INTERNATIONAL5, 123},
    {SDL_SCANCODE_INTERNATIONAL3, 125}, {SDL_SCANCODE_KP_EQUALS, 141},
    {SDL_SCANCODE_AUDIOPREV, 144}, {SDL_SCANCODE_STOP, 149}, {SDL_SCANCODE_AUDIONEXT, 153},
    {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157}, {SDL_SCANCODE_MUTE, 160},
    {SDL_SCANCODE_CALCULATOR, 161}, {SDL_SCANCODE_AUDIOPLAY, 162}, {SDL_SCANCODE_AUDIOSTOP, 164},
    {SDL_SCANCODE_VOLUMEDOWN, 174}, {SDL_SCANCODE_VOLUMEUP, 176}, {SDL_SCANCODE_AC_HOME, 178},
    {SDL_SCANCODE_KP_COMMA, 179}, {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_PRINTSCREEN, 183},
    {SDL_SCANCODE_SYSREQ, 183}, {SDL_SCANCODE_RALT, 184}, {SDL_SCANCODE_PAUSE, 197},
    {SDL_SCANCODE_HOME, 199}, {SDL_SCANCODE_UP, 200}, {SDL_SCANCODE_PAGEUP, 201},
    {SDL_SCANCODE_LEFT, 203}, {SDL_SCANCODE_RIGHT, 205}, {SDL_SCANCODE_END, 207},
    {SDL_SCANCODE_DOWN, 208}, {SDL_SCANCODE_PAGEDOWN, 209}, {SDL_SCANCODE_INSERT, 210},
    {SDL_SCANCODE_DELETE, 211}, {SDL_SCANCODE_LGUI, 219}, {SDL_SCANCODE_RGUI, 220},
    {SDL_SCANCODE_APPLICATION, 221}, {SDL_SCANCODE_POWER, 222}, {SDL_SCANCODE_SLEEP, 223},
    {SDL_SCANCODE_AC_SEARCH, 229}, {SDL_SCANCODE_AC_BOOKMARKS, 230}, {SDL_SCANCODE_AC_REFRESH, 231},
    {SDL_SCANCODE_AC_STOP, 232}, {SDL_SCANCODE_AC_FORWARD, 233}, {SDL_SCANCODE_AC_BACK, 234},
    {SDL_SCANCODE_COMPUTER, 235}, {SDL_SCANCODE_MAIL, 236}, {SDL_SCANCODE_MEDIASELECT, 237},
};

// Narrows 64-bit travel differences and scaled axes to int32 by saturating, not wrapping.
int32_t Clamp32(int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }

// Maps SDL's hat bit combinations to hundredths of a degree clockwise from up. Centred, and any
// other combination, gives 0xFFFFFFFF.
uint32_t HatToPov(uint8_t Hat) {
  switch (Hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
  }
}

}  // namespace

// The first matching row wins. Unlisted scancodes give 0, which HandleEvent ignores.
int ScanCodeOf(int SdlScancode) {
  for (const ScanPair& P : ScanTable)
    if (P.Sdl == SdlScancode) return P.Code;
  return 0;
}

// For shared codes the first row listed wins, so 43 gives backslash and 183 gives print screen.
int SdlScancodeOf(int ScanCode) {
  for (const ScanPair& P : ScanTable)
    if (P.Code == ScanCode) return P.Sdl;
  return SDL_SCANCODE_UNKNOWN;
}

// --- the window's input ------------------------------------------------------------------------

void InputWindow::Track(SDL_Window* Window) {
  const uint32_t Id = Window ? SDL_GetWindowID(Window) : 0;
  // Tracking the same window again keeps every key, button and the focus generation. A null window
  // gives id 0, which makes HandleEvent ignore all events.
  if (Id == FWindowId) return;
  FWindowId = Id;
  // The new generation leaves every foreground device acquired for the old window unacquired.
  ++FGeneration;
  FFocused = Window && (SDL_GetWindowFlags(Window) & SDL_WINDOW_INPUT_FOCUS) != 0;
  FKeys.fill(0);
  FButtons.fill(0);
}

void InputWindow::TakeFocus(bool Gained) {
  if (Gained) {
    // Only a gain after a loss advances the generation, so a repeated focus-gained event does not
    // unacquire anything.
    if (!FFocused) ++FGeneration;
    FFocused = true;
    return;
  }
  FFocused = false;
  // Keys and buttons released elsewhere never reach this window.
  FKeys.fill(0);
  FButtons.fill(0);
}

void InputWindow::TakeMouseButton(const SDL_Event& Event) {
  // SDL counts left, middle, right; the engine's buttons are left, right, middle, fourth.
  int Index = -1;
  switch (Event.button.button) {
    case SDL_BUTTON_LEFT: Index = 0; break;
    case SDL_BUTTON_RIGHT: Index = 1; break;
    case SDL_BUTTON_MIDDLE: Index = 2; break;
    case SDL_BUTTON_X1: Index = 3; break;
    default: return;
  }
  // Bit 7 marks a held button, in the same form as a key.
  FButtons[static_cast<size_t>(Index)] = Event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
}

bool InputWindow::HandleEvent(const SDL_Event& Event) {
  // Without a tracked window every event is left to others.
  if (FWindowId == 0) return false;
  switch (Event.type) {
    case SDL_WINDOWEVENT:
      if (Event.window.windowID != FWindowId) return false;
      // Window events other than focus changes are still claimed for this window, but they change
      // nothing.
      if (Event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) TakeFocus(true);
      else if (Event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) TakeFocus(false);
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (Event.key.windowID != FWindowId) return false;
      const int Code = ScanCodeOf(Event.key.keysym.scancode);
      // Table codes run from 1 to 237, so this check only drops unknown keys (0). A repeated
      // key-down rewrites the same 0x80.
      if (Code > 0 && Code <= 255) FKeys[static_cast<size_t>(Code)] = Event.type == SDL_KEYDOWN ? 0x80 : 0;
      return true;
    }
    case SDL_MOUSEMOTION:
      if (Event.motion.windowID != FWindowId) return false;
      FTravel[0] += Event.motion.xrel;
      FTravel[1] += Event.motion.yrel;
      return true;
    case SDL_MOUSEWHEEL: {
      if (Event.wheel.windowID != FWindowId) return false;
      // A flipped wheel is negated so that one direction always counts positive. For example, y =
      // 2 adds 240.
      const int Notches = Event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -Event.wheel.y : Event.wheel.y;
      FTravel[2] += int64_t{Notches} * 120;
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (Event.button.windowID != FWindowId) return false;
      TakeMouseButton(Event);
      return true;
    default: return false;
  }
}

// --- acquisition -------------------------------------------------------------------------------

bool Device::SetCooperation(Cooperation Coop) {
  // Any change of cooperation drops the acquisition, even when it is refused.
  FAcquired = false;
  if (FWindow.WindowId() == 0) return false;
  FCoop = Coop;
  return true;
}

void Device::Acquire() {
  if (Acquired()) return;
  // A foreground device without focus simply stays unacquired. Acquired() reports the result.
  if (FCoop.ForegroundOnly && !FWindow.Focused()) return;
  FAcquired = true;
  // The generation is recorded here, so a later regain of the focus shows up as a mismatch in
  // Acquired().
  FAcquiredGeneration = FWindow.FocusGeneration();
  Acquiring();
}

bool Device::Acquired() const {
  if (!FAcquired) return false;
  // Losing the focus unacquires a foreground device until it is acquired again.
  if (FCoop.ForegroundOnly && (!FWindow.Focused() || FWindow.FocusGeneration() != FAcquiredGeneration)) return false;
  return true;
}

// --- keyboard and mouse ------------------------------------------------------------------------

ReadResult Keyboard::Read(KeyState& State) const {
  // Unacquired devices report InputLost and leave State untouched.
  if (!Acquired()) return ReadResult::InputLost;
  State = FWindow.Keys();
  return ReadResult::Ok;
}

// Sets the mark for the next read, so movement made while unacquired is never reported.
void Mouse::Acquiring() { FLastTravel = FWindow.MouseTravel(); }

ReadResult Mouse::Read(MouseState& State) {
  if (!Acquired()) return ReadResult::InputLost;
  // Movement while unacquired is never reported: the acquisition moved the mark.
  const std::array<int64_t, 3>& Travel = FWindow.MouseTravel();
  // The difference from the mark is reported. For example, a travel of 500 with a mark of 380
  // reports 120.
  State.X = Clamp32(Travel[0] - FLastTravel[0]);
  State.Y = Clamp32(Travel[1] - FLastTravel[1]);
  State.Z = Clamp32(Travel[2] - FLastTravel[2]);
  FLastTravel = Travel;
  for (size_t b = 0; b < 4; ++b) State.Buttons[b] = FWindow.MouseButtons()[b];
  return ReadResult::Ok;
}

// --- game controllers --------------------------------------------------------------------------

std::unique_ptr<InputSystem> InputSystem::Create(std::string& Error) {
  // SDL would drop controller input while none of its windows has the keyboard focus; the devices
  // apply their own focus rule to the window they belong to.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // Force feedback is optional.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC) == 0)
    return std::unique_ptr<InputSystem>(new InputSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC));
  // Falls back to controllers without force feedback. If that also fails, SDL's error text is
  // returned.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) return std::unique_ptr<InputSystem>(new InputSystem(SDL_INIT_JOYSTICK));
  Error = SDL_GetError();
  return nullptr;
}

// Stops exactly the subsystems this object started.
InputSystem::~InputSystem() { SDL_QuitSubSystem(FSubsystems); }

// SDL reports errors as negative counts, which read as no controllers here.
int InputSystem::JoystickCount() const { return std::max(0, SDL_NumJoysticks()); }

std::string InputSystem::JoystickName(int Index) const {
  if (Index < 0 || Index >= JoystickCount()) return {};
  const char* Name = SDL_JoystickNameForIndex(Index);
  return Name ? Name : "";
}

std::array<uint8_t, 16> InputSystem::JoystickGuid(int Index) const {
  std::array<uint8_t, 16> Guid{};
  // An index out of range gives the all-zero GUID.
  if (Index < 0 || Index >= JoystickCount()) return Guid;
  const SDL_JoystickGUID Sdl = SDL_JoystickGetDeviceGUID(Index);
  std::copy(std::begin(Sdl.data), std::end(Sdl.data), Guid.begin());
  return Guid;
}

Joystick::Joystick(const InputWindow& Window, int Index) : Device(Window) {
  // Both arrays are indexed by byte offset, and only multiples of 4 below 32 are used. Each axis
  // starts with a range of 1000 and no dead zone.
  FRanges.fill(1000);
  FDeadZones.fill(0);
  // SDL closes every controller when its subsystem stops: an open one holds the subsystem itself.
  if (!SDL_WasInit(SDL_INIT_JOYSTICK) || Index < 0 || Index >= SDL_NumJoysticks()) return;
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
  // Recorded before the open, so the destructor releases this hold even when opening fails.
  FSubsystems = SDL_INIT_JOYSTICK;
  FJoystick = SDL_JoystickOpen(Index);
  if (!FJoystick) return;
  // Force feedback is taken only when the haptic subsystem is already running, and it holds its
  // own reference.
  if (SDL_WasInit(SDL_INIT_HAPTIC) && SDL_JoystickIsHaptic(FJoystick) == SDL_TRUE &&
      SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0) {
    FSubsystems |= SDL_INIT_HAPTIC;
    FHaptic = SDL_HapticOpenFromJoystick(FJoystick);
  }
}

Joystick::~Joystick() {
  // Closes in reverse order of opening. The subsystems are released last because releasing them
  // closes the controllers.
  if (FHaptic) SDL_HapticClose(FHaptic);
  if (FJoystick) SDL_JoystickClose(FJoystick);
  if (FSubsystems) SDL_QuitSubSystem(FSubsystems);
}

int Joystick::ButtonCount() const { return FJoystick ? std::max(0, SDL_JoystickNumButtons(FJoystick)) : 0; }

int Joystick::AxesCount() const { return FJoystick ? std::max(0, SDL_JoystickNumAxes(FJoystick)) : 0; }

namespace {

// The SDL axis behind a byte offset: X, Y, Z, rotations X, Y, Z, then the two sliders; -1 for none.
int AxisAt(int Offset) {
  // Offsets 0, 4, …, 28 give axes 0..7, and SliderOffset(2) is 32. For example, offset 24 gives
  // axis 6, the first slider.
  if (Offset < 0 || Offset >= SliderOffset(2) || Offset % 4 != 0) return -1;
  return Offset / 4;
}

}  // namespace

bool Joystick::SetRange(int Offset, int Range) {
  const int Axis = AxisAt(Offset);
  // The axis must exist on this controller; a controller with four axes refuses offset 16.
  if (!FJoystick || Axis < 0 || Axis >= AxesCount()) return false;
  // A negative range becomes 0, which makes the axis always read 0.
  FRanges[static_cast<size_t>(Offset)] = std::max(0, Range);
  return true;
}

bool Joystick::SetDeadZone(int Offset, int DeadZone) {
  const int Axis = AxisAt(Offset);
  if (!FJoystick || Axis < 0 || Axis >= AxesCount()) return false;
  // Values outside 0..10000 are pinned to the nearer end.
  FDeadZones[static_cast<size_t>(Offset)] = std::clamp(DeadZone, 0, 10000);
  return true;
}

bool Joystick::SetAutocenter(bool On) {
  // Needs the controller to report auto-centre support. On sets SDL's full strength of 100.
  if (!FHaptic || !(SDL_HapticQuery(FHaptic) & SDL_HAPTIC_AUTOCENTER)) return false;
  return SDL_HapticSetAutocenter(FHaptic, On ? 100 : 0) == 0;
}

int32_t Joystick::Scale(int Offset, int16_t Raw) const {
  const int64_t Range = FRanges[static_cast<size_t>(Offset)];
  const int64_t Dead = FDeadZones[static_cast<size_t>(Offset)];
  // Centre at 0, full deflection at +-32767; inside the dead zone the axis reads 0 and the rest
  // of the travel is spread over 0..Range.
  const int64_t Magnitude = std::min<int64_t>(std::abs(int64_t{Raw}), 32767);
  // Example: a dead zone of 1000 (10%) gives DeadRaw 3276. A raw value of 20000 with range 1000
  // then gives (20000-3276)*1000/29491 = 567.
  const int64_t DeadRaw = 32767 * Dead / 10000;
  // A dead zone of 10000 makes DeadRaw 32767, and returning 0 here avoids dividing by zero below.
  if (Magnitude <= DeadRaw || DeadRaw >= 32767) return 0;
  const int64_t Scaled = (Magnitude - DeadRaw) * Range / (32767 - DeadRaw);
  // Raw -32768 is capped at a magnitude of 32767, so it reads -Range, the mirror of +Range.
  return Clamp32(Raw < 0 ? -Scaled : Scaled);
}

ReadResult Joystick::Poll(JoystickState& State) {
  // An unopened controller reports NotReady, even before acquisition is checked.
  if (!FJoystick) return ReadResult::NotReady;
  if (!Acquired()) return ReadResult::InputLost;
  // A controller that was unplugged after opening reports NotReady.
  if (SDL_JoystickGetAttached(FJoystick) != SDL_TRUE) return ReadResult::NotReady;
  // Refreshes SDL's cached controller state before the reads below.
  SDL_JoystickUpdate();
  // Starts from the defaults, so controls the controller lacks read 0 or, for hats, centred.
  State = JoystickState{};
  // At most eight axes are read. Axes 6 and 7 fill the sliders, and a*4 matches AxisOffset and
  // SliderOffset for the scaling.
  const int Axes = std::min(AxesCount(), 8);
  for (int a = 0; a < Axes; ++a) {
    const int32_t V = Scale(a * 4, SDL_JoystickGetAxis(FJoystick, a));
    if (a < 6) State.Axes[a] = V; else State.Sliders[a - 6] = V;
  }
  const int Hats = std::min(SDL_JoystickNumHats(FJoystick), 4);
  for (int h = 0; h < Hats; ++h) State.Hats[h] = HatToPov(SDL_JoystickGetHat(FJoystick, h));
  const int Buttons = std::min(ButtonCount(), 32);
  // Bit 7 marks a pressed button, and buttons past 32 are not read.
  for (int b = 0; b < Buttons; ++b) State.Buttons[b] = SDL_JoystickGetButton(FJoystick, b) ? 0x80 : 0;
  return ReadResult::Ok;
}

}  // namespace zelvo::input
