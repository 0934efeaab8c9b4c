#pragma once
// What a BMP file's header declares, read without decoding the file, so that a reader can refuse a
// file too short for its pixels before it makes them.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zelvo {

// The little-endian 16- and 32-bit values at At, 0 past the end of the Size bytes at Data.
inline uint32_t ReadLittle16(const uint8_t* Data, size_t Size, size_t At) {
  return At + 2 <= Size ? uint32_t(Data[At]) | uint32_t(Data[At + 1]) << 8 : 0;
}
inline uint32_t ReadLittle32(const uint8_t* Data, size_t Size, size_t At) {
  return At + 4 <= Size ? ReadLittle16(Data, Size, At) | ReadLittle16(Data, Size, At + 2) << 16 : 0;
}

// The bytes that the BMP file at Data holds at least when it is Width x Height pixels: its headers
// and palette up to where its pixels start, then its uncompressed rows, each padded to 4 bytes.
inline uint64_t BmpDeclaredBytes(const uint8_t* Data, size_t Size, uint64_t Width, uint64_t Height) {
  const uint32_t header = ReadLittle32(Data, Size, 14);
  const uint64_t bits = ReadLittle16(Data, Size, header == 12 ? 24 : 28);
  const uint64_t start = std::max<uint64_t>(ReadLittle32(Data, Size, 10), 14 + uint64_t(header));
  return start + (Width * bits + 31) / 32 * 4 * Height;
}

}  // namespace zelvo
