#pragma once
// The forms that cross the library boundary (the plain ones in EngineBoundary.h) and the emitter
// record; the helpers at the end are the library's own way of reading and writing these forms.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/api/EngineBoundary.h"
#include "engine/core/Zelvo3DUtils.h"

// Gives an export C linkage and keeps it visible in a library that hides everything else.
#define ZELVO3D_EXPORT extern "C" __attribute__((visibility("default")))

namespace zelvo {

// A particle emitter's movement ranges: 42 Singles as 14 vectors.
struct TZelvo3D_EmitterMovement {
  TZelvo3D_Vector Offset;
  TZelvo3D_Vector MinScale;
  TZelvo3D_Vector MaxScale;
  TZelvo3D_Vector MinRotation;
  TZelvo3D_Vector MaxRotation;
  TZelvo3D_Vector MinVelocity;
  TZelvo3D_Vector MaxVelocity;
  TZelvo3D_Vector MinRotVelocity;
  TZelvo3D_Vector MaxRotVelocity;
  TZelvo3D_Vector MinScaleVelocity;
  TZelvo3D_Vector MaxScaleVelocity;
  TZelvo3D_Vector BeginColor;
  TZelvo3D_Vector EndColor;
  TZelvo3D_Vector Gravity;
};
static_assert(sizeof(TZelvo3D_Vector) == 12);
static_assert(sizeof(TZelvo3D_EmitterMovement) == 168);
static_assert(offsetof(TZelvo3D_EmitterMovement, Offset) == 0 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MinScale) == 3 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MaxScale) == 6 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MinRotation) == 9 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MaxRotation) == 12 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MinVelocity) == 15 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MaxVelocity) == 18 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MinRotVelocity) == 21 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MaxRotVelocity) == 24 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MinScaleVelocity) == 27 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, MaxScaleVelocity) == 30 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, BeginColor) == 33 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, EndColor) == 36 * 4);
static_assert(offsetof(TZelvo3D_EmitterMovement, Gravity) == 39 * 4);

// --- The library's readers and writers of these forms ---

// The characters of a text going in; nil reads as the empty text.
inline std::string ShortToString(TZelvo3DShortText Text) {
  if (!Text) return {};
  return std::string(reinterpret_cast<const char*>(Text + 1), Text[0]);
}

// Writes Text as a length byte and at most MaxLength characters, the first ones; MaxLength counts
// by its low byte only, so 256 gives the empty text and -1 allows 255.
inline void WriteShortText(uint8_t* Buffer, int32_t MaxLength, std::string_view Text) {
  const size_t Length = std::min({Text.size(), size_t{255}, size_t{static_cast<uint8_t>(MaxLength)}});
  Buffer[0] = static_cast<uint8_t>(Length);
  std::memcpy(Buffer + 1, Text.data(), Length);
}

// Writes a text result into the caller's 256-byte buffer, cut to 255 characters.
inline void WriteShortResult(uint8_t* Result, std::string_view Text) { WriteShortText(Result, 255, Text); }

// A Boolean argument's truth: its low byte.
inline bool BoolArg(TZelvo3DBool Value) { return (Value & 0xFF) != 0; }

// A Byte argument: its low byte.
inline uint8_t ByteArg(int32_t Value) { return static_cast<uint8_t>(Value & 0xFF); }

}  // namespace zelvo
