#pragma once
// What the image readers behind Image.h share: the size rule, the words of their messages,
// little-endian fields and channels cut out by bit masks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/Image.h"

namespace zelvo::image {

// "Width x Height".
std::string SizeText(uint64_t Width, uint64_t Height);
// "Width x Height pixels need Needed bytes, the file holds Held".
std::string ShortFileText(uint64_t Width, uint64_t Height, uint64_t Needed, uint64_t Held);
// Whether an image of Width x Height fits the device's MaxWidth x MaxHeight; Error says why not.
bool FitsDevice(uint64_t Width, uint64_t Height, uint32_t MaxWidth, uint32_t MaxHeight, std::string& Error);
// Image holds one level of Width x Height from Bytes, B, G, R, A each: A8R8G8B8 when Alpha counts,
// else X8R8G8B8.
void SetSingleLevel(uint32_t Width, uint32_t Height, bool Alpha, std::vector<uint8_t>&& Bytes, TDecodedImage& Image);

// The little-endian values at P.
inline uint16_t Little16(const uint8_t* P) { return uint16_t(P[0] | P[1] << 8); }
inline uint32_t Little32(const uint8_t* P) { return P[0] | P[1] << 8 | P[2] << 16 | uint32_t(P[3]) << 24; }

// The bits of Value under Mask, scaled to 0..255; 0 for an empty mask.
uint8_t MaskedChannel(uint32_t Value, uint32_t Mask);

}  // namespace zelvo::image
