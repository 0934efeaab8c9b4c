#pragma once
// Exports on sounds, addressed by the index Zelvo3DSoundPlay returns. Not gated.
#include <cstdint>

#include "engine/api/EngineTypes.h"

namespace zelvo {

// Plays the sound emitter that holds the file (relative to the data folder), or makes one at the
// origin with volume 100, loads and plays it; its index, -1 when nothing could be played (also
// once the library is stopped). Reserved is not used.
ZELVO3D_EXPORT int32_t Zelvo3DSoundPlay(TZelvo3DShortText FileName, int32_t Reserved);
// Stops the sound; an index outside the emitters does nothing.
ZELVO3D_EXPORT void Zelvo3DSoundStop(int32_t Index);
// Volume in percent, heard from the sound's next play on; an index outside the emitters does nothing.
ZELVO3D_EXPORT void Zelvo3DSoundSetVolume(int32_t Index, int32_t Volume);
// Stops every sound.
ZELVO3D_EXPORT void Zelvo3DSoundStopAll();

}  // namespace zelvo
