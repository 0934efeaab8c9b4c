// DDS files: the 128-byte header, then every level's texels, largest level first. Layouts the device
// has are copied as they are; other uncompressed layouts go through their channel masks and DXT blocks
// are decoded, both into A8R8G8B8, since the device samples no compressed formats.
#include "platform/image/DdsFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zelvo::image {
namespace {

// A DDS file opens with a 4-byte magic and a 124-byte header; a DX10 extension adds 20 more bytes
// after those.
constexpr size_t kHeaderBytes = 4 + 124, kDx10HeaderBytes = 20;
constexpr uint32_t ddsdMipMapCount = 0x20000;
constexpr uint32_t ddpfAlphaPixels = 0x1, ddpfAlpha = 0x2, ddpfFourCC = 0x4, ddpfRgb = 0x40,
                   ddpfLuminance = 0x20000;
constexpr uint32_t caps2CubeMap = 0x200, caps2Volume = 0x200000;

// The first character goes into the lowest byte, so the value equals the four file bytes read
// little-endian. 'D','X','T','1' gives 0x31545844.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// Copy keeps the file's bytes as they are, Masks goes through ConvertByMasks, and the three Dxt
// sources go through DecodeDxt.
enum class TSource { Copy, Masks, Dxt1, Dxt3, Dxt5 };

struct TLayout {
  uint32_t Flags = 0, FourCC = 0, Bits = 0, R = 0, G = 0, B = 0, A = 0;
};

// How the file's texels become the image's.
struct TPlan {
  TSource Source = TSource::Copy;
  TFormat Format = TFormat::Unknown;
  uint32_t BlockBytes = 0;  // DXT: bytes per 4x4 block; otherwise bytes per texel
};

struct TDirectLayout {
  uint32_t Bits, R, G, B, A;
  TFormat Format;
};
// A layout is copied only when its bit count and all four masks match an entry exactly. The alpha
// mask is part of the match, so A8R8G8B8 and X8R8G8B8 never both match.
constexpr TDirectLayout kDirect[] = {
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, TFormat::A8R8G8B8},
    {32, 0xFF0000, 0xFF00, 0xFF, 0, TFormat::X8R8G8B8},
    {24, 0xFF0000, 0xFF00, 0xFF, 0, TFormat::R8G8B8},
    {16, 0xF800, 0x7E0, 0x1F, 0, TFormat::R5G6B5},
    {16, 0xF00, 0xF0, 0xF, 0xF000, TFormat::A4R4G4B4},
};

// A FourCC layout is taken only for the three DXT codes. Otherwise the layout is tried first as
// 8-bit luminance, then against kDirect, and anything else falls back to Masks.
bool PlanFor(const TLayout& L, TPlan& Plan) {
  if (L.Flags & ddpfFourCC) {
    if (L.FourCC == MakeFourCC('D', 'X', 'T', '1')) Plan = {TSource::Dxt1, TFormat::A8R8G8B8, 8};
    else if (L.FourCC == MakeFourCC('D', 'X', 'T', '3')) Plan = {TSource::Dxt3, TFormat::A8R8G8B8, 16};
    else if (L.FourCC == MakeFourCC('D', 'X', 'T', '5')) Plan = {TSource::Dxt5, TFormat::A8R8G8B8, 16};
    else return false;
    return true;
  }
  if (!(L.Flags & (ddpfRgb | ddpfLuminance | ddpfAlpha))) return false;
  // Only 8, 16, 24 and 32 bits pass this check.
  if (L.Bits == 0 || L.Bits > 32 || L.Bits % 8) return false;
  // The shift is done in 64 bits so that Bits of 32 gives 0xFFFFFFFF rather than an out-of-range
  // shift. A mask reaching past the texel is refused: at 16 bits, a mask above 0xFFFF fails.
  const uint64_t limit = (uint64_t(1) << L.Bits) - 1;
  for (uint32_t m : {L.R, L.G, L.B, L.A})
    if (m > limit) return false;
  const uint32_t bytes = L.Bits / 8;
  // Any other luminance layout, such as one with alpha or a wider texel, goes to Masks.
  if ((L.Flags & ddpfLuminance) && L.Bits == 8 && L.R == 0xFF && !L.A) {
    Plan = {TSource::Copy, TFormat::L8, bytes};
    return true;
  }
  if ((L.Flags & ddpfRgb) && !(L.Flags & ddpfLuminance))
    for (const TDirectLayout& d : kDirect)
      if (d.Bits == L.Bits && d.R == L.R && d.G == L.G && d.B == L.B && d.A == L.A) {
        Plan = {TSource::Copy, d.Format, bytes};
        return true;
      }
  // An alpha-only 8-bit layout with A = 0xFF lands here and becomes A8R8G8B8 with black colour.
  Plan = {TSource::Masks, L.A ? TFormat::A8R8G8B8 : TFormat::X8R8G8B8, bytes};
  return true;
}

