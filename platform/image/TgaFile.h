#pragma once
// The TGA reader behind Image.h.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/image/ImageReader.h"

namespace zelvo::image {

// The bytes start with a header of a TGA image kind (TGA files carry no signature).
bool IsTgaFile(const uint8_t* Data, size_t Size);
// Reads a TGA file of at most MaxWidth x MaxHeight pixels: colour-mapped (8 or 16-bit indices into a
// map of 15, 16, 24 or 32-bit entries that may start above index 0), true colour of 15, 16, 24 or
// 32 bits (a colour map it carries is passed over) and grey of 8 bits or 16 with alpha; raw or
// run-length coded; from any corner. An index outside the map is black; 32-bit pixels carry alpha,
// 16-bit ones when the header says so. False for anything else, for a file shorter than its header
// says and for run-length packets that end before the last pixel, with Error saying why.
bool ReadTgaFile(const uint8_t* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TDecodedImage& Image,
                 std::string& Error);

}  // namespace zelvo::image
