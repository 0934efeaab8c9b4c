#pragma once
// The engine window's keyboard, mouse and game controllers, polled once a frame straight into the
// binding table, and the input code space every binding is given in:
//   0..255      keyboard scan codes (the PC keyboard's set 1, extended keys + 128)
//   2048..2056  mouse X, Y, wheel: + and - movement, then any movement; 2057..2060 buttons 1..4
//   3000 + 1000 j + (0..31 buttons, 100..103 hats, 200..205 axes, 300..301 sliders): joystick j
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/os/Classes.h"
#include "platform/os/Forms.h"

namespace zelvo {

class TOstrelInput;
class TWndProcControlClass;

// One input device of the component: the device object, once InitDevice made one, and how it
// shares the window's input.
class TCustomInput : public TObject {
public:
  explicit TCustomInput(TOstrelInput* Input);
  // Makes and configures the device object; the base has none.
  virtual void InitDevice() {}

  // The device object exists and is configured.
  bool Initialized() const { return FInitialized; }
  bool Enabled() const { return FEnabled; }
  // On: makes and acquires the device object when the component is initialised and the device
  // is not. Off: releases it.
  void SetEnabled(bool Value);
  bool ForegroundOnly() const { return FForegroundOnly; }
  // A change makes the device object again (when there is one) and acquires it.
  void SetForegroundOnly(bool Value);
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool Value);
  // Unacquires and drops the device object.
  void Release();
  // Acquires the device object, if any; without the window's focus this does nothing.
  void Acquire();
  // The device object, nullptr until InitDevice made one.
  input::Device* InputDevice() const { return FInputDevice.get(); }

  TOstrelInput* InputComponent;  // borrowed

protected:
  // The shared part of the keyboard's and mouse's InitDevice.
  template <class D>
  void InitWindowDevice();

  std::unique_ptr<input::Device> FInputDevice;
  bool FInitialized = false;
  bool FEnabled = false;
  bool FForegroundOnly = true;
  bool FExclusive = false;
};

// The keyboard: enabled from its construction.
class TKeyboard : public TCustomInput {
public:
  explicit TKeyboard(TOstrelInput* Input);
  void InitDevice() override;
  // Writes Down and Pressed of every binding below 2000; codes outside 0..255 are never held.
  void Poll();
};

// The mouse.
class TMouse : public TCustomInput {
public:
  using TCustomInput::TCustomInput;
  void InitDevice() override;
  // Writes the bindings 2048..2060.
  void Poll();

  input::MouseState State;  // the last state read
};

// One game controller, the DeviceIndex-th attached one. It joins the component's joystick list
// when made and leaves it when freed.
class TJoystick : public TCustomInput {
public:
  static constexpr int StateSize = input::JoystickStateSize;

  explicit TJoystick(TOstrelInput* Input);
  ~TJoystick() override;
  void InitDevice() override;
  // Writes the bindings of joystick number Position (its place in the component's list).
  void Poll(int Position);

  bool Autocenter() const { return FAutocenter; }
  // A change goes to the device's force feedback when there is a device object.
  void SetAutocenter(bool Value);
  int DeviceIndex() const { return FDeviceIndex; }
  // A change opens the controller at Index when the joystick is initialised.
  void SetDeviceIndex(int Index);
  int ButtonCount() const { return FButtonCount; }
  int AxesCount() const { return FAxesCount; }

  // Axis range by byte offset in the state (0..79): the axis reports -Value..Value. Other offsets
  // are ignored; a negative Value counts as 0.
  void SetRange(int Offset, int Value);
  // 0 outside 0..79.
  int GetRange(int Offset) const;
  // Dead zone in percent by byte offset, clamped to 0..100; other offsets are ignored.
  void SetDeadZone(int Offset, int Value);
  int GetDeadZone(int Offset) const;
  int RangeX() const { return GetRange(0); }
  int RangeY() const { return GetRange(4); }
  int RangeZ() const { return GetRange(8); }
  void SetRangeX(int Value) { SetRange(0, Value); }
  void SetRangeY(int Value) { SetRange(4, Value); }
  void SetRangeZ(int Value) { SetRange(8, Value); }
  int DeadZoneX() const { return GetDeadZone(0); }
  int DeadZoneY() const { return GetDeadZone(4); }
  int DeadZoneZ() const { return GetDeadZone(8); }
  void SetDeadZoneX(int Value) { SetDeadZone(0, Value); }
  void SetDeadZoneY(int Value) { SetDeadZone(4, Value); }
  void SetDeadZoneZ(int Value) { SetDeadZone(8, Value); }

