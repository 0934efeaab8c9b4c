// Textures from image files: each format's texels, orientation, alpha and levels, and the files that
// cannot become a texture.
#include "tests/support/ImageWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "platform/gpu/ImageFile.h"
#include "tests/platform/gpu/GpuFixture.h"

namespace zelvo::gpu::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes v as four little-endian bytes starting at offset at, so b must already hold at + 4 bytes.
// For example, 124 becomes 7C 00 00 00.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
}

// A DDS file: header, pixel layout, then Data.
struct TDds {
  // The defaults describe a 4 x 4 image of 32-bit texels with alpha in the top byte and red, green
  // and blue below it. A level-0 Data of 4 * 4 * 4 = 64 bytes exactly fills such an image; the
  // refusal cases below use 63 bytes to fall one short.
  uint32_t Width = 4, Height = 4, Flags = 0x1007, Mips = 0, PfFlags = 0x41, FourCC = 0, Bits = 32;
  uint32_t R = 0xFF0000, G = 0xFF00, B = 0xFF, A = 0xFF000000, Caps2 = 0;
  Bytes Data;

  // Builds a header of 128 bytes: the four-byte magic plus a 124-byte header. Fields are written
  // at fixed offsets and every byte not written stays zero. Data follows the header unchanged.
  Bytes File() const {
    Bytes b(128 + Data.size(), 0);
    std::memcpy(b.data(), "DDS ", 4);
    Put32(b, 4, 124);
    // A nonzero Mips count adds one more flag bit, so a file with levels declares them both in the
    // flags and at offset 28.
    Put32(b, 8, Flags | (Mips ? 0x20000 : 0));
    Put32(b, 12, Height);
    Put32(b, 16, Width);
    Put32(b, 28, Mips);
    Put32(b, 76, 32);
    Put32(b, 80, PfFlags);
    Put32(b, 84, FourCC);
    Put32(b, 88, Bits);
    Put32(b, 92, R);
    Put32(b, 96, G);
    Put32(b, 100, B);
    Put32(b, 104, A);
    Put32(b, 112, Caps2);
    std::copy(Data.begin(), Data.end(), b.begin() + 128);
    return b;
  }
};

constexpr uint32_t kFourCCDxt1 = 0x31545844, kFourCCDxt3 = 0x33545844, kFourCCDxt5 = 0x35545844;

// Texels as little-endian bytes of Bits each.
Bytes Texels(const std::vector<uint32_t>& Values, uint32_t Bits) {
  // Each value contributes Bits / 8 bytes, low byte first. For example, 0xFF8040 at 24 bits gives
  // 40 80 FF. Bits below 8 contribute nothing.
  Bytes b;
  for (uint32_t v : Values)
    for (uint32_t k = 0; k < Bits / 8; ++k) b.push_back(uint8_t(v >> (8 * k)));
  return b;
}

// A DXT colour block: two 565 end points and sixteen 2-bit indices, texel 0 in the low bits.
Bytes ColourBlock(uint16_t c0, uint16_t c1, const int (&Index)[16]) {
  // Texel i's index sits at bits 2i. A row of indices 0, 1, 2, 3 packs to 0 + 4 + 32 + 192 = 0xE4,
  // so kRamp gives E4 E4 E4 E4. The block is 8 bytes: c0 and c1 low byte first, then these bits.
  uint32_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= uint32_t(Index[i]) << (2 * i);
  Bytes b = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8)};
  for (int k = 0; k < 4; ++k) b.push_back(uint8_t(bits >> (8 * k)));
  return b;
}

// Every row runs through indices 0 to 3, so row 0 shows all four block colours, and each column
// repeats one of them down the block.
constexpr int kRamp[16] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
constexpr uint16_t k565Red = 0xF800, k565Blue = 0x001F;

// Load returns the texture even when creation fails, so callers still ASSERT_TRUE on it. Level and
// Desc query one mip level of an existing texture.
class ImageFile : public TGpuTest {
protected:
  PTexture Load(const Bytes& File) {
    PTexture t;
    EXPECT_EQ(CreateTextureFromFileInMemory(*Device, File.data(), File.size(), t), hrOk);
    return t;
  }
  // The result of GetSurfaceLevel is not checked. DdsMipLevelsComeFromTheFile asserts the level
  // count before it reads levels 1 and 2.
  static std::vector<uint32_t> Level(const PTexture& t, uint32_t Level = 0) {
    PSurface s;
    t->GetSurfaceLevel(Level, s);
    return s->ReadPixels();
  }
  static TSurfaceDesc Desc(const PTexture& t, uint32_t Level = 0) {
    TSurfaceDesc d;
    t->GetLevelDesc(Level, d);
    return d;
  }
};

