#pragma once
// Single texels of level 0 of a texture in the common pixel formats, and the rounding that takes
// halves away from zero.
#include <cstdint>

#include "platform/gpu/Gpu.h"

namespace zelvo {

// Writes one texel of level 0: R8G8B8 as B, G, R; A8R8G8B8 and X8R8G8B8 as B, G, R, A; R5G6B5 and
// A4R4G4B4 as their 16-bit value, low byte first. Other formats, and texels outside the level, are
// left alone.
void PutTexturePixel(gpu::TTexture* Texture, int X, int Y, uint8_t R, uint8_t G, uint8_t B, uint8_t A);
// Reads one texel of level 0 in the same layouts: R, G and B are 0 unless the format is one of
// those and the texel lies inside the level; A is set only by the formats that store it.
void GetTexturePixel(gpu::TTexture* Texture, int X, int Y, uint8_t& R, uint8_t& G, uint8_t& B, uint8_t& A);
// Value taken to the nearest multiple of 0.0001 (exact halves of that step to the even one), then
// rounded with halves away from zero: 2.5 gives 3, -2.5 gives -3, 2.49996 gives 3.
int32_t RoundHalfAway(long double Value);

}  // namespace zelvo
