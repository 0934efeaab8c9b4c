// TGA files: an 18-byte header, an identification field, a colour map, then the pixels, raw or in
// run-length packets, row after row from the corner the header's descriptor names.
#include "platform/image/TgaFile.h"

#include <algorithm>
#include <vector>

namespace zelvo::image {
namespace {

constexpr size_t kHeaderBytes = 18;
constexpr uint8_t kMapped = 1, kTrueColour = 2, kGrey = 3, kRunLength = 8;
constexpr uint8_t kRightToLeft = 0x10, kTopDown = 0x20;
constexpr uint32_t kOpaqueBlack = 0xFF000000;

struct THeader {
  uint8_t IdBytes, MapType, Kind, EntryBits, Bits, Descriptor;
  bool RunLength;
  uint32_t MapFirst, MapLength, Width, Height;
};

THeader ReadHeader(const uint8_t* Data) {
  return {.IdBytes = Data[0],
          .MapType = Data[1],
          .Kind = uint8_t(Data[2] & ~kRunLength),
          .EntryBits = Data[7],
          .Bits = Data[16],
          .Descriptor = Data[17],
          .RunLength = bool(Data[2] & kRunLength),
          .MapFirst = Little16(Data + 3),
          .MapLength = Little16(Data + 5),
          .Width = Little16(Data + 12),
          .Height = Little16(Data + 14)};
}

bool IsColourBits(uint32_t Bits) { return Bits == 15 || Bits == 16 || Bits == 24 || Bits == 32; }

// A colour of Bits bits from its little-endian bytes at P, as A, R, G, B from the high byte down;
// the top bit of a 16-bit one is alpha when Alpha16 says so.
uint32_t Colour(const uint8_t* P, uint32_t Bits, bool Alpha16) {
  if (Bits == 24 || Bits == 32) return uint32_t(Bits == 32 ? P[3] : 255) << 24 | uint32_t(P[2]) << 16 | P[1] << 8 | P[0];
  const uint32_t v = Little16(P);
  const auto five = [&](int Shift) { const uint32_t c = (v >> Shift) & 31; return c << 3 | c >> 2; };
  const uint32_t alpha = Bits == 16 && Alpha16 && !(v & 0x8000) ? 0 : 255;
  return alpha << 24 | five(10) << 16 | five(5) << 8 | five(0);
}

// What the pixels and the colour map hold and where the pixels start; false with Error for a kind
// the reader does not take.
bool CheckKind(const THeader& H, std::string& Error) {
  const auto unsupported = [&](const std::string& What) {
    Error = "a TGA file of " + What + ", which the reader does not take";
    return false;
  };
  const std::string bits = std::to_string(H.Bits) + "-bit ";
  if (H.Kind == kMapped) {
    if (H.MapType != 1) {
      Error = "a colour-mapped TGA file without a colour map";
      return false;
    }
    if (H.Bits != 8 && H.Bits != 16) return unsupported(bits + "colour-map indices");
    if (!IsColourBits(H.EntryBits)) return unsupported(std::to_string(H.EntryBits) + "-bit colour-map entries");
  }
  if (H.Kind == kTrueColour && !IsColourBits(H.Bits)) return unsupported(bits + "true-colour pixels");
  if (H.Kind == kGrey && H.Bits != 8 && H.Bits != 16) return unsupported(bits + "grey pixels");
  return true;
}

// Runs the run-length packets from At, giving each pixel's bytes to Put with the number of pixels
// they stand for (a run's once), up to Total pixels; returns how many pixels the packets held.
template <class TPut>
uint64_t RunPackets(const uint8_t* Data, size_t Size, size_t At, uint32_t PixelBytes, uint64_t Total, TPut&& Put) {
  uint64_t done = 0;
  while (done < Total && At < Size) {
    const uint8_t packet = Data[At++];
    const uint64_t count = std::min<uint64_t>((packet & 0x7F) + 1u, Total - done);
    if (packet & 0x80) {
      if (Size - At < PixelBytes) break;
      Put(Data + At, count);
      At += PixelBytes;
      done += count;
      continue;
    }
    const uint64_t held = std::min<uint64_t>(count, (Size - At) / PixelBytes);
    for (uint64_t k = 0; k < held; ++k) Put(Data + At + k * PixelBytes, 1);
    At += held * PixelBytes;
    done += held;
    if (held < count) break;
  }
  return done;
}

}  // namespace

bool IsTgaFile(const uint8_t* Data, size_t Size) {
  if (Size < kHeaderBytes || Data[1] > 1) return false;
  const uint8_t kind = Data[2] & ~kRunLength;
  return kind == kMapped || kind == kTrueColour || kind == kGrey;
}

bool ReadTgaFile(const uint8_t* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TDecodedImage& Image,
                 std::string& Error) {
  const THeader h = ReadHeader(Data);
  if (h.Width == 0 || h.Height == 0) {
    Error = SizeText(h.Width, h.Height) + " pixels";
    return false;
  }
  if (!FitsDevice(h.Width, h.Height, MaxWidth, MaxHeight, Error) || !CheckKind(h, Error)) return false;
  const uint32_t pixelBytes = (h.Bits + 7) / 8;
  const uint64_t entryBytes = (h.EntryBits + 7) / 8, mapAt = kHeaderBytes + h.IdBytes;
  const uint64_t start = mapAt + (h.MapType == 1 ? h.MapLength * entryBytes : 0);
  const uint64_t total = uint64_t(h.Width) * h.Height;
  // Run-length packets hold 128 pixels at most: the fewest bytes the pixels can take.
  const uint64_t least = h.RunLength ? (total + 127) / 128 * (1 + pixelBytes) : total * pixelBytes;
  if (start + least > Size) {
    Error = ShortFileText(h.Width, h.Height, start + least, Size);
    return false;
  }
  if (h.RunLength) {
    // Walked once before anything is made: a cut file would leave its last pixels as nothing.
    const uint64_t held = RunPackets(Data, Size, size_t(start), pixelBytes, total, [](const uint8_t*, uint64_t) {});
    if (held < total) {
      Error = SizeText(h.Width, h.Height) + " pixels, the run-length packets end after " + std::to_string(held);
      return false;
    }
  }
  const bool alpha16 = (h.Descriptor & 15) != 0;  // the header counts alpha bits
  std::vector<uint32_t> map;
  if (h.Kind == kMapped)
    for (uint32_t i = 0; i < h.MapLength; ++i) map.push_back(Colour(Data + mapAt + i * entryBytes, h.EntryBits, alpha16));
  const bool alpha = h.Kind == kMapped ? h.EntryBits == 32 || (h.EntryBits == 16 && alpha16)
                     : h.Kind == kGrey ? h.Bits == 16
                                       : h.Bits == 32 || (h.Bits == 16 && alpha16);
  const auto colourOf = [&](const uint8_t* P) -> uint32_t {
    if (h.Kind == kGrey) return uint32_t(h.Bits == 16 ? P[1] : 255) << 24 | P[0] * 0x10101u;
    if (h.Kind == kTrueColour) return Colour(P, h.Bits, alpha16);
    // Indices count from the map's first entry, which need not be entry 0.
    const uint32_t index = h.Bits == 16 ? Little16(P) : P[0];
    if (index < h.MapFirst || index - h.MapFirst >= map.size()) return kOpaqueBlack;
    return map[index - h.MapFirst];
  };
  std::vector<uint8_t> out(size_t(total) * 4);
  uint64_t next = 0;
  const auto put = [&](const uint8_t* P, uint64_t Count) {
    const uint32_t c = colourOf(P);
    for (uint64_t end = next + Count; next < end; ++next) {
      const uint64_t row = next / h.Width, column = next % h.Width;
      const uint64_t x = h.Descriptor & kRightToLeft ? h.Width - 1 - column : column;
      const uint64_t y = h.Descriptor & kTopDown ? row : h.Height - 1 - row;
      for (int k = 0; k < 4; ++k) out[(y * h.Width + x) * 4 + size_t(k)] = uint8_t(c >> (8 * k));
    }
  };
  if (h.RunLength) RunPackets(Data, Size, size_t(start), pixelBytes, total, put);
  else
    for (uint64_t i = 0; i < total; ++i) put(Data + start + i * pixelBytes, 1);
  SetSingleLevel(h.Width, h.Height, alpha, std::move(out), Image);
  return true;
}

}  // namespace zelvo::image