// An 8x8 image of four quadrants, top-left red, top-right green, bottom-left blue, bottom-right
// white; with alpha the right half is half transparent.
std::vector<uint8_t> Quadrants(int Channels, int Side) {
  // Pixels run row by row, top row first, with Channels bytes each, taken from the front of R, G,
  // B, A. With 3 channels the alpha of 128 on the right half is dropped.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      // For Side 16, the pixel at (12, 3) is right and not bottom, so r = 0, g = 255, b = 0:
      // green.
      const bool right = x >= Side / 2, bottom = y >= Side / 2;
      const uint8_t r = (!bottom && !right) || (bottom && right) ? 255 : 0;
      const uint8_t g = (!bottom && right) || (bottom && right) ? 255 : 0;
      const uint8_t b = bottom ? 255 : 0;
      const uint8_t px[4] = {r, g, b, uint8_t(right ? 128 : 255)};
      rgba.insert(rgba.end(), px, px + Channels);
    }
  return rgba;
}

// This is the write callback for the stb writers. Each chunk they emit is appended in order to the
// Bytes passed as Context, so the whole file builds up in memory.
void AppendBytes(void* Context, void* Data, int Size) {
  auto* out = static_cast<Bytes*>(Context);
  out->insert(out->end(), static_cast<uint8_t*>(Data), static_cast<uint8_t*>(Data) + Size);
}

struct TStbCase {
  const char* Name;
  int Channels;
  bool HasAlpha;
  // Tolerance is the per-channel slack on an 8-bit scale. It is 12 for the lossy JPEG and 0 for
  // the rest, and the check adds one to it.
  int Tolerance;
};

TEST_F(ImageFile, EveryStbFormatLoadsItsTexelsTopRowFirst) {
  const TStbCase cases[] = {
      {"png", 4, true, 0}, {"png", 3, false, 0}, {"bmp", 3, false, 0}, {"tga", 4, true, 0}, {"jpg", 3, false, 12}};
  // A side of 16 gives a full chain of 16, 8, 4, 2 and 1, which is the five levels checked below.
  constexpr int side = 16;
  for (const TStbCase& c : cases) {
    const std::vector<uint8_t> rgba = Quadrants(c.Channels, side);
    Bytes file;
    const std::string name = c.Name;
    // Exactly one of these writers runs per case. Only the PNG writer takes a row stride, here
    // side * Channels bytes.
    if (name == "png") stbi_write_png_to_func(AppendBytes, &file, side, side, c.Channels, rgba.data(), side * c.Channels);
    if (name == "bmp") stbi_write_bmp_to_func(AppendBytes, &file, side, side, c.Channels, rgba.data());
    if (name == "tga") stbi_write_tga_to_func(AppendBytes, &file, side, side, c.Channels, rgba.data());
    if (name == "jpg") stbi_write_jpg_to_func(AppendBytes, &file, side, side, c.Channels, rgba.data(), 100);
    const PTexture t = Load(file);
    ASSERT_TRUE(t) << c.Name;
    EXPECT_EQ(Desc(t).Format, c.HasAlpha ? TFormat::A8R8G8B8 : TFormat::X8R8G8B8) << c.Name;
    EXPECT_EQ(Desc(t).Width, uint32_t(side));
    EXPECT_EQ(t->GetLevelCount(), 5u) << c.Name << ": the full chain";
    EXPECT_EQ(Desc(t).Pool, TPool::Managed);
    const std::vector<uint32_t> px = Level(t);
    // With alpha, the right half was written with alpha 128, so it reads back as 0x80. Without
    // alpha every texel is opaque.
    const uint32_t half = c.HasAlpha ? 0x80000000 : 0xFF000000;
    const struct {
      int x, y;
      uint32_t Colour;
    } probes[] = {{3, 3, 0xFFFF0000}, {12, 3, half | 0x00FF00}, {3, 12, 0xFF0000FF}, {12, 12, half | 0xFFFFFF}};
    for (const auto& p : probes)
      EXPECT_TRUE(ColorNear(px[size_t(p.y * side + p.x)], p.Colour, c.Tolerance + 1, true))
          << c.Name << " " << c.Channels << " at " << p.x << "," << p.y;
  }
}

