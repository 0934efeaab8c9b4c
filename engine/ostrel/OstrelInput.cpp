/*
 * Reads the form's keyboard, mouse and game controllers into the binding table InputBindings, and
 * maps input codes to display names. The component hooks the form's window procedure: a shown
 * window runs Initialize, which starts the input system, makes the keyboard and mouse devices,
 * adds an extra joystick for each controller past the first and makes every joystick's device; a
 * window that gains the focus acquires them again. Update clears every Pressed flag, then lets
 * each device write only the bindings whose codes fall in its block. Each device keeps its
 * settings in fields and hands them on whenever InitDevice makes its device object.
 */
#include "engine/ostrel/OstrelInput.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <utility>

#include "engine/core/Zelvo3DLog.h"
#include "engine/ostrel/OstrelClass.h"
#include "engine/services/Zelvo3DInput.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

// A key or button counts as held when the top bit of its state byte is set: 0x80 and 0xFF are
// held, 0x7F is not.
bool Held(uint8_t State) { return (State & 0x80) != 0; }

// What every poll does with a binding it handles: Pressed only on the change to held.
void SetHeld(TZelvo3D_InputActions& Binding, bool IsHeld) {
  // Pressed is true for one poll only: the first held poll after a release sees Down false and
  // sets it, and the next held poll sees Down true and clears it.
  Binding.Pressed = IsHeld && !Binding.Down;
  Binding.Down = IsHeld;
}

// Axis bindings keep the raw signed reading in Value beside the held state.
void SetAxis(TZelvo3D_InputActions& Binding, bool IsHeld, int32_t Value) {
  SetHeld(Binding, IsHeld);
  Binding.Value = Value;
}

// Offsets index Ranges and DeadZones, both StateSize long; the setters ignore any other offset and
// the getters give 0 for it.
bool InRange(int Offset) { return Offset >= 0 && Offset < TJoystick::StateSize; }

}  // namespace

// --- devices -----------------------------------------------------------------------------------

TCustomInput::TCustomInput(TOstrelInput* Input) : InputComponent(Input) {}

// Enabling makes the device at once only when the component is initialised and this device is not;
// otherwise the flag waits for the InitDevice that Initialize calls.
void TCustomInput::SetEnabled(bool Value) {
  if (Value) {
    FEnabled = true;
    if (!FInitialized && InputComponent->Initialized()) {
      InitDevice();
      Acquire();
    }
    return;
  }
  if (FInitialized) Release();
  FEnabled = false;
}

// The cooperation is set when the device object is made, so a change on a live device makes it
// again through InitDevice, which releases the old one first.
void TCustomInput::SetForegroundOnly(bool Value) {
  if (Value == FForegroundOnly) return;
  FForegroundOnly = Value;
  if (FInitialized) {
    InitDevice();
    Acquire();
  }
}

void TCustomInput::SetExclusive(bool Value) {
  if (Value == FExclusive) return;
  FExclusive = Value;
  if (FInitialized) {
    InitDevice();
    Acquire();
  }
}

// With no device object this only clears FInitialized; each InitDevice calls it first, so a new
// device never replaces a live one without unacquiring it.
void TCustomInput::Release() {
  if (FInputDevice) {
    FInputDevice->Unacquire();
    FInputDevice.reset();
  }
  FInitialized = false;
}

void TCustomInput::Acquire() {
  if (FInputDevice) FInputDevice->Acquire();
}

template <class D>
void TCustomInput::InitWindowDevice() {
  Release();
  // Without the flag or without an input system (not started, or failed to start) the device stays
  // released and Poll does nothing.
  if (!FEnabled || !InputComponent->DirectInput()) return;
  FInputDevice = std::make_unique<D>(InputComponent->Window());
  // Sharing the window's input fails while the form has no window yet.
  FInitialized = FInputDevice->SetCooperation(input::Cooperation{FForegroundOnly, FExclusive});
}