void ConvertByMasks(const uint8_t* Src, const TLayout& L, TDecodedImage::TLevel& Level) {
  const uint32_t bytes = L.Bits / 8;
  const bool luminance = L.Flags & ddpfLuminance, rgb = L.Flags & ddpfRgb;
  const size_t count = size_t(Level.Width) * Level.Height;
  Level.Bytes.resize(count * 4);
  for (size_t i = 0; i < count; ++i) {
    uint32_t t = 0;
    // Texels are read little-endian, byte k filling bits 8k and up. PlanFor already limited bytes
    // to 1 to 4.
    for (uint32_t k = 0; k < bytes; ++k) t |= uint32_t(Src[i * bytes + k]) << (8 * k);
    uint8_t* out = &Level.Bytes[i * 4];
    // Luminance copies the R-masked value into blue, green and red. A layout that is neither RGB
    // nor luminance gives black.
    const uint8_t r = luminance || rgb ? MaskedChannel(t, L.R) : 0;
    out[0] = luminance ? r : rgb ? MaskedChannel(t, L.B) : 0;
    out[1] = luminance ? r : rgb ? MaskedChannel(t, L.G) : 0;
    out[2] = r;
    // Without an alpha mask the texel is opaque. ReadDdsFile clears A when the flags claim no
    // alpha.
    out[3] = L.A ? MaskedChannel(t, L.A) : 255;
  }
}

struct TColour {
  uint8_t b, g, r, a;
};

// Each channel's top bits are repeated into its low bits, so 31 becomes 255 and 0 stays 0.
TColour Expand565(uint16_t c) {
  const uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
  return {uint8_t(b << 3 | b >> 2), uint8_t(g << 2 | g >> 4), uint8_t(r << 3 | r >> 2), 255};
}

// Weighted mean that truncates, and the result is always opaque. For 255 and 0 at 2:1, 510 / 3
// gives 170.
TColour Mix(TColour x, TColour y, int wx, int wy) {
  const int n = wx + wy;
  return {uint8_t((x.b * wx + y.b * wy) / n), uint8_t((x.g * wx + y.g * wy) / n), uint8_t((x.r * wx + y.r * wy) / n),
          255};
}

// The four colours of a colour block; DXT1 blocks with c0 <= c1 have three and transparent black.
void BlockColours(const uint8_t* Block, bool Dxt1, TColour Out[4]) {
  const uint16_t c0 = Little16(Block), c1 = Little16(Block + 2);
  Out[0] = Expand565(c0);
  Out[1] = Expand565(c1);
  // DXT3 and DXT5 blocks always use the four-colour table, whatever the order of c0 and c1.
  if (c0 > c1 || !Dxt1) {
    Out[2] = Mix(Out[0], Out[1], 2, 1);
    Out[3] = Mix(Out[0], Out[1], 1, 2);
  } else {
    Out[2] = Mix(Out[0], Out[1], 1, 1);
    Out[3] = {0, 0, 0, 0};
  }
}