TEST_F(ImageFile, PngFilesOfPalettesAnd16BitsKeepTheirValues) {
  // A palette of red, green, blue and white, the green half and the blue wholly transparent.
  PTexture palette;
  ASSERT_EQ(CreateTextureFromFile(*Device, ZELVO_FIXTURES "/gpu/fuzz/palette.png", palette), hrOk);
  EXPECT_EQ(Desc(palette).Format, TFormat::A8R8G8B8);
  const std::vector<uint32_t> row = Level(palette);
  EXPECT_EQ(std::vector<uint32_t>(row.begin(), row.begin() + 4),
            (std::vector<uint32_t>{0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF}));
  // 16 bits of red 0x0001, green 0x0203 and blue 0x0405, without gamma: their high bytes.
  PTexture deep;
  ASSERT_EQ(CreateTextureFromFile(*Device, ZELVO_FIXTURES "/gpu/fuzz/rgb16.png", deep), hrOk);
  EXPECT_EQ(Desc(deep).Format, TFormat::X8R8G8B8);
  // The expected 0xFF000204 holds the high bytes of 0x0001, 0x0203 and 0x0405, which are 00, 02
  // and 04, under an opaque alpha.
  EXPECT_EQ(Level(deep)[0], 0xFF000204u);
}

TEST_F(ImageFile, AProgressiveJpegOfTooManyScansIsRefused) {
  std::ifstream in(ZELVO_FIXTURES "/gpu/fuzz/progressive.jpg", std::ios::binary);
  const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(file.size(), 4u);
  // The last scan (from its start-of-scan marker to the end-of-image one) again and again.
  size_t last = file.size() - 2;
  while (last > 0 && !(file[last] == 0xFF && file[last + 1] == 0xDA)) --last;
  // Zero is where the backward search stops without finding a start-of-scan marker, so this assert
  // demands a real scan.
  ASSERT_GT(last, 0u);
  // With 100 extra copies of the scan the file must load, and with 300 it must fail. The loader's
  // scan limit therefore lies between the two counts.
  for (const auto& [repeats, loads] : {std::pair{100, true}, std::pair{300, false}}) {
    Bytes many(file.begin(), file.end() - 2);
    for (int k = 0; k < repeats; ++k) many.insert(many.end(), file.begin() + long(last), file.end() - 2);
    many.insert(many.end(), {0xFF, 0xD9});
    PTexture t;
    EXPECT_EQ(Failed(CreateTextureFromFileInMemory(*Device, many.data(), many.size(), t)), !loads) << repeats;
  }
}

TEST_F(ImageFile, FilesAreReadFromTheirPathWhateverTheirName) {
  // The process id keeps concurrent runs from sharing one file. The .dat name forces the loader to
  // recognise the BMP by its content rather than its extension.
  const std::string path = std::filesystem::temp_directory_path() / ("zelvo-image-" + std::to_string(getpid()) + ".dat");
  const std::vector<uint8_t> rgba = Quadrants(3, 4);
  ASSERT_TRUE(stbi_write_bmp(path.c_str(), 4, 4, 3, rgba.data()));
  PTexture t;
  EXPECT_EQ(CreateTextureFromFile(*Device, path, t), hrOk);
  ASSERT_TRUE(t);
  // The BMP was written top row first from Quadrants, so texel 0 is the red quadrant and must
  // match with no slack.
  EXPECT_TRUE(ColorNear(Level(t)[0], 0xFFFF0000, 0));
  std::filesystem::remove(path);
  // After the file is removed, loading must fail and must also clear t, which still held the
  // previous texture.
  EXPECT_TRUE(Failed(CreateTextureFromFile(*Device, path, t)));
  EXPECT_FALSE(t);
}

