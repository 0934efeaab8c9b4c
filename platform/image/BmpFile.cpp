// BMP files: a 14-byte file header, an information header whose size names its kind, bit masks and a
// palette, then the pixels at the file header's offset, whatever lies between.
#include "platform/image/BmpFile.h"

#include <algorithm>
#include <array>

namespace zelvo::image {
namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t biRgb = 0, biRle8 = 1, biRle4 = 2, biBitFields = 3, biJpeg = 4, biPng = 5, biAlphaBitFields = 6;
// What one pixel is when no palette entry says: black, and the entries the file does not hold.
constexpr uint32_t kOpaqueBlack = 0xFF000000;

struct THeader {
  int64_t Width = 0, Height = 0;  // Height as stored: below 0 for rows from the top
  uint32_t Bits = 0, Compression = biRgb, Colours = 0;
  uint32_t Masks[4] = {};  // red, green, blue, alpha
  size_t PaletteAt = 0;
  uint32_t EntryBytes = 4;
  uint64_t PixelsAt = 0;
};

std::string Unsupported(const std::string& What) { return "a BMP file of " + What + ", which the reader does not take"; }

bool IsOs2Header(uint32_t Bytes) { return Bytes == 12 || Bytes == 16 || Bytes == 64; }

// The information header and the masks behind it; false with Error for a header the reader does not take.
bool ReadHeader(const uint8_t* Data, size_t Size, THeader& H, std::string& Error) {
  constexpr char kCut[] = "the file ends inside its BMP header";
  if (Size < kFileHeaderBytes + 4) {
    Error = kCut;
    return false;
  }
  const uint32_t bytes = Little32(Data + kFileHeaderBytes);
  static constexpr uint32_t kSizes[] = {12, 16, 40, 52, 56, 64, 108, 124};
  if (std::find(std::begin(kSizes), std::end(kSizes), bytes) == std::end(kSizes)) {
    Error = "a BMP header of " + std::to_string(bytes) + " bytes, which the reader does not take";
    return false;
  }
  if (Size < kFileHeaderBytes + bytes) {
    Error = kCut;
    return false;
  }
  const uint8_t* p = Data + kFileHeaderBytes;
  H.PixelsAt = Little32(Data + 10);
  if (bytes == 12) {
    // OS/2's first header: 16-bit sizes, palette entries of three bytes.
    H.Width = Little16(p + 4);
    H.Height = Little16(p + 6);
    H.Bits = Little16(p + 10);
    H.EntryBytes = 3;
  } else {
    H.Width = int32_t(Little32(p + 4));
    H.Height = int32_t(Little32(p + 8));
    H.Bits = Little16(p + 14);
    if (bytes >= 40) {
      H.Compression = Little32(p + 16);
      H.Colours = Little32(p + 32);
    }
  }
  // OS/2's second header gives the numbers from 3 on other meanings (Huffman, 24-bit run lengths).
  const bool masks = !IsOs2Header(bytes) && (H.Compression == biBitFields || H.Compression == biAlphaBitFields);
  size_t maskBytes = 0;
  if (masks && bytes == 40) maskBytes = H.Compression == biAlphaBitFields ? 16 : 12;
  H.PaletteAt = kFileHeaderBytes + bytes + maskBytes;
  if (Size < H.PaletteAt) {
    Error = kCut;
    return false;
  }
  if (masks) {
    // The masks follow a 40-byte header, and lie inside the larger ones; 52 bytes hold no alpha mask.
    const uint8_t* m = p + 40;
    const size_t count = bytes == 40 ? maskBytes / 4 : bytes == 52 ? 3 : 4;
    for (size_t i = 0; i < count; ++i) H.Masks[i] = Little32(m + 4 * i);
  } else if (H.Bits == 16) {
    H.Masks[0] = 0x7C00, H.Masks[1] = 0x3E0, H.Masks[2] = 0x1F;
  } else {
    // The fourth byte of plain 32-bit pixels is unused.
    H.Masks[0] = 0xFF0000, H.Masks[1] = 0xFF00, H.Masks[2] = 0xFF;
  }
  return true;
}

// Whether the compression and the bits per pixel go together and the reader takes them.
bool CheckKind(const THeader& H, bool Os2, std::string& Error) {
  const uint32_t b = H.Bits, c = H.Compression;
  const bool paletted = b == 1 || b == 2 || b == 4 || b == 8, direct = b == 16 || b == 24 || b == 32;
  const bool fits = (c == biRgb && (paletted || direct)) || (c == biRle8 && b == 8) || (c == biRle4 && b == 4) ||
                    (!Os2 && (c == biBitFields || c == biAlphaBitFields) && direct);
  if (fits) return true;
  if (Os2 || c > biAlphaBitFields) Error = Unsupported("compression method " + std::to_string(c));
  else if (c == biJpeg || c == biPng) Error = Unsupported(c == biJpeg ? "JPEG data" : "PNG data");
  else Error = Unsupported(std::to_string(b) + "-bit pixels" + (c == biRgb ? "" : " of compression method " + std::to_string(c)));
  return false;
}

// The palette as A, R, G, B values, 256 entries; those the file does not hold (before its pixels) are black.
std::array<uint32_t, 256> ReadPalette(const uint8_t* Data, size_t Size, const THeader& H) {
  std::array<uint32_t, 256> palette;
  palette.fill(kOpaqueBlack);
  if (H.Bits > 8) return palette;
  const uint64_t declared = H.Colours == 0 || H.Colours > (1u << H.Bits) ? 1u << H.Bits : H.Colours;
  const uint64_t end = std::min<uint64_t>(H.PixelsAt, Size);
  const uint64_t held = end > H.PaletteAt ? (end - H.PaletteAt) / H.EntryBytes : 0;
  for (uint64_t i = 0; i < std::min(declared, held); ++i) {
    const uint8_t* e = Data + H.PaletteAt + i * H.EntryBytes;
    palette[i] = kOpaqueBlack | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
  }
  return palette;
}

// Where run-length data ended: whole (at its end-of-bitmap code or past the last row), or cut after
// Reached pixels.
struct TRleEnd {
  bool Whole;
  uint64_t Reached;
};

// Runs RLE8 or RLE4 data from At over Width x Height indices in the file's row order, writing them
// to Indices when given. Pixels past a row's end are dropped; skipped ones are left as they are.
TRleEnd RunLengths(const uint8_t* Data, size_t Size, uint64_t At, uint32_t Width, uint32_t Height, bool Four,
                   uint8_t* Indices) {
  uint64_t x = 0, y = 0;
  const auto put = [&](uint32_t Count, auto Index) {
    const uint64_t stop = std::min<uint64_t>(x + Count, Width);
    if (Indices)
      for (uint64_t i = x; i < stop; ++i) Indices[y * Width + i] = Index(uint32_t(i - x));
    x += Count;
  };
  const auto cut = [&] { return TRleEnd{y * Width + std::min<uint64_t>(x, Width) >= uint64_t(Width) * Height,
                                        y * Width + std::min<uint64_t>(x, Width)}; };
  while (y < Height) {
    if (At > Size || Size - At < 2) return cut();
    const uint8_t count = Data[At], code = Data[At + 1];
    At += 2;
    if (count > 0) {
      put(count, [&](uint32_t k) { return Four ? uint8_t(k % 2 ? code & 15 : code >> 4) : code; });
    } else if (code == 0) {
      x = 0;
      ++y;
    } else if (code == 1) {
      return {true, uint64_t(Width) * Height};
    } else if (code == 2) {
      if (Size - At < 2) return cut();
      x += Data[At];
      y += Data[At + 1];
      At += 2;
    } else {
      // Absolute mode: Code indices, padded to a whole number of 16-bit words.
      const uint64_t bytes = Four ? (code + 1u) / 2 : code;
      if (Size - At < bytes) return cut();
      const uint8_t* literal = Data + At;
      put(code, [&](uint32_t k) { return Four ? uint8_t(k % 2 ? literal[k / 2] & 15 : literal[k / 2] >> 4) : literal[k]; });
      At += (bytes + 1) & ~uint64_t(1);
    }
  }
  return {true, uint64_t(Width) * Height};
}

// The index of pixel X in a row of Bits-bit indices, the first in the high bits of each byte.
uint32_t IndexAt(const uint8_t* Row, uint32_t X, uint32_t Bits) {
  const uint64_t bit = uint64_t(X) * Bits;
  return (Row[bit / 8] >> (8 - Bits - bit % 8)) & ((1u << Bits) - 1);
}

uint32_t DirectPixel(const uint8_t* Row, uint32_t X, const THeader& H) {
  const uint32_t bytes = H.Bits / 8;
  uint32_t v = 0;
  for (uint32_t k = 0; k < bytes; ++k) v |= uint32_t(Row[size_t(X) * bytes + k]) << (8 * k);
  const uint32_t alpha = H.Masks[3] ? MaskedChannel(v, H.Masks[3]) : 255;
  return alpha << 24 | uint32_t(MaskedChannel(v, H.Masks[0])) << 16 | uint32_t(MaskedChannel(v, H.Masks[1])) << 8 |
         MaskedChannel(v, H.Masks[2]);
}

// Colour as A, R, G, B from the high byte down, stored B, G, R, A.
void Store(std::vector<uint8_t>& Out, size_t Pixel, uint32_t Colour) {
  for (int k = 0; k < 4; ++k) Out[Pixel * 4 + size_t(k)] = uint8_t(Colour >> (8 * k));
}

}  // namespace

