#pragma once
// Named input bindings: an action name bound to an input code, and the one binding table of the
// library, which the input devices' polls write once a frame.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelInput;

// One binding.
struct TZelvo3D_InputActions {
  std::string Name;   // compared exactly
  int32_t Code = 0;   // an input code
  bool Down = false;  // held now
  bool Pressed = false;  // became held in the last poll
  int32_t Value = 0;  // movement or position, for axis codes only
};

// The binding table of the library, in the order of creation; names are unique in it.
extern std::vector<TZelvo3D_InputActions> InputBindings;

// The engine's input: the devices of the engine window and the operations on the binding table.
class TZelvo3D_Input : public TObject {
public:
  // Makes the input devices with Owner (a form or owned by one), which frees them.
  explicit TZelvo3D_Input(TComponent* Owner);

  // At device set-up: logs the joystick count, initialises the devices, enables the mouse and
  // every joystick.
  void Initialize();
  // Polls every device: the bindings become those of this frame.
  void Update();
  // For a frame that does not poll: no press is left to be seen again.
  void ClearPressed();

  int Count() const;
  // The index of the first binding named exactly Action; -1 when none.
  int IndexOf(const std::string& Action) const;
  // Binds Action to Key, reusing its binding when there is one (Down is kept, Pressed and Value
  // cleared); returns the binding's index.
  int Bind(const std::string& Action, int32_t Key);
  // Down of Action's binding, with its Value and Pressed; false without a binding, and then the
  // outputs are left as they were.
  bool GetInput(const std::string& Action, int32_t& Value, bool& Pressed) const;
  // Removes the binding at Index (ignored outside the table); later ones move down.
  void DeleteAt(int Index);
  void DeleteBinding(const std::string& Action);
  void ClearAll();
  // Despite its name, the input code of a Windows virtual-key code; 0 for none.
  static int32_t ASCIIToKey(int32_t VirtualKey);
  // The display name of an input code, joysticks 0 to 9 included; empty when it has none.
  static std::string KeyName(int32_t Code);
  // Writes the table to the log.
  void DumpBindings() const;

  TOstrelInput* Input;  // owned by the owner given to the constructor
};

}  // namespace zelvo