TEST_F(ImageFile, UncompressedDdsLayoutsKeepTheirFormatOrBecomeArgb) {
  const struct {
    const char* Name;
    TDds Dds;
    TFormat Format;
    uint32_t First, Second;  // texels 0 and 1 as read back
  } cases[] = {
      {"A8R8G8B8", {.Data = Texels({0x80FF8040, 0xFF102030, 0, 0}, 32)}, TFormat::A8R8G8B8, 0x80FF8040, 0xFF102030},
      {"X8R8G8B8", {.PfFlags = 0x40, .A = 0, .Data = Texels({0x00FF8040, 0x12102030, 0, 0}, 32)},
       TFormat::X8R8G8B8, 0xFFFF8040, 0xFF102030},
      {"R8G8B8", {.Bits = 24, .A = 0, .Data = Texels({0xFF8040, 0x102030, 0, 0}, 24)}, TFormat::R8G8B8, 0xFFFF8040,
       0xFF102030},
      {"R5G6B5", {.Bits = 16, .R = 0xF800, .G = 0x7E0, .B = 0x1F, .A = 0, .Data = Texels({0xF800, 0x07E0, 0, 0}, 16)},
       TFormat::R5G6B5, 0xFFFF0000, 0xFF00FF00},
      {"A8B8G8R8",
       {.PfFlags = 0x41, .R = 0xFF, .G = 0xFF00, .B = 0xFF0000, .Data = Texels({0x804080FF, 0xFF302010, 0, 0}, 32)},
       TFormat::A8R8G8B8, 0x80FF8040, 0xFF102030},
      {"X1R5G5B5", {.Bits = 16, .R = 0x7C00, .G = 0x3E0, .B = 0x1F, .A = 0, .Data = Texels({0x7C00, 0x001F, 0, 0}, 16)},
       TFormat::X8R8G8B8, 0xFFFF0000, 0xFF0000FF},
      {"L8", {.PfFlags = 0x20000, .Bits = 8, .R = 0xFF, .G = 0, .B = 0, .A = 0, .Data = Texels({0x40, 0xC0, 0, 0}, 8)},
       TFormat::L8, 0xFF404040, 0xFFC0C0C0},
      {"A8", {.PfFlags = 0x2, .Bits = 8, .R = 0, .G = 0, .B = 0, .A = 0xFF, .Data = Texels({0x40, 0xC0, 0, 0}, 8)},
       TFormat::A8R8G8B8, 0x40000000, 0xC0000000},
  };
  // Cases are copied by value so that each can shrink to 2 x 2; four texels of Data then fill
  // level 0. The X8R8G8B8 case shows the unused top byte reading back as 0xFF whatever the file
  // held.
  for (auto c : cases) {
    c.Dds.Width = 2;
    c.Dds.Height = 2;
    const PTexture t = Load(c.Dds.File());
    ASSERT_TRUE(t) << c.Name;
    EXPECT_EQ(Desc(t).Format, c.Format) << c.Name;
    const std::vector<uint32_t> px = Level(t);
    // Alpha is compared only when the loaded format has it. The other formats read back opaque.
    const bool alpha = c.Format == TFormat::A8R8G8B8;
    EXPECT_TRUE(ColorNear(px[0], c.First, 0, alpha)) << c.Name;
    EXPECT_TRUE(ColorNear(px[1], c.Second, 0, alpha)) << c.Name;
  }
}

TEST_F(ImageFile, DdsMipLevelsComeFromTheFile) {
  TDds dds;
  // Three levels need 16 + 4 + 1 = 21 texels, which is 84 bytes: red for 4 x 4, green for 2 x 2
  // and blue for 1 x 1.
  dds.Mips = 3;
  std::vector<uint32_t> texels(16, 0xFFFF0000);
  texels.insert(texels.end(), 4, 0xFF00FF00);
  texels.push_back(0xFF0000FF);
  dds.Data = Texels(texels, 32);
  const PTexture t = Load(dds.File());
  ASSERT_TRUE(t);
  ASSERT_EQ(t->GetLevelCount(), 3u);
  EXPECT_EQ(Level(t, 1), std::vector<uint32_t>(4, 0xFF00FF00));
  EXPECT_EQ(Level(t, 2), std::vector<uint32_t>(1, 0xFF0000FF));
}

// Expected texels of the ramp block red..blue by index: red, blue, two thirds red, one third red.
constexpr uint32_t kRampColours[4] = {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA};

