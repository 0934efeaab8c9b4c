#pragma once
// Exports on the named input bindings: the host binds action names to input codes and reads the
// actions after each frame, which polls every binding once.
#include <cstdint>

#include "engine/api/EngineTypes.h"

namespace zelvo {

// The binding named exactly Action gets Key (or a new one is appended); its press and value clear.
ZELVO3D_EXPORT void Zelvo3DInputCreateBinding(TZelvo3DShortText Action, int32_t Key);
// The input code of a Windows virtual-key code, 0 when it has none.
ZELVO3D_EXPORT int32_t Zelvo3DInputASCIItoKey(int32_t VirtualKey);
// 1 while the first binding named exactly Action is held, with its axis value and whether the last
// poll saw it go down; 0 without such a binding, and then nothing is written.
ZELVO3D_EXPORT int32_t Zelvo3DInputGetInput(TZelvo3DShortText Action, int32_t* Value, uint8_t* Pressed);
// Removes the first binding named exactly Action.
ZELVO3D_EXPORT void Zelvo3DInputDeleteDinding(TZelvo3DShortText Action);
// Removes every binding.
ZELVO3D_EXPORT void Zelvo3DInputClearAll();

}  // namespace zelvo
