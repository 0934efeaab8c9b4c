#pragma once
// The forms that cross the library boundary (in EngineBoundary.h) and the library's own way of
// reading and writing them.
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
