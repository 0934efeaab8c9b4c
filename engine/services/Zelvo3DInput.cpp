/*
 * Keeps one binding table, InputBindings, for the whole library, and wraps the device component
 * made in the constructor. Bind adds or reuses a binding by exact name. IndexOf, GetInput and
 * DeleteBinding find a binding by scanning for the first exact match. Initialize must run once
 * after construction to set up the devices and enable the mouse and joysticks; Update then polls
 * them each frame.
 */
#include "engine/services/Zelvo3DInput.h"

#include "engine/core/Zelvo3DLog.h"
#include "engine/ostrel/OstrelInput.h"

namespace zelvo {

// A global: every TZelvo3D_Input object reads and changes this same table.
std::vector<TZelvo3D_InputActions> InputBindings;

TZelvo3D_Input::TZelvo3D_Input(TComponent* Owner) : Input(NewComponent<TOstrelInput>(Owner)) {}

void TZelvo3D_Input::Initialize() {
  if (Zelvo3DLogForm)
    Zelvo3DLogForm->Debug("Input: You have " + std::to_string(Input->JoystickCount()) + " joystick(s) plugged in");
  Input->Initialize();
  Input->Mouse()->SetEnabled(true);
  for (int i = 0; i < Input->JoystickCount(); ++i) Input->GetJoystick(i)->SetEnabled(true);
}

void TZelvo3D_Input::Update() { Input->Update(); }

void TZelvo3D_Input::ClearPressed() {
  for (TZelvo3D_InputActions& Binding : InputBindings) Binding.Pressed = false;
}

int TZelvo3D_Input::Count() const { return static_cast<int>(InputBindings.size()); }

int TZelvo3D_Input::IndexOf(const std::string& Action) const {
  for (size_t i = 0; i < InputBindings.size(); ++i)
    if (InputBindings[i].Name == Action) return static_cast<int>(i);
  return -1;
}

int TZelvo3D_Input::Bind(const std::string& Action, int32_t Key) {
  int i = IndexOf(Action);
  if (i == -1) {
    // A new binding gets only its name here; Code, Pressed and Value are set below, and Down keeps
    // its default false.
    InputBindings.push_back(TZelvo3D_InputActions{Action});
    // push_back put it last, so its index is Count() - 1.
    i = Count() - 1;
  }
  TZelvo3D_InputActions& Binding = InputBindings[static_cast<size_t>(i)];
  Binding.Code = Key;
  Binding.Pressed = false;
  Binding.Value = 0;
  return i;
}

bool TZelvo3D_Input::GetInput(const std::string& Action, int32_t& Value, bool& Pressed) const {
  const int i = IndexOf(Action);
  if (i == -1) return false;
  const TZelvo3D_InputActions& Binding = InputBindings[static_cast<size_t>(i)];
  Value = Binding.Value;
  Pressed = Binding.Pressed;
  return Binding.Down;
}

void TZelvo3D_Input::DeleteAt(int Index) {
  if (Index < 0 || Index >= Count()) return;
  InputBindings.erase(InputBindings.begin() + Index);
}

void TZelvo3D_Input::DeleteBinding(const std::string& Action) {
  const int i = IndexOf(Action);
  if (i != -1) DeleteAt(i);
}

void TZelvo3D_Input::ClearAll() {
  // Deletes from the end, so no erase has to move a later binding down.
  for (int i = Count() - 1; i >= 0; --i) DeleteAt(i);
}

int32_t TZelvo3D_Input::ASCIIToKey(int32_t VirtualKey) { return VirtualKeyToKey(VirtualKey); }

std::string TZelvo3D_Input::KeyName(int32_t Code) {
  if (Code < 3000) return KeyCodeToName(Code);
  // A joystick code is 3000 + 1000 × joystick + offset: offsets 0-32 are buttons, 100-103 POV,
  // 200-205 axes. E.g. 5101 misses at j = 0 and 1, then at j = 2 gives c = 3101, "Joy 2 POV 1".
  // Codes that match no range for any joystick 0-9 give an empty name.
  for (int64_t j = 0; j <= 9; ++j) {
    const int64_t c = int64_t{Code} - 1000 * j;
    const std::string Joy = "Joy " + std::to_string(j);
    if (c >= 3000 && c <= 3032) return Joy + " btn " + std::to_string(c - 3000);
    if (c >= 3100 && c <= 3103) return Joy + " POV " + std::to_string(c - 3100);
    if (c >= 3200 && c <= 3205) return Joy + " Axis " + std::to_string(c - 3200);
  }
  return {};
}

void TZelvo3D_Input::DumpBindings() const {
  WriteLog("--- Key bindings ---");
  for (const TZelvo3D_InputActions& Binding : InputBindings)
    WriteLog("Action \"" + Binding.Name + "\" binded to \"" + KeyName(Binding.Code) + "\"");
  WriteLog("Total of " + std::to_string(Count()) + " bindings!");
  WriteLog("--- End bindings ---");
}

}  // namespace zelvo