  input::JoystickState State;  // the last state read
  std::array<uint8_t, 16> InstanceGuid{};
  std::string ProductName;
  std::array<int, StateSize> Ranges{};
  std::array<int, StateSize> DeadZones{};

private:
  friend class TOstrelInput;  // an extra joystick takes the first one's settings as they stand

  input::Joystick* Device() const { return static_cast<input::Joystick*>(FInputDevice.get()); }

  bool FAutocenter = true;
  int FDeviceIndex = 0;
  int FButtonCount = 0;
  int FAxesCount = 0;
};

// The input devices of the engine window: one keyboard, one mouse and a joystick for every
// attached game controller (at least one object, with or without a controller).
class TOstrelInput : public TComponent {
public:
  // Needs a form among its owners, whose window it hooks; raises "OstrelInput: No Form present!"
  // without one.
  explicit TOstrelInput(TComponent* AOwner);
  // Releases everything and gives the form its window procedure back.
  ~TOstrelInput() override;

  // (Re)starts the input system and makes every device object again, one joystick per attached
  // controller, and acquires them.
  void Initialize();
  // Drops the device objects, the extra joysticks and the input system; the first joystick keeps
  // its device object until its next InitDevice.
  void Finalize();
  // Polls every device into the binding table: Pressed is true only in the Update that saw the
  // press, also when a device cannot be read.
  void Update();

  // The number of joystick objects (at least 1).
  int JoystickCount() const { return static_cast<int>(FJoysticks.size()); }
  // The joystick object at Index; nullptr outside 0..JoystickCount() - 1.
  TJoystick* GetJoystick(int Index) const;

  bool Initialized() const { return FInitialized; }
  // The first form among the owners.
  TForm* Form() const { return FForm; }
  TKeyboard* Keyboard() const { return FKeyboard.get(); }
  TMouse* Mouse() const { return FMouse.get(); }
  // The first joystick.
  TJoystick* Joystick() const { return FJoystick.get(); }
  // Every joystick object, the first included, in list order.
  const std::vector<TJoystick*>& Joysticks() const { return FJoysticks; }
  // The input system, nullptr outside Initialize..Finalize or when it could not start.
  input::InputSystem* DirectInput() const { return FDirectInput.get(); }
  // The form's window as the devices see it.
  const input::InputWindow& Window() const { return FWindow; }

private:
  friend class TJoystick;

  // After the form's own handling: feeds the event to the devices; a window shown initialises,
  // a window that gains the focus acquires every device.
  void WindowHook(const SDL_Event& Message, const TWndMethod& Saved);
  void AcquireAll();
  void AddJoystick();

  TForm* FForm = nullptr;
  bool FInitialized = false;
  input::InputWindow FWindow;
  std::unique_ptr<input::InputSystem> FDirectInput;
  std::vector<TJoystick*> FJoysticks;
  std::unique_ptr<TKeyboard> FKeyboard;
  std::unique_ptr<TMouse> FMouse;
  std::unique_ptr<TJoystick> FJoystick;
  std::vector<std::unique_ptr<TJoystick>> FExtraJoysticks;
  std::unique_ptr<TWndProcControlClass> FHook;
};

// The display name of an input code; empty for codes without one.
std::string KeyCodeToName(int32_t Code);
// The input code of a Windows virtual-key code; 0 for keys without one.
int32_t VirtualKeyToKey(int32_t VirtualKey);

}  // namespace zelvo
