#pragma once
// Exports on game scripts: creating one from a file, finding, starting, stopping and deleting
// scripts. Every one is gated.
#include <cstdint>

#include "engine/api/EngineTypes.h"

namespace zelvo {

// The last script named exactly Name; nil when none.
ZELVO3D_EXPORT TZelvo3DHandle Zelvo3DScriptGetByName(TZelvo3DShortText Name);
// A new script named Name; when FileName exists under the data folder it is loaded, compiled,
// executed and started. Its handle in every case.
ZELVO3D_EXPORT TZelvo3DHandle Zelvo3DScriptCreate(TZelvo3DShortText Name, TZelvo3DShortText FileName);
// Stops and frees the script; nil and unknown handles are ignored.
ZELVO3D_EXPORT void Zelvo3DScriptDelete(TZelvo3DHandle Handle);
// Compiles the script, runs its main block and starts it: 1, or 0 when any step failed.
ZELVO3D_EXPORT int32_t Zelvo3DScriptStart(TZelvo3DHandle Handle);
// A running script stops; RUN is no longer called.
ZELVO3D_EXPORT void Zelvo3DScriptStop(TZelvo3DHandle Handle);
// Every script, from the last to the first.
ZELVO3D_EXPORT void Zelvo3DScriptForEach(TZelvo3DForEachCallback Callback);

}  // namespace zelvo