// Only the keyboard starts enabled; the mouse and joysticks start with FEnabled false and their
// InitWindowDevice or InitDevice makes no device object until SetEnabled(true).
TKeyboard::TKeyboard(TOstrelInput* Input) : TCustomInput(Input) { FEnabled = true; }

void TKeyboard::InitDevice() { InitWindowDevice<input::Keyboard>(); }

void TKeyboard::Poll() {
  if (!FInitialized || !FInputDevice) return;
  // Zeroed first: when the read fails with InputLost these zeros are what the loop below sees.
  input::KeyState Keys{};
  switch (static_cast<input::Keyboard&>(*FInputDevice).Read(Keys)) {
    case input::ReadResult::Ok: break;
    // Every key reads as released: once the window has lost the keyboard, the keys are let go
    // where this device never sees it, and a key kept held would act on every frame.
    case input::ReadResult::InputLost: Acquire(); break;
    // Returns before the loop, so Down keeps its last value and Pressed stays as Update cleared
    // it.
    case input::ReadResult::NotReady: return;
  }
  for (TZelvo3D_InputActions& Binding : InputBindings) {
    // Codes 2000 and up belong to the mouse and joysticks; skipping them keeps the keyboard from
    // releasing their bindings. Negative codes and 256..1999 fall through and are written as
    // released.
    if (Binding.Code >= 2000) continue;
    // Codes come from settings files and scripts: only 0..255 name a key.
    const bool IsKey = Binding.Code >= 0 && Binding.Code <= 255;
    // The && keeps Keys from being indexed unless the code is 0..255.
    SetHeld(Binding, IsKey && Held(Keys[static_cast<size_t>(Binding.Code)]));
  }
}

void TMouse::InitDevice() { InitWindowDevice<input::Mouse>(); }

void TMouse::Poll() {
  if (!FInitialized || !FInputDevice) return;
  switch (static_cast<input::Mouse&>(*FInputDevice).Read(State)) {
    case input::ReadResult::Ok: break;
    // Unlike the keyboard, a lost mouse returns without writing, so its bindings keep Down as it
    // was.
    case input::ReadResult::InputLost: Acquire(); return;
    case input::ReadResult::NotReady: return;
  }
  const int32_t Travel[3] = {State.X, State.Y, State.Z};
  for (TZelvo3D_InputActions& Binding : InputBindings) {
    const int32_t c = Binding.Code;
    if (c >= 2048 && c <= 2053) {
      // Code 2051: (2051 - 2048) / 2 = 1 picks Y, and 3 % 2 = 1 makes it the negative half, held
      // while Y < 0.
      const int32_t V = Travel[(c - 2048) / 2];
      SetAxis(Binding, (c - 2048) % 2 == 0 ? V > 0 : V < 0, V);
    } else if (c >= 2054 && c <= 2056) {
      // Held on movement either way; Value keeps the sign.
      const int32_t V = Travel[c - 2054];
      SetAxis(Binding, V != 0, V);
    } else if (c >= 2057 && c <= 2060) {
      // 2057 reads Buttons[0], 2060 Buttons[3].
      SetHeld(Binding, Held(State.Buttons[c - 2057]));
    }
  }
}

// Every offset starts at range 1000 and dead zone 20 percent; these stay in the arrays until
// InitDevice opens a device and hands them on.
TJoystick::TJoystick(TOstrelInput* Input) : TCustomInput(Input) {
  Ranges.fill(1000);
  DeadZones.fill(20);
  // Joining FJoysticks is what lets Initialize, Update and AcquireAll reach this joystick; the
  // destructor takes it out again.
  InputComponent->FJoysticks.push_back(this);
}

TJoystick::~TJoystick() {
  Release();
  auto& List = InputComponent->FJoysticks;
  List.erase(std::remove(List.begin(), List.end(), this), List.end());
}