TEST_F(ImageFile, DxtBlocksAreDecodedIntoArgb) {
  struct TDxtCase {
    const char* Name;
    uint32_t FourCC;
    Bytes Block;
    uint32_t Expected[4];  // texels 0..3 of the first row
    uint32_t Row3;          // alpha of texel 12 (row 3, column 0)
  };
  // Each texel gets four bits, low nibble first. 0xF0 gives texels 0 and 1 the alphas 0 and 15,
  // and 0x0F gives texels 2 and 3 the alphas 15 and 0. Every other texel, row 3 included, has
  // alpha 0.
  Bytes dxt3 = {0xF0, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // alphas 0, 15, 15, 0 on row 0
  // Colour blocks of DXT3 and DXT5 have four colours whatever the order of their end points.
  const Bytes reversed = ColourBlock(k565Blue, k565Red, kRamp);
  dxt3.insert(dxt3.end(), reversed.begin(), reversed.end());
  const Bytes ramp = ColourBlock(k565Red, k565Blue, kRamp);
  // Eight-alpha mode 200..100: indices 0, 1, 2, 7 on row 0; index 1 elsewhere.
  uint64_t idx = 0;
  const int alphaIndex[4] = {0, 1, 2, 7};
  for (int i = 0; i < 16; ++i) idx |= uint64_t(i < 4 ? alphaIndex[i] : 1) << (3 * i);
  // The end points 200 and 100 are in descending order, which selects eight-alpha mode. Index 2
  // gives (6 * 200 + 100) / 7 = 185, index 7 gives (200 + 6 * 100) / 7 = 114, and index 1 is 100,
  // the value expected on row 3.
  Bytes dxt5 = {200, 100};
  for (int k = 0; k < 6; ++k) dxt5.push_back(uint8_t(idx >> (8 * k)));
  dxt5.insert(dxt5.end(), ramp.begin(), ramp.end());
  // DXT1 with c0 <= c1: three colours and transparent black.
  const TDxtCase cases[] = {
      {"DXT1 four colours", kFourCCDxt1, ColourBlock(k565Red, k565Blue, kRamp),
       {kRampColours[0], kRampColours[1], kRampColours[2], kRampColours[3]}, 0xFF},
      {"DXT1 three colours", kFourCCDxt1, ColourBlock(k565Blue, k565Red, kRamp),
       {0xFF0000FF, 0xFFFF0000, 0xFF7F007F, 0x00000000}, 0xFF},
      {"DXT3", kFourCCDxt3, dxt3,
       {kRampColours[1] & 0x00FFFFFF, kRampColours[0], kRampColours[3], kRampColours[2] & 0x00FFFFFF}, 0x00},
      {"DXT5", kFourCCDxt5, dxt5,
       {(kRampColours[0] & 0xFFFFFF) | 200u << 24, (kRampColours[1] & 0xFFFFFF) | 100u << 24,
        (kRampColours[2] & 0xFFFFFF) | 185u << 24, (kRampColours[3] & 0xFFFFFF) | 114u << 24},
       100},
  };
  for (const TDxtCase& c : cases) {
    // A FourCC with all masks zero leaves the default 4 x 4 size, so one block, 8 bytes for DXT1
    // or 16 for DXT3 and DXT5, fills level 0.
    TDds dds{.PfFlags = 0x4, .FourCC = c.FourCC, .Bits = 0, .R = 0, .G = 0, .B = 0, .A = 0, .Data = c.Block};
    const PTexture t = Load(dds.File());
    ASSERT_TRUE(t) << c.Name;
    EXPECT_EQ(Desc(t).Format, TFormat::A8R8G8B8) << c.Name;
    const std::vector<uint32_t> px = Level(t);
    // A slack of 1 absorbs rounding in the interpolated colours and alphas. For the three-colour
    // DXT1 case this covers the midpoint 0x7F and index 3, which is transparent black.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(ColorNear(px[size_t(i)], c.Expected[i], 1, true)) << c.Name << " " << i;
    // With a width of 4, texel 12 is row 3, column 0.
    EXPECT_NEAR(int(px[12] >> 24), int(c.Row3), 1) << c.Name;
  }
}

// A 2 x 1 image still stores a whole 8-byte block. The texture keeps only the top-left 2 x 1
// corner, whose texel 1 has index 1, blue.
TEST_F(ImageFile, DxtLevelsSmallerThanABlockKeepTheirTopLeftTexels) {
  TDds dds{.Width = 2, .Height = 1, .PfFlags = 0x4, .FourCC = kFourCCDxt1, .Bits = 0, .R = 0, .G = 0, .B = 0, .A = 0,
           .Data = ColourBlock(k565Red, k565Blue, kRamp)};
  const PTexture t = Load(dds.File());
  ASSERT_TRUE(t);
  EXPECT_EQ(Desc(t).Width, 2u);
  EXPECT_EQ(Desc(t).Height, 1u);
  const std::vector<uint32_t> px = Level(t);
  ASSERT_EQ(px.size(), 2u);
  EXPECT_TRUE(ColorNear(px[1], kRampColours[1], 1));
}

TEST_F(ImageFile, FilesThatCannotBecomeATextureFail) {
  TCaps caps;
  Device->GetDeviceCaps(caps);
  TDds truncated;
  // This is one byte short of the 64 that 4 x 4 texels of 4 bytes need.
  truncated.Data = Bytes(63, 0);
  TDds missingLevel;
  missingLevel.Mips = 2;
  // Two levels need 64 + 16 bytes, but only 64 + 3 are given.
  missingLevel.Data = Bytes(64 + 3, 0);
  TDds tooWide;
  tooWide.Width = caps.MaxTextureWidth + 1;
  tooWide.Data = Bytes(64, 0);
  TDds cube;
  cube.Caps2 = 0xFE00;
  cube.Data = Bytes(64 * 6, 0);
  TDds dx10{.PfFlags = 0x4, .FourCC = 0x30315844, .Data = Bytes(64, 0)};
  TDds zero;
  zero.Width = 0;
  TDds oddBits{.Bits = 12, .Data = Bytes(64, 0)};
  // This full header of the truncated file supplies the 60-byte prefix below, which is shorter
  // than the 128-byte header.
  const Bytes header = truncated.File();
  // A PNG header that claims a width beyond the device's textures.
  Bytes png;
  const std::vector<uint8_t> rgba = Quadrants(3, 4);
  stbi_write_png_to_func(AppendBytes, &png, 4, 4, 3, rgba.data(), 12);
  const uint32_t wide = caps.MaxTextureWidth + 1;
  // The IHDR width is big-endian at byte 16, after the 8-byte signature, the chunk length and the
  // chunk type. A width of 4097 would be written 00 00 10 01.
  for (int k = 0; k < 4; ++k) png[16 + k] = uint8_t(wide >> (24 - 8 * k));
  const struct {
    const char* Name;
    Bytes File;
  } cases[] = {
      {"DDS shorter than its texels", truncated.File()},
      {"DDS without its last level", missingLevel.File()},
      {"DDS wider than the device's textures", tooWide.File()},
      {"DDS cube map", cube.File()},
      {"DDS with an extended header", dx10.File()},
      {"DDS of width 0", zero.File()},
      {"DDS of 12-bit texels", oddBits.File()},
      {"DDS header cut short", Bytes(header.begin(), header.begin() + 60)},
      {"PNG wider than the device's textures", png},
      {"PNG cut short", Bytes(png.begin(), png.begin() + 40)},
      {"JPEG whose Huffman counts exceed 256", Bytes{0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x00, 0x00, 0xFF, 0x44}},
      {"16-bit PNM", Bytes{'P', '5', ' ', '1', ' ', '1', ' ', '6', '5', '5', '3', '5', ' ', 0xFF}},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
      {"empty", Bytes{}},
  };
  // Every case must report failure and must also leave t empty.
  for (const auto& c : cases) {
    PTexture t;
    EXPECT_TRUE(Failed(CreateTextureFromFileInMemory(*Device, c.File.data(), c.File.size(), t))) << c.Name;
    EXPECT_FALSE(t) << c.Name;
  }
}

// A BMP of 24-bit pixels with a 40-byte header; Height < 0 puts the top row first. Pixels are the
// rows' bytes as stored.
Bytes Bmp(int32_t Width, int32_t Height, const Bytes& Pixels) {
  // The file is 54 bytes of headers: 14 for the file header and 40 for the info header. Offset 2
  // holds the file size, offset 10 the pixel offset of 54, offset 26 one plane and offset 28 the
  // bit count. A negative Height is stored as its two's complement.
  Bytes b(54 + Pixels.size(), 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, uint32_t(54 + Pixels.size()));
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, uint32_t(Width));
  Put32(b, 22, uint32_t(Height));
  b[26] = 1;
  b[28] = 24;
  std::copy(Pixels.begin(), Pixels.end(), b.begin() + 54);
  return b;
}

