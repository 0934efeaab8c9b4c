#pragma once
// Exports on background music. Not gated.
#include "engine/api/EngineTypes.h"

namespace zelvo {

// Stops every song, then plays the file (relative to the data folder) as a new looping song;
// nothing plays when music is disabled or the file is missing.
ZELVO3D_EXPORT void Zelvo3DMusicPlay(TZelvo3DShortText FileName);
// Stops every song.
ZELVO3D_EXPORT void Zelvo3DMusicStop();

}  // namespace zelvo