// The sixteen alphas of a DXT5 alpha block.
void Dxt5Alphas(const uint8_t* Block, uint8_t Out[16]) {
  const int a0 = Block[0], a1 = Block[1];
  int table[8] = {a0, a1};
  if (a0 > a1) {
    // Eight-value mode. With a0 = 255 and a1 = 0, k = 2 gives 1530 / 7 = 218.
    for (int k = 2; k < 8; ++k) table[k] = ((8 - k) * a0 + (k - 1) * a1) / 7;
  } else {
    // Six-value mode, with 0 and 255 as the last two entries.
    for (int k = 2; k < 6; ++k) table[k] = ((6 - k) * a0 + (k - 1) * a1) / 5;
    table[6] = 0;
    table[7] = 255;
  }
  uint64_t bits = 0;
  // The six index bytes hold 48 bits, 3 bits per texel, with texel 0 in the lowest bits.
  for (int k = 0; k < 6; ++k) bits |= uint64_t(Block[2 + k]) << (8 * k);
  for (int i = 0; i < 16; ++i) Out[i] = uint8_t(table[(bits >> (3 * i)) & 7]);
}

void DecodeBlock(const uint8_t* Block, TSource Source, TColour Out[16]) {
  uint8_t alpha[16] = {};  // DXT1 blocks carry none
  const uint8_t* colour = Block;
  if (Source == TSource::Dxt3) {
    // Each texel has 4 bits, low nibble first. Multiplying by 17 maps 15 to 255.
    for (int i = 0; i < 16; ++i) alpha[i] = uint8_t(((Block[i / 2] >> (4 * (i % 2))) & 15) * 17);
    colour = Block + 8;
  } else if (Source == TSource::Dxt5) {
    Dxt5Alphas(Block, alpha);
    colour = Block + 8;
  }
  TColour c[4];
  BlockColours(colour, Source == TSource::Dxt1, c);
  // Each texel has a 2-bit index, texel 0 in the lowest bits. Texel i sits at column i % 4 and row
  // i / 4 of the block.
  const uint32_t indices = Little32(colour + 4);
  for (int i = 0; i < 16; ++i) {
    Out[i] = c[(indices >> (2 * i)) & 3];
    // DXT1 keeps the colour table's alpha: 255, or 0 for index 3 in three-colour mode.
    if (Source != TSource::Dxt1) Out[i].a = alpha[i];
  }
}

void DecodeDxt(const uint8_t* Src, const TPlan& Plan, TDecodedImage::TLevel& Level) {
  // Block counts round up, so a 5 x 3 level has 2 x 1 blocks.
  const uint32_t w = Level.Width, h = Level.Height, bw = (w + 3) / 4, bh = (h + 3) / 4;
  Level.Bytes.assign(size_t(w) * h * 4, 0);
  for (uint32_t by = 0; by < bh; ++by)
    for (uint32_t bx = 0; bx < bw; ++bx) {
      TColour texels[16];
      DecodeBlock(Src + (size_t(by) * bw + bx) * Plan.BlockBytes, Plan.Source, texels);
      for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
        // Texels of edge blocks that fall outside the level are dropped. TColour's b, g, r, a
        // order matches A8R8G8B8's byte order.
        if (x < w && y < h) std::memcpy(&Level.Bytes[(size_t(y) * w + x) * 4], &texels[i], 4);
      }
    }
}

// The size is computed in 64 bits so that a large width times height cannot wrap.
uint64_t LevelBytes(const TPlan& Plan, uint32_t w, uint32_t h) {
  if (Plan.Source == TSource::Dxt1 || Plan.Source == TSource::Dxt3 || Plan.Source == TSource::Dxt5)
    return uint64_t((w + 3) / 4) * ((h + 3) / 4) * Plan.BlockBytes;
  return uint64_t(w) * h * Plan.BlockBytes;
}

}  // namespace

bool IsDdsFile(const uint8_t* Data, size_t Size) { return Size >= 4 && std::memcmp(Data, "DDS ", 4) == 0; }