// A TGA of Type (2 true colour, 10 the same run-length coded) and 24-bit pixels.
Bytes Tga(uint8_t Type, uint16_t Width, uint16_t Height, const Bytes& Pixels) {
  // The header is 18 bytes. Offset 2 holds the type, offsets 12 to 15 the width and height low
  // byte first, and offset 16 the bit depth. No colour map or identification field follows.
  Bytes b(18 + Pixels.size(), 0);
  b[2] = Type;
  b[12] = uint8_t(Width);
  b[13] = uint8_t(Width >> 8);
  b[14] = uint8_t(Height);
  b[15] = uint8_t(Height >> 8);
  b[16] = 24;
  b[17] = 0x20;  // top row first
  std::copy(Pixels.begin(), Pixels.end(), b.begin() + 18);
  return b;
}

TEST_F(ImageFile, HeadersThatDeclareMorePixelsThanTheFileHoldsAreRefusedBeforeDecoding) {
  // 2 x 2 of 24 bits: rows of 6 bytes padded to 8 in a BMP.
  const Bytes bmpRows = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  const Bytes tgaPixels = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
  Bytes png;
  const std::vector<uint8_t> wideRow(8192 * 3, 0);
  stbi_write_png_to_func(AppendBytes, &png, 8192, 1, 3, wideRow.data(), 8192 * 3);
  Bytes jpg;
  stbi_write_jpg_to_func(AppendBytes, &jpg, 8192, 1, 3, wideRow.data(), 50);
  const struct {
    const char* Name;
    Bytes File;
    std::string Error;
  } cases[] = {
      {"BMP header of 4096 x 4096", Bmp(4096, 4096, {}), "4096 x 4096 pixels need 50331702 bytes, the file holds 54"},
      {"BMP from the top of 4096 x 4096", Bmp(4096, -4096, {}),
       "4096 x 4096 pixels need 50331702 bytes, the file holds 54"},
      {"BMP a byte short", Bmp(2, 2, Bytes(bmpRows.begin(), bmpRows.end() - 1)),
       "2 x 2 pixels need 70 bytes, the file holds 69"},
      {"TGA header of 4096 x 4096", Tga(2, 4096, 4096, {}), "4096 x 4096 pixels need 50331666 bytes, the file holds 18"},
      {"run-length TGA header of 4096 x 4096", Tga(10, 4096, 4096, {}),
       "4096 x 4096 pixels need 524306 bytes, the file holds 18"},
      {"TGA a byte short", Tga(2, 2, 2, Bytes(tgaPixels.begin(), tgaPixels.end() - 1)),
       "2 x 2 pixels need 30 bytes, the file holds 29"},
      {"BMP header of 16384 x 16384", Bmp(16384, 16384, {}),
       "16384 x 16384 pixels, larger than the device's textures (4096 x 4096)"},
      {"TGA header of 16384 x 16384", Tga(2, 16384, 16384, {}),
       "16384 x 16384 pixels, larger than the device's textures (4096 x 4096)"},
      {"PNG of 8192 x 1", png, "8192 x 1 pixels, larger than the device's textures (4096 x 4096)"},
      {"JPEG of 8192 x 1", jpg, "8192 x 1 pixels, larger than the device's textures (4096 x 4096)"},
  };
  for (const auto& c : cases) {
    PTexture t;
    std::string error;
    EXPECT_TRUE(Failed(CreateTextureFromFileInMemory(*Device, c.File.data(), c.File.size(), t, &error))) << c.Name;
    EXPECT_FALSE(t) << c.Name;
    EXPECT_EQ(error, c.Error) << c.Name;
  }
  // The same files with all their bytes load; the BMP whose rows start at the top reads them so.
  for (const Bytes& file : {Bmp(2, 2, bmpRows), Bmp(2, -2, bmpRows), Tga(2, 2, 2, tgaPixels)}) {
    const PTexture t = Load(file);
    ASSERT_TRUE(t);
    EXPECT_EQ(Desc(t).Width, 2u);
    // A file counts as top row first if it is the TGA, written with 0x20, or a BMP whose Height
    // has the high byte 0xFF, meaning a negative height. Its texel 0 then comes from the first
    // stored row, red; otherwise texel 0 is blue.
    const bool topFirst = file[0] != 'B' || file[25] == 0xFF;
    EXPECT_TRUE(ColorNear(Level(t)[0], topFirst ? 0xFFFF0000 : 0xFF0000FF, 0)) << file.size();
  }
}

}  // namespace
}  // namespace zelvo::gpu::test