void TJoystick::InitDevice() {
  Release();
  input::InputSystem* System = InputComponent->DirectInput();
  if (!System) return;
  // An index with no attached controller leaves the joystick released, with the GUID and name it
  // had before.
  if (FDeviceIndex < 0 || FDeviceIndex >= System->JoystickCount()) return;
  InstanceGuid = System->JoystickGuid(FDeviceIndex);
  ProductName = System->JoystickName(FDeviceIndex);
  // GUID and name are read before this check, so a disabled joystick still reports which
  // controller it stands for.
  if (!FEnabled) return;
  auto Opened = std::make_unique<input::Joystick>(InputComponent->Window(), FDeviceIndex);
  // A controller that does not open is dropped with the local pointer and FInputDevice stays
  // empty.
  if (!Opened->Opened()) return;
  FButtonCount = Opened->ButtonCount();
  FAxesCount = Opened->AxesCount();
  // Controllers always share the window's input and only while it has the focus.
  if (!Opened->SetCooperation(input::Cooperation{true, false})) return;
  // Only once FInputDevice is set do SetRange and SetDeadZone below reach the device, so every
  // stored setting is pushed here.
  FInputDevice = std::move(Opened);
  Device()->SetAutocenter(FAutocenter);
  for (int Offset = 0; Offset < StateSize; ++Offset) SetRange(Offset, Ranges[static_cast<size_t>(Offset)]);
  for (int Offset = 0; Offset < StateSize; ++Offset) SetDeadZone(Offset, DeadZones[static_cast<size_t>(Offset)]);
  // Set last, so any early return above leaves the joystick uninitialised and Poll skips it.
  FInitialized = true;
}

void TJoystick::SetAutocenter(bool Value) {
  if (Value == FAutocenter) return;
  FAutocenter = Value;
  if (FInputDevice) Device()->SetAutocenter(Value);
}

// An uninitialised joystick only records the index; its next InitDevice opens that controller.
void TJoystick::SetDeviceIndex(int Index) {
  if (Index == FDeviceIndex) return;
  FDeviceIndex = Index;
  if (FInitialized) InitDevice();
}

void TJoystick::SetRange(int Offset, int Value) {
  if (!InRange(Offset)) return;
  Value = std::max(0, Value);
  Ranges[static_cast<size_t>(Offset)] = Value;
  // Offsets that are no axis of the controller are refused there, and that is fine.
  if (FInputDevice) Device()->SetRange(Offset, Value);
}

int TJoystick::GetRange(int Offset) const { return InRange(Offset) ? Ranges[static_cast<size_t>(Offset)] : 0; }

void TJoystick::SetDeadZone(int Offset, int Value) {
  if (!InRange(Offset)) return;
  Value = std::clamp(Value, 0, 100);
  DeadZones[static_cast<size_t>(Offset)] = Value;
  // The device takes the dead zone in hundredths of a percent: 20 goes out as 2000, 100 as 10000.
  if (FInputDevice) Device()->SetDeadZone(Offset, Value * 100);
}

int TJoystick::GetDeadZone(int Offset) const { return InRange(Offset) ? DeadZones[static_cast<size_t>(Offset)] : 0; }

void TJoystick::Poll(int Position) {
  if (!FInitialized || !FInputDevice) return;
  // Reset before each poll, so a failed poll leaves a zeroed State rather than the last frame's.
  State = input::JoystickState{};
  switch (Device()->Poll(State)) {
    case input::ReadResult::Ok: break;
    case input::ReadResult::InputLost: Acquire(); return;
    case input::ReadResult::NotReady: return;
  }
  for (TZelvo3D_InputActions& Binding : InputBindings) {
    // Wide, so that codes near the ends of the range cannot overflow.
    const int64_t c = int64_t{Binding.Code} - int64_t{1000} * Position;
    if (c < 3000) continue;
    if (c <= 3031) {
      SetHeld(Binding, Held(State.Buttons[c - 3000]));
    } else if (c >= 3100 && c <= 3103) {
      // A hat counts as held whenever it is pushed in any direction.
      SetHeld(Binding, (State.Hats[c - 3100] & 0xFFFFu) != 0xFFFFu);
    } else if (c >= 3200 && c <= 3205) {
      const int32_t V = State.Axes[c - 3200];
      SetAxis(Binding, V != 0, V);
    } else if (c >= 3300 && c <= 3301) {
      const int32_t V = State.Sliders[c - 3300];
      SetAxis(Binding, V != 0, V);
    }
  }
}

