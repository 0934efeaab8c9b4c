#pragma once
// The DDS reader behind Image.h.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/image/ImageReader.h"

namespace zelvo::image {

// The bytes start like a DDS file.
bool IsDdsFile(const uint8_t* Data, size_t Size);
// Reads a DDS file of at most MaxWidth x MaxHeight texels: plain 2D textures with their mip levels,
// in an uncompressed RGB, luminance or alpha layout or compressed as DXT1, DXT3 or DXT5. False for
// anything else and for a file shorter than its header says, with Error saying why.
bool ReadDdsFile(const uint8_t* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TDecodedImage& Image,
                 std::string& Error);

}  // namespace zelvo::image
