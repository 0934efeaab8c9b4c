#pragma once
// Input devices over the SDL events dispatched to one window: the stand-in for the keyboard,
// mouse and game-controller interfaces the engine polls.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

union SDL_Event;
struct SDL_Window;
struct _SDL_Joystick;
struct _SDL_Haptic;

namespace zelvo::input {

// What reading a device gave.
enum class ReadResult { Ok, InputLost, NotReady };

// The PC keyboard's set-1 scan code of an SDL scancode (extended keys + 128); 0 when it has none.
int ScanCodeOf(int SdlScancode);

// The SDL scancode of a set-1 scan code; 0 (unknown) when none.
int SdlScancodeOf(int ScanCode);

// Cooperation of a device with other programs: only while its window has the focus, or always.
struct Cooperation {
  bool ForegroundOnly = true;
  bool Exclusive = false;
};

// 256 key states; bit 7 set while the key is held.
using KeyState = std::array<uint8_t, 256>;

// What the SDL events of one window say about its input: the focus, the keys held, the mouse
// travel and buttons. It plays the part of the system's own input state, which outlives the
// device objects that read it.
class InputWindow {
public:
  // Follows Window (nullptr: none yet).
  explicit InputWindow(SDL_Window* Window = nullptr) { Track(Window); }
  // Follows Window from now on; for another window than before, the focus is read from SDL and
  // every key and button starts released.
  void Track(SDL_Window* Window);
  // Takes focus, key and mouse events of the window (a repeated key-down changes nothing);
  // false for events of other windows.
  bool HandleEvent(const SDL_Event& Event);
  bool Focused() const { return FFocused; }
  // SDL's id of the window, 0 while there is none.
  uint32_t WindowId() const { return FWindowId; }
  // Increases whenever the window gains the focus or changes, so devices see they were unacquired.
  uint64_t FocusGeneration() const { return FGeneration; }
  const KeyState& Keys() const { return FKeys; }
  // Mouse travel since tracking began: X, Y, wheel (120 a notch).
  const std::array<int64_t, 3>& MouseTravel() const { return FTravel; }
  // Left, right, middle and fourth button; bit 7 set while held.
  const std::array<uint8_t, 4>& MouseButtons() const { return FButtons; }

private:
  void TakeFocus(bool Gained);
  void TakeMouseButton(const SDL_Event& Event);

  uint32_t FWindowId = 0;
  bool FFocused = false;
  uint64_t FGeneration = 0;
  KeyState FKeys{};
  std::array<int64_t, 3> FTravel{};
  std::array<uint8_t, 4> FButtons{};
};

// Common acquisition rule: a foreground device is unacquired whenever its window loses the focus
// and can be acquired only while the window has it.
class Device {
public:
  explicit Device(const InputWindow& Window) : FWindow(Window) {}
  virtual ~Device() = default;
  // Sets how the device shares its window's input (it must be acquired again); false while there
  // is no window to share.
  bool SetCooperation(Cooperation Coop);
  // Tries to acquire; fails silently for a foreground device without focus.
  void Acquire();
  void Unacquire() { FAcquired = false; }
  bool Acquired() const;

protected:
  // Called when Acquire turns an unacquired device into an acquired one.
  virtual void Acquiring() {}
  const InputWindow& FWindow;

private:
  Cooperation FCoop;
  bool FAcquired = false;
  uint64_t FAcquiredGeneration = 0;
};

// The keyboard of a window.
class Keyboard : public Device {
public:
  using Device::Device;
  // The state of every key now.
  ReadResult Read(KeyState& State) const;
};

// Mouse movement since the last read (wheel 120 a notch) and four buttons.
struct MouseState {
  int32_t X = 0, Y = 0, Z = 0;
  uint8_t Buttons[4] = {};
};

// The mouse of a window.
class Mouse : public Device {
public:
  using Device::Device;
  // Movement since the last successful read or the acquisition, and the buttons now.
  ReadResult Read(MouseState& State);

protected:
  void Acquiring() override;

private:
  std::array<int64_t, 3> FLastTravel{};
};

// A game controller's state in the layout the engine expects: six axes, two sliders, four hats
// (hundredths of a degree clockwise from north, 0xFFFFFFFF when centred) and 32 buttons.
struct JoystickState {
  int32_t Axes[6] = {};
  int32_t Sliders[2] = {};
  uint32_t Hats[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  uint8_t Buttons[32] = {};
};

// Byte offsets of the controls in that layout, by which ranges and dead zones are set.
constexpr int JoystickStateSize = 80;
static_assert(sizeof(JoystickState) == JoystickStateSize);
constexpr int AxisOffset(int Axis) { return Axis * 4; }
constexpr int SliderOffset(int Slider) { return 24 + Slider * 4; }

// The game-controller subsystem of SDL, started while this object lives.
class InputSystem {
public:
  // Starts it; nullptr and the reason when SDL cannot.
  static std::unique_ptr<InputSystem> Create(std::string& Error);
  ~InputSystem();
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;
  // The number of attached game controllers.
  int JoystickCount() const;
  // The name of the attached game controller at Index; empty when there is none.
  std::string JoystickName(int Index) const;
  // SDL's GUID of the attached game controller at Index; zero when there is none.
  std::array<uint8_t, 16> JoystickGuid(int Index) const;

private:
  explicit InputSystem(uint32_t Subsystems) : FSubsystems(Subsystems) {}
  uint32_t FSubsystems;
};

// One attached game controller, opened by its index among the attached ones. It keeps SDL's
// controller subsystem running while it is open, whoever started it.
class Joystick : public Device {
public:
  // Opens the controller; Opened() is false when there is none at Index.
  Joystick(const InputWindow& Window, int Index);
  ~Joystick() override;
  Joystick(const Joystick&) = delete;
  Joystick& operator=(const Joystick&) = delete;
  bool Opened() const { return FJoystick != nullptr; }
  int ButtonCount() const;
  int AxesCount() const;
  // Range of the control at a byte offset: it reports -Range..Range; false when no control is there.
  bool SetRange(int Offset, int Range);
  // Dead zone of the control at a byte offset in hundredths of a percent (0..10000).
  bool SetDeadZone(int Offset, int DeadZone);
  // Force-feedback auto-centre; false when the controller has no force feedback.
  bool SetAutocenter(bool On);
  // Reads the controller now.
  ReadResult Poll(JoystickState& State);

private:
  int32_t Scale(int Offset, int16_t Raw) const;
  ::_SDL_Joystick* FJoystick = nullptr;
  ::_SDL_Haptic* FHaptic = nullptr;
  uint32_t FSubsystems = 0;
  std::array<int, JoystickStateSize> FRanges{};
  std::array<int, JoystickStateSize> FDeadZones{};
};

}  // namespace zelvo::input