// --- the component -----------------------------------------------------------------------------

TOstrelInput::TOstrelInput(TComponent* AOwner) : TComponent(AOwner) {
  // Walks up the owner chain and stops at the first form.
  for (TComponent* C = AOwner; C && !FForm; C = C->Owner()) FForm = dynamic_cast<TForm*>(C);
  if (!FForm) throw Exception("OstrelInput: No Form present!");
  FWindow.Track(FForm->Handle());
  FKeyboard = std::make_unique<TKeyboard>(this);
  FMouse = std::make_unique<TMouse>(this);
  FJoystick = std::make_unique<TJoystick>(this);
  // The callback runs WindowHook after the form's saved procedure.
  FHook = std::make_unique<TWndProcControlClass>(
      FForm, [this](const SDL_Event& Message, const TWndMethod& Saved) { WindowHook(Message, Saved); });
}

// Finalize runs while the devices still exist, since it calls Release on them; the hook goes last,
// giving the form its saved procedure back.
TOstrelInput::~TOstrelInput() {
  Finalize();
  FKeyboard.reset();
  FMouse.reset();
  FJoystick.reset();
  FHook.reset();
}

void TOstrelInput::AddJoystick() {
  const TJoystick& First = *FJoystick;
  FExtraJoysticks.push_back(std::make_unique<TJoystick>(this));
  TJoystick& Extra = *FExtraJoysticks.back();
  // Extras take device indices 1, 2, ... by their place in FExtraJoysticks; the joystick is not
  // initialised yet, so this only records the index.
  Extra.SetDeviceIndex(static_cast<int>(FExtraJoysticks.size()));
  Extra.FAutocenter = First.FAutocenter;
  Extra.DeadZones = First.DeadZones;
  Extra.Ranges = First.Ranges;
  for (int Offset : {0, 4, 8}) {
    Extra.SetDeadZone(Offset, First.GetDeadZone(Offset));
    Extra.SetRange(Offset, First.GetRange(Offset));
  }
  Extra.SetForegroundOnly(First.ForegroundOnly());
  Extra.SetExclusive(First.Exclusive());
  // With the component initialised, SetEnabled(true) makes and acquires the device here, after the
  // copied settings are in place.
  Extra.SetEnabled(First.Enabled());
}

void TOstrelInput::Initialize() {
  // Finalize pops the extra joysticks first, so running Initialize each time the window is shown
  // does not pile them up.
  Finalize();
  FWindow.Track(FForm->Handle());
  std::string Error;
  FDirectInput = input::InputSystem::Create(Error);
  if (!FDirectInput && Zelvo3DLogForm) Zelvo3DLogForm->Error("Input: the input devices cannot be started: " + Error);
  // Set before any device is made, so SetEnabled inside AddJoystick can make one; set even when
  // the input system failed, which leaves every device without an object.
  FInitialized = true;
  FKeyboard->InitDevice();
  FMouse->InitDevice();
  const int Count = FDirectInput ? FDirectInput->JoystickCount() : 0;
  // The first joystick covers one controller: with 3 controllers two extras are added, with none
  // or one, none.
  for (int i = 1; i < Count; ++i) AddJoystick();
  // FJoysticks holds the first joystick and the extras, so each of them is made again here.
  for (TJoystick* Joystick : FJoysticks) Joystick->InitDevice();
  AcquireAll();
}

