#pragma once
// The DDS reader behind ImageFile.h, and the decoded form and the size rule both readers share.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/Gpu.h"

namespace zelvo::gpu {

// An image ready for a texture: its levels, largest first, each packed row after row in Format
// with row 0 at the top.
struct TDecodedImage {
  struct TLevel {
    uint32_t Width = 0, Height = 0;
    std::vector<uint8_t> Bytes;
  };
  TFormat Format = TFormat::Unknown;
  std::vector<TLevel> Levels;
};

// "Width x Height".
std::string SizeText(uint64_t Width, uint64_t Height);
// Whether an image of Width x Height fits the device's MaxWidth x MaxHeight; Error says why not.
bool FitsDevice(uint64_t Width, uint64_t Height, uint32_t MaxWidth, uint32_t MaxHeight, std::string& Error);

// The bytes start like a DDS file.
bool IsDdsFile(const uint8_t* Data, size_t Size);
// Reads a DDS file of at most MaxWidth x MaxHeight texels: plain 2D textures with their mip levels,
// in an uncompressed RGB, luminance or alpha layout or compressed as DXT1, DXT3 or DXT5. False for
// anything else and for a file shorter than its header says, with Error saying why.
bool ReadDdsFile(const uint8_t* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TDecodedImage& Image,
                 std::string& Error);

}  // namespace zelvo::gpu