bool ReadDdsFile(const uint8_t* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TDecodedImage& Image,
                 std::string& Error) {
  // Image is cleared first, so every failure leaves it empty.
  Image = {};
  if (!IsDdsFile(Data, Size) || Size < kHeaderBytes) {
    Error = "the file ends inside its DDS header";
    return false;
  }
  const uint8_t* h = Data + 4;
  const uint32_t flags = Little32(h + 4), height = Little32(h + 8), width = Little32(h + 12);
  const uint32_t mips = Little32(h + 24), caps2 = Little32(h + 108);
  // Both the header's size field and the pixel format's size field must hold their fixed values.
  if (Little32(h) != 124 || Little32(h + 72) != 32) {
    Error = "a DDS header of a size other than 124 bytes";
    return false;
  }
  if (width == 0 || height == 0) {
    Error = SizeText(width, height) + " pixels";
    return false;
  }
  if (!FitsDevice(width, height, MaxWidth, MaxHeight, Error)) return false;
  if (caps2 & (caps2CubeMap | caps2Volume)) {
    Error = "a cube map or volume texture, which the reader does not take";
    return false;
  }
  // The pixel format starts at offset 72 after the magic. The fields read are flags at 76, FourCC
  // at 80, bit count at 84, then the R, G, B and A masks.
  TLayout layout{Little32(h + 76), Little32(h + 80), Little32(h + 84), Little32(h + 88), Little32(h + 92), Little32(h + 96),
                 Little32(h + 100)};
  // An alpha mask counts only when the flags say the texels carry alpha.
  if (!(layout.Flags & (ddpfAlphaPixels | ddpfAlpha))) layout.A = 0;
  // The extended header names its layout by a DXGI format, which tells the artist the export
  // setting to change.
  if ((layout.Flags & ddpfFourCC) && layout.FourCC == MakeFourCC('D', 'X', '1', '0')) {
    Error = Size < kHeaderBytes + kDx10HeaderBytes
                ? "the file ends inside its DX10 header"
                : "a DX10 header, DXGI format " + std::to_string(Little32(Data + kHeaderBytes)) +
                      ", which the reader does not take";
    return false;
  }
  TPlan plan;
  if (!PlanFor(layout, plan)) {
    Error = "a texel layout the reader does not take";
    return false;
  }

  // The chain holds the most levels the size allows down to 1 x 1. 256 gives bit_width 9, that is
  // 256 down to 1.
  const uint32_t chain = uint32_t(std::bit_width(std::max(width, height)));
  // The file's mip count is used only when its flag is set, and it is capped at the chain's
  // length.
  const uint32_t levels = (flags & ddsdMipMapCount) && mips > 1 ? std::min(mips, chain) : 1;
  size_t offset = kHeaderBytes;
  TDecodedImage image;
  image.Format = plan.Format;
  for (uint32_t i = 0; i < levels; ++i) {
    // Each level halves its parent's size, but never drops below 1: level 2 of 8 x 2 is 2 x 1.
    TDecodedImage::TLevel level{std::max(1u, width >> i), std::max(1u, height >> i), {}};
    const uint64_t bytes = LevelBytes(plan, level.Width, level.Height);
    // offset never exceeds Size: it starts at the header size checked above and grows only by
    // level sizes checked here, so Size - offset cannot wrap.
    if (bytes > Size - offset) {
      Error = "level " + std::to_string(i) + " (" + SizeText(level.Width, level.Height) + " pixels) needs " +
              std::to_string(bytes) + " bytes, " + std::to_string(Size - offset) + " are left";
      return false;
    }
    const uint8_t* src = Data + offset;
    if (plan.Source == TSource::Copy) level.Bytes.assign(src, src + bytes);
    else if (plan.Source == TSource::Masks) ConvertByMasks(src, layout, level);
    else DecodeDxt(src, plan, level);
    // bytes is at most Size - offset here, so it fits in size_t.
    offset += size_t(bytes);
    image.Levels.push_back(std::move(level));
  }
  // Image receives the levels only once every level has been read.
  Image = std::move(image);
  return true;
}

}  // namespace zelvo::image