void TOstrelInput::Finalize() {
  FInitialized = false;
  FKeyboard->Release();
  FMouse->Release();
  // Each extra's destructor also takes it out of FJoysticks.
  while (!FExtraJoysticks.empty()) {
    FExtraJoysticks.back()->Release();
    FExtraJoysticks.pop_back();
  }
  FDirectInput.reset();
}

void TOstrelInput::Update() {
  // Cleared first, so that a device that cannot be read this frame leaves no press behind.
  for (TZelvo3D_InputActions& Binding : InputBindings) Binding.Pressed = false;
  FKeyboard->Poll();
  FMouse->Poll();
  // j is the place in FJoysticks, which Poll turns into that joystick's block of 1000 codes.
  for (size_t j = 0; j < FJoysticks.size(); ++j) FJoysticks[j]->Poll(static_cast<int>(j));
}

TJoystick* TOstrelInput::GetJoystick(int Index) const {
  if (Index < 0 || Index >= JoystickCount()) return nullptr;
  return FJoysticks[static_cast<size_t>(Index)];
}

void TOstrelInput::AcquireAll() {
  FKeyboard->Acquire();
  FMouse->Acquire();
  for (TJoystick* Joystick : FJoysticks) Joystick->Acquire();
}

void TOstrelInput::WindowHook(const SDL_Event& Message, const TWndMethod& Saved) {
  if (Saved) Saved(Message);
  // Tracking on every event keeps FWindow on the form's current handle before the event reaches
  // it.
  FWindow.Track(FForm->Handle());
  FWindow.HandleEvent(Message);
  if (Message.type != SDL_WINDOWEVENT) return;
  // A window that is shown stands for one that was just made: its devices are made again.
  if (Message.window.event == SDL_WINDOWEVENT_SHOWN) Initialize();
  else if (Message.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) AcquireAll();
}

// --- names and virtual keys --------------------------------------------------------------------

