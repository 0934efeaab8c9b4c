#pragma once
// The BMP reader behind Image.h.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/image/ImageReader.h"

namespace zelvo::image {

// The bytes start like a BMP file.
bool IsBmpFile(const uint8_t* Data, size_t Size);
// Reads a BMP file of at most MaxWidth x MaxHeight pixels: the Windows headers of 40 to 124 bytes and
// the OS/2 ones of 12, 16 and 64; palettes of 1, 2, 4 and 8 bits (RLE8 and RLE4 included), 16, 24 and
// 32-bit pixels, plain or by bit fields; rows from the bottom or the top. An index past the palette
// is black; pixels that run-length data skips take the palette's first colour. Only bit fields with
// an alpha mask give alpha. False for anything else, for a file shorter than its header says and for
// run-length data that ends before the last row, with Error saying why.
bool ReadBmpFile(const uint8_t* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TDecodedImage& Image,
                 std::string& Error);

}  // namespace zelvo::image
