#pragma once
// BMP files made byte by byte, of every kind the image reader takes, for the tests of the readers and
// of the canvas that draws their pictures.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvo::test {

using Bytes = std::vector<uint8_t>;

// V as four little-endian bytes at At.
inline void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
}

// Texels as little-endian bytes of Bits each.
inline Bytes Texels(const std::vector<uint32_t>& Values, uint32_t Bits) {
  Bytes b;
  for (uint32_t v : Values)
    for (uint32_t k = 0; k < Bits / 8; ++k) b.push_back(uint8_t(v >> (8 * k)));
  return b;
}

// A BMP file: the file header, an information header of HeaderBytes (OS/2's of 12 has 16-bit sizes
// and palette entries of 3 bytes), Masks after a 40-byte header or inside a larger one, Palette
// (0xRRGGBB entries), then Pixels as stored, where the file header's offset points.
struct TBmp {
  uint32_t HeaderBytes = 40;
  int32_t Width = 4, Height = 2;  // Height below 0: rows from the top
  uint16_t Bits = 8;
  uint32_t Compression = 0, Colours = 0;
  std::vector<uint32_t> Masks = {}, Palette = {};
  Bytes Pixels = {};

  Bytes File() const {
    Bytes b(14 + HeaderBytes, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 14, HeaderBytes);
    if (HeaderBytes == 12) {
      const Bytes sizes = Texels({uint32_t(Width), uint32_t(Height), 1, Bits}, 16);
      std::copy(sizes.begin(), sizes.end(), b.begin() + 18);
    } else {
      Put32(b, 18, uint32_t(Width));
      Put32(b, 22, uint32_t(Height));
      b[26] = 1;
      b[28] = uint8_t(Bits);
      Put32(b, 30, Compression);
      Put32(b, 46, Colours);
    }
    for (size_t i = 0; i < Masks.size(); ++i) {
      if (HeaderBytes == 40) b.resize(b.size() + 4);
      Put32(b, HeaderBytes == 40 ? b.size() - 4 : 54 + 4 * i, Masks[i]);
    }
    for (const uint32_t c : Palette) {
      const Bytes entry = Texels({c}, HeaderBytes == 12 ? 24 : 32);
      b.insert(b.end(), entry.begin(), entry.end());
    }
    Put32(b, 10, uint32_t(b.size()));
    b.insert(b.end(), Pixels.begin(), Pixels.end());
    Put32(b, 2, uint32_t(b.size()));
    return b;
  }
};

// Rows of four values of Bits bits each, the first in the high bits of a byte below 8 bits, each
// row padded to 4 bytes as BMP rows are.
inline Bytes BmpRows(const std::vector<uint32_t>& Values, uint32_t Bits) {
  Bytes out;
  for (size_t row = 0; row < Values.size(); row += 4) {
    Bytes r;
    if (Bits >= 8) r = Texels(std::vector<uint32_t>(Values.begin() + long(row), Values.begin() + long(row) + 4), Bits);
    else {
      r.assign((4 * Bits + 7) / 8, 0);
      for (uint32_t x = 0; x < 4; ++x) r[x * Bits / 8] |= uint8_t(Values[row + x] << (8 - Bits - x * Bits % 8));
    }
    r.resize((r.size() + 3) / 4 * 4);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

}  // namespace zelvo::test
