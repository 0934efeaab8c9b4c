/*
 * Exports on the engine's named input bindings. Each one forwards to Zelvo3D_Engine->Input after
 * only a LibraryRunning check, so bindings can be set up and read while the start-up gate is still
 * closed.
 */
#include "engine/api/EngineInput.h"

#include <string>

#include "engine/api/EngineForm.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/services/Zelvo3DInput.h"

namespace zelvo {

void Zelvo3DInputCreateBinding(TZelvo3DShortText Action, int32_t Key) {
  const std::string AAction = ShortToString(Action);
  if (LibraryRunning()) Zelvo3D_Engine->Input->Bind(AAction, Key);
}

int32_t Zelvo3DInputASCIItoKey(int32_t VirtualKey) {
  if (!LibraryRunning()) return 0;
  // ASCIIToKey is static and needs no engine object, yet this export still returns 0 while the
  // library is stopped.
  return TZelvo3D_Input::ASCIIToKey(VirtualKey);
}

int32_t Zelvo3DInputGetInput(TZelvo3DShortText Action, int32_t* Value, uint8_t* Pressed) {
  const std::string AAction = ShortToString(Action);
  if (!LibraryRunning()) return 0;
  int32_t AValue = 0;
  bool APressed = false;
  // The name is checked before GetInput so that an unknown action returns 0 without writing Value
  // or Pressed.
  if (Zelvo3D_Engine->Input->IndexOf(AAction) == -1) return 0;
  const bool Down = Zelvo3D_Engine->Input->GetInput(AAction, AValue, APressed);
  *Value = AValue;
  *Pressed = APressed ? 1 : 0;
  return Down ? 1 : 0;
}

void Zelvo3DInputDeleteDinding(TZelvo3DShortText Action) {
  const std::string AAction = ShortToString(Action);
  if (LibraryRunning()) Zelvo3D_Engine->Input->DeleteBinding(AAction);
}

void Zelvo3DInputClearAll() {
  if (LibraryRunning()) Zelvo3D_Engine->Input->ClearAll();
}

}  // namespace zelvo
