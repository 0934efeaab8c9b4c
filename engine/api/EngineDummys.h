#pragma once
// Exports on dummies: named points with text variables that maps place and hosts read. None is gated.
#include "engine/api/EngineTypes.h"

namespace zelvo {

// The last dummy named exactly Name; nil when none.
ZELVO3D_EXPORT TZelvo3DHandle Zelvo3DGetByName(TZelvo3DShortText Name);
// A new dummy of type 0.
ZELVO3D_EXPORT TZelvo3DHandle Zelvo3DDummyCreate(TZelvo3DShortText Name);
// Takes the dummy out of the list (it is not freed); nil and unknown handles are ignored.
ZELVO3D_EXPORT void Zelvo3DDummyDelete(TZelvo3DHandle Handle);
ZELVO3D_EXPORT void Zelvo3DDummySetPosition(TZelvo3DHandle Handle, float X, float Y, float Z);
ZELVO3D_EXPORT void Zelvo3DDummyGetPosition(TZelvo3DHandle Handle, float* X, float* Y, float* Z);
// Sets a variable (names compare without regard to case; a new one is kept lower-cased).
ZELVO3D_EXPORT void Zelvo3DDummySetVar(TZelvo3DHandle Handle, TZelvo3DShortText Name, TZelvo3DShortText Value);
// Writes the variable's value, cut to 255 characters, into the caller's 256-byte buffer; the
// empty text when the dummy has no such variable.
ZELVO3D_EXPORT void Zelvo3DDummyGetVar(uint8_t* Result, TZelvo3DHandle Handle, TZelvo3DShortText Name);
// Every dummy, from the last to the first.
ZELVO3D_EXPORT void Zelvo3DDummyForEach(TZelvo3DForEachCallback Callback);

}  // namespace zelvo