namespace {

struct TCodeName {
  int32_t Code;
  const char* Name;
};

// No joystick code and no entry for 69 or 70 is listed, so these codes get an empty name.
constexpr TCodeName KeyNames[] = {
    {0, "None"}, {1, "Esc"}, {2, "1"}, {3, "2"}, {4, "3"}, {5, "4"}, {6, "5"}, {7, "6"}, {8, "7"}, {9, "8"},
    {10, "9"}, {11, "0"}, {12, "-"}, {13, "="}, {14, "Backspace"}, {15, "Tab"}, {16, "Q"}, {17, "W"},
    {18, "E"}, {19, "R"}, {20, "T"}, {21, "Y"}, {22, "U"}, {23, "I"}, {24, "O"}, {25, "P"}, {26, "["},
    {27, "]"}, {28, "Enter"}, {29, "Left Ctrl"}, {30, "A"}, {31, "S"}, {32, "D"}, {33, "F"}, {34, "G"},
    {35, "H"}, {36, "J"}, {37, "K"}, {38, "L"}, {39, ";"}, {40, "Apostrophe"}, {41, "Grave"},
    {42, "Left Shift"}, {43, "Backslash"}, {44, "Z"}, {45, "X"}, {46, "C"}, {47, "V"}, {48, "B"}, {49, "N"},
    {50, "M"}, {51, ","}, {52, "."}, {53, "/"}, {54, "Right Shift"}, {55, "NUM *"}, {56, "Left Alt"},
    {57, "Space"}, {58, "Caps Lock"}, {59, "F1"}, {60, "F2"}, {61, "F3"}, {62, "F4"}, {63, "F5"}, {64, "F6"},
    {65, "F7"}, {66, "F8"}, {67, "F9"}, {68, "F10"}, {71, "NUM 7"}, {72, "NUM 8"}, {73, "NUM 9"},
    {74, "NUM -"}, {75, "NUM 4"}, {76, "NUM 5"}, {77, "NUM 6"}, {78, "NUM +"}, {79, "NUM 1"}, {80, "NUM 2"},
    {81, "NUM 3"}, {82, "NUM 0"}, {83, "NUM ,"}, {86, "OEM_102"}, {87, "F11"}, {88, "F12"}, {100, "F13"},
    {101, "F14"}, {102, "F15"}, {156, "NUM Enter"}, {157, "Right Ctrl"}, {161, "Calculator"},
    {181, "NUM /"}, {183, "SysRQ"}, {184, "Right Alt"}, {199, "Home"}, {200, "Up Arrow"}, {201, "Page Up"},
    {203, "Left Arrow"}, {205, "Right Arrow"}, {207, "End"}, {208, "Down Arrow"}, {209, "Page Down"},
    {210, "Insert"}, {211, "Delete"}, {2048, "Mouse X-axis positive"}, {2049, "Mouse X-axis negative"},
    {2050, "Mouse Y-axis positive"}, {2051, "Mouse Y-axis negative"}, {2052, "Mouse Z-axis positive"},
    {2053, "Mouse Z-axis negative"}, {2054, "Mouse X-axis"}, {2055, "Mouse Y-axis"}, {2056, "Mouse Z-axis"},
    {2057, "Mouse button 1"}, {2058, "Mouse button 2"}, {2059, "Mouse button 3"}, {2060, "Mouse button 4"},
};

struct TVirtualKey {
  int32_t VirtualKey;
  int32_t Code;
};

// The punctuation keys keep the codes they have always had, which are not those of their places on
// a US keyboard.
constexpr TVirtualKey VirtualKeys[] = {
    {8, 14}, {9, 15}, {12, 76}, {13, 28}, {16, 42}, {17, 29}, {18, 56}, {20, 58}, {27, 1}, {32, 57},
    {33, 201}, {34, 209}, {35, 207}, {36, 199}, {37, 203}, {38, 200}, {39, 205}, {40, 208}, {45, 210},
    {46, 211}, {48, 11}, {49, 2}, {50, 3}, {51, 4}, {52, 5}, {53, 6}, {54, 7}, {55, 8}, {56, 9}, {57, 10},
    {65, 30}, {66, 48}, {67, 46}, {68, 32}, {69, 18}, {70, 33}, {71, 34}, {72, 35}, {73, 23}, {74, 36},
    {75, 37}, {76, 38}, {77, 50}, {78, 49}, {79, 24}, {80, 25}, {81, 16}, {82, 19}, {83, 31}, {84, 20},
    {85, 22}, {86, 47}, {87, 17}, {88, 45}, {89, 21}, {90, 44}, {91, 219}, {92, 220}, {93, 221}, {96, 82},
    {97, 79}, {98, 80}, {99, 81}, {100, 75}, {101, 76}, {102, 77}, {103, 71}, {104, 72}, {105, 73},
    {106, 55}, {107, 78}, {109, 74}, {110, 83}, {111, 181}, {112, 59}, {113, 60}, {114, 61}, {115, 62},
    {116, 63}, {117, 64}, {118, 65}, {119, 66}, {120, 67}, {121, 68}, {122, 87}, {123, 88}, {144, 69},
    {145, 70}, {160, 42}, {161, 54}, {162, 29}, {163, 157}, {164, 56}, {165, 184}, {186, 26}, {187, 27},
    {188, 51}, {189, 53}, {190, 52}, {191, 43}, {192, 39}, {219, 12}, {220, 41}, {221, 13}, {222, 40},
};

}  // namespace

// Linear search; 0 gives "None", an unlisted code an empty string.
std::string KeyCodeToName(int32_t Code) {
  for (const TCodeName& Entry : KeyNames)
    if (Entry.Code == Code) return Entry.Name;
  return {};
}

// Linear search, first match wins; some codes come from two virtual keys, as 16 and 160 both give
// 42, and 12 and 101 both give 76.
int32_t VirtualKeyToKey(int32_t VirtualKey) {
  for (const TVirtualKey& Entry : VirtualKeys)
    if (Entry.VirtualKey == VirtualKey) return Entry.Code;
  return 0;
}

}  // namespace zelvo
