#pragma once
// Input devices that keep their own state from the SDL events dispatched to one window:
// the stand-in for the keyboard, mouse and game-controller interfaces the engine polls.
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

// State shared by the devices of one window: which window, and whether it has the input focus.
class WindowFocus {
public:
  // Follows the window; its current focus is read from SDL.
  explicit WindowFocus(SDL_Window* Window);
  // Tracks focus changes from a window event; false for events of other windows.
  bool HandleEvent(const SDL_Event& Event);
  bool Focused() const { return FFocused; }
  uint32_t WindowId() const { return FWindowId; }
  // Increases whenever the window gains the focus, so devices see that they were unacquired.
  uint64_t FocusGeneration() const { return FGeneration; }

private:
  uint32_t FWindowId = 0;
  bool FFocused = false;
  uint64_t FGeneration = 0;
};

// Common acquisition rule: a foreground device is unacquired whenever its window loses the focus
// and can be acquired only while the window has it.
class Device {
public:
  Device(const WindowFocus& Focus, Cooperation Coop) : FFocus(Focus), FCoop(Coop) {}
  virtual ~Device() = default;
  // Tries to acquire; fails silently for a foreground device without focus.
  void Acquire();
  void Unacquire() { FAcquired = false; }
  // Changes how the device shares itself; it must be acquired again.
  void SetCooperation(Cooperation Coop) {
    FCoop = Coop;
    FAcquired = false;
  }
  bool Acquired() const;

protected:
  const WindowFocus& FFocus;
  Cooperation FCoop;

private:
  bool FAcquired = false;
  uint64_t FAcquiredGeneration = 0;
};

// 256 key states; bit 7 set while the key is held.
using KeyState = std::array<uint8_t, 256>;

// The keyboard, fed with the key events of its window.
class Keyboard : public Device {
public:
  using Device::Device;
  // Takes key-down and key-up events of the window; a repeated key-down changes nothing.
  void HandleEvent(const SDL_Event& Event);
  // The state of every key now.
  ReadResult Read(KeyState& State) const;

private:
  KeyState FKeys{};
};

// Mouse movement since the last read (wheel 120 a notch) and four buttons.
struct MouseState {
  int32_t X = 0, Y = 0, Z = 0;
  uint8_t Buttons[4] = {};
};

// The mouse, fed with the motion, wheel and button events of its window.
class Mouse : public Device {
public:
  using Device::Device;
  void HandleEvent(const SDL_Event& Event);
  // Movement since the last successful read, and the buttons now.
  ReadResult Read(MouseState& State);

private:
  MouseState FPending;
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
constexpr int AxisOffset(int Axis) { return Axis * 4; }
constexpr int SliderOffset(int Slider) { return 24 + Slider * 4; }

// The number of attached game controllers.
int JoystickCount();
// The name of the attached game controller at Index; empty when there is none.
std::string JoystickName(int Index);

// One attached game controller, opened by its index among the attached ones.
class Joystick : public Device {
public:
  // Opens the controller; Opened() is false when there is none at Index.
  Joystick(const WindowFocus& Focus, int Index);
  ~Joystick() override;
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
  std::array<int, JoystickStateSize> FRanges{};
  std::array<int, JoystickStateSize> FDeadZones{};
};

// Starts the game-controller subsystem of SDL; false (and a reason) when it is missing.
bool StartControllers(std::string& Error);
// Stops it again (balanced with StartControllers).
void StopControllers();

}  // namespace zelvo::input
