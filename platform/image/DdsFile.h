#pragma once
// The DDS reader behind Image.h.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/image/ImageReader.h"

namespace zelvo::image {

// The bytes start like a DDS file.
bool IsDdsFile(const uint8_t* Data, size_t Size);
// Reads a DDS file of at most MaxWidth x MaxHeight texels with its mip levels, in an uncompressed RGB,
// luminance or alpha layout, one of the float layouts R16F to A32B32G32R32F or compressed as DXT1 to
// DXT5; of a cube map its first face, of a volume texture its first slice. False for anything else
// and for a file shorter than its header says, with Error saying why (a layout by its FourCC or
// format number). Warning says what was made of a cube map, a volume or float texels; else empty.
bool ReadDdsFile(const uint8_t* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TDecodedImage& Image,
                 std::string& Error, std::string& Warning);

}  // namespace zelvo::image