bool IsBmpFile(const uint8_t* Data, size_t Size) { return Size >= 2 && Data[0] == 'B' && Data[1] == 'M'; }

bool ReadBmpFile(const uint8_t* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TDecodedImage& Image,
                 std::string& Error) {
  THeader h;
  if (!ReadHeader(Data, Size, h, Error)) return false;
  if (h.Width <= 0 || h.Height == 0) {
    Error = std::to_string(h.Width) + " x " + std::to_string(h.Height) + " pixels";
    return false;
  }
  const bool topDown = h.Height < 0;
  const uint64_t w64 = uint64_t(h.Width), h64 = uint64_t(topDown ? -h.Height : h.Height);
  if (!FitsDevice(w64, h64, MaxWidth, MaxHeight, Error)) return false;
  if (!CheckKind(h, IsOs2Header(Little32(Data + kFileHeaderBytes)), Error)) return false;
  if (h.PixelsAt < h.PaletteAt) {
    Error = "its pixels start at byte " + std::to_string(h.PixelsAt) + ", inside its headers";
    return false;
  }
  const uint32_t width = uint32_t(w64), height = uint32_t(h64);
  const bool rle = h.Compression == biRle8 || h.Compression == biRle4;
  const uint64_t stride = (w64 * h.Bits + 31) / 32 * 4;
  if (!rle && h.PixelsAt + stride * height > Size) {
    Error = ShortFileText(width, height, h.PixelsAt + stride * height, Size);
    return false;
  }
  std::vector<uint8_t> indices;
  if (rle) {
    // Walked once before anything is made: a cut file would leave its last rows as nothing.
    const bool four = h.Compression == biRle4;
    const TRleEnd end = RunLengths(Data, Size, h.PixelsAt, width, height, four, nullptr);
    if (!end.Whole) {
      Error = SizeText(width, height) + " pixels, the run-length data ends after " + std::to_string(end.Reached);
      return false;
    }
    indices.assign(size_t(width) * height, 0);
    RunLengths(Data, Size, h.PixelsAt, width, height, four, indices.data());
  }
  const std::array<uint32_t, 256> palette = ReadPalette(Data, Size, h);
  std::vector<uint8_t> out(size_t(width) * height * 4);
  for (uint32_t r = 0; r < height; ++r) {
    const uint32_t y = topDown ? r : height - 1 - r;
    const uint8_t* row = rle ? &indices[size_t(r) * width] : Data + h.PixelsAt + r * stride;
    for (uint32_t x = 0; x < width; ++x) {
      const size_t pixel = size_t(y) * width + x;
      if (rle) Store(out, pixel, palette[row[x]]);
      else if (h.Bits <= 8) Store(out, pixel, palette[IndexAt(row, x, h.Bits)]);
      else Store(out, pixel, DirectPixel(row, x, h));
    }
  }
  SetSingleLevel(width, height, h.Masks[3] != 0, std::move(out), Image);
  return true;
}

}  // namespace zelvo::image
