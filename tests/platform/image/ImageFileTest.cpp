// Textures from image files: each format's texels, orientation, alpha and levels, and the files that
// cannot become a texture.
#include "tests/support/ImageWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>

#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include "platform/image/ImageReader.h"
#include "platform/image/Image.h"
#include "tests/platform/gpu/GpuFixture.h"

namespace zelvo::image::test {

using namespace gpu;
using namespace gpu::test;

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
}

// A DDS file: header, pixel layout, then Data.
struct TDds {
  uint32_t Width = 4, Height = 4, Flags = 0x1007, Mips = 0, PfFlags = 0x41, FourCC = 0, Bits = 32;
  uint32_t R = 0xFF0000, G = 0xFF00, B = 0xFF, A = 0xFF000000, Caps2 = 0;
  Bytes Data;

  Bytes File() const {
    Bytes b(128 + Data.size(), 0);
    std::memcpy(b.data(), "DDS ", 4);
    Put32(b, 4, 124);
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
  Bytes b;
  for (uint32_t v : Values)
    for (uint32_t k = 0; k < Bits / 8; ++k) b.push_back(uint8_t(v >> (8 * k)));
  return b;
}

// A DXT colour block: two 565 end points and sixteen 2-bit indices, texel 0 in the low bits.
Bytes ColourBlock(uint16_t c0, uint16_t c1, const int (&Index)[16]) {
  uint32_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= uint32_t(Index[i]) << (2 * i);
  Bytes b = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8)};
  for (int k = 0; k < 4; ++k) b.push_back(uint8_t(bits >> (8 * k)));
  return b;
}

constexpr int kRamp[16] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
constexpr uint16_t k565Red = 0xF800, k565Blue = 0x001F;

class ImageFile : public TGpuTest {
protected:
  PTexture Load(const Bytes& File) {
    PTexture t;
    EXPECT_EQ(CreateTextureFromFileInMemory(*Device, File.data(), File.size(), t), hrOk);
    return t;
  }
  // Level 0 of a file that loads, and the warning it gives.
  std::vector<uint32_t> Decoded(const Bytes& File, std::string& Warning) {
    PTexture t;
    std::string error;
    EXPECT_EQ(CreateTextureFromFileInMemory(*Device, File.data(), File.size(), t, &error, &Warning), hrOk) << error;
    return t ? Level(t) : std::vector<uint32_t>{};
  }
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
  // A file that cannot become a texture, and the reason it gives.
  struct TRefusal {
    const char* Name;
    Bytes File;
    std::string Error;
  };
  void ExpectRefused(std::span<const TRefusal> Cases) {
    for (const TRefusal& c : Cases) {
      PTexture t;
      std::string error;
      EXPECT_TRUE(Failed(CreateTextureFromFileInMemory(*Device, c.File.data(), c.File.size(), t, &error))) << c.Name;
      EXPECT_FALSE(t) << c.Name;
      EXPECT_EQ(error, c.Error) << c.Name;
    }
  }
};

// An 8x8 image of four quadrants, top-left red, top-right green, bottom-left blue, bottom-right
// white; with alpha the right half is half transparent.
std::vector<uint8_t> Quadrants(int Channels, int Side) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      const bool right = x >= Side / 2, bottom = y >= Side / 2;
      const uint8_t r = (!bottom && !right) || (bottom && right) ? 255 : 0;
      const uint8_t g = (!bottom && right) || (bottom && right) ? 255 : 0;
      const uint8_t b = bottom ? 255 : 0;
      const uint8_t px[4] = {r, g, b, uint8_t(right ? 128 : 255)};
      rgba.insert(rgba.end(), px, px + Channels);
    }
  return rgba;
}

void AppendBytes(void* Context, void* Data, int Size) {
  auto* out = static_cast<Bytes*>(Context);
  out->insert(out->end(), static_cast<uint8_t*>(Data), static_cast<uint8_t*>(Data) + Size);
}

struct TWrittenCase {
  const char* Name;
  int Channels;
  bool HasAlpha;
  int Tolerance;
};

TEST_F(ImageFile, PngBmpTgaAndJpegFilesLoadTheirTexelsTopRowFirst) {
  const TWrittenCase cases[] = {
      {"png", 4, true, 0}, {"png", 3, false, 0}, {"bmp", 3, false, 0}, {"tga", 4, true, 0}, {"jpg", 3, false, 12}};
  constexpr int side = 16;
  for (const TWrittenCase& c : cases) {
    const std::vector<uint8_t> rgba = Quadrants(c.Channels, side);
    Bytes file;
    const std::string name = c.Name;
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
  ASSERT_EQ(CreateTextureFromFile(*Device, ZELVO_FIXTURES "/image/fuzz/palette.png", palette), hrOk);
  EXPECT_EQ(Desc(palette).Format, TFormat::A8R8G8B8);
  const std::vector<uint32_t> row = Level(palette);
  EXPECT_EQ(std::vector<uint32_t>(row.begin(), row.begin() + 4),
            (std::vector<uint32_t>{0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF}));
  // 16 bits of red 0x0001, green 0x0203 and blue 0x0405, without gamma: their high bytes.
  PTexture deep;
  ASSERT_EQ(CreateTextureFromFile(*Device, ZELVO_FIXTURES "/image/fuzz/rgb16.png", deep), hrOk);
  EXPECT_EQ(Desc(deep).Format, TFormat::X8R8G8B8);
  EXPECT_EQ(Level(deep)[0], 0xFF000204u);
}

using TSample = std::function<uint16_t(uint32_t, uint32_t, int)>;
using TPngChunks = std::function<void(png_structp, png_infop)>;

// A PNG of Bits-bit samples (8 or 16) written by libpng: Channels 1 (grey), 2 (grey and alpha), 3
// (RGB) or 4 (RGBA), of sample c at (x, y) Sample(x, y, c), with the chunks that Chunks sets.
Bytes Png(uint32_t Width, uint32_t Height, int Channels, int Bits, bool Interlaced, const TSample& Sample,
          const TPngChunks& Chunks = {}) {
  static constexpr int kTypes[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                    PNG_COLOR_TYPE_RGB_ALPHA};
  Bytes file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &file,
      [](png_structp p, png_bytep data, size_t size) {
        auto* out = static_cast<Bytes*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + size);
      },
      nullptr);
  png_set_IHDR(png, info, Width, Height, Bits, kTypes[Channels], Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (Chunks) Chunks(png, info);
  png_write_info(png, info);
  const size_t bytes = size_t(Bits / 8);
  std::vector<Bytes> rows(Height, Bytes(size_t(Width) * Channels * bytes));
  std::vector<png_bytep> pointers;
  for (uint32_t y = 0; y < Height; ++y) {
    for (uint32_t x = 0; x < Width; ++x)
      for (int c = 0; c < Channels; ++c) {
        const uint16_t v = Sample(x, y, c);
        uint8_t* at = &rows[y][(x * Channels + c) * bytes];
        if (bytes == 2) *at++ = uint8_t(v >> 8);
        *at = uint8_t(v);
      }
    pointers.push_back(rows[y].data());
  }
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

TEST_F(ImageFile, SixteenBitPngFilesKeepTheirValuesInterlacedOrNot) {
  // Red x * 1000, green y * 2000, blue and grey (x + y) * 1300, alpha 65535 - x * 1900.
  const auto sample = [](uint32_t x, uint32_t y, int c) {
    const uint32_t values[4] = {x * 1000, y * 2000, (x + y) * 1300, 65535 - x * 1900};
    return uint16_t(values[c]);
  };
  // Which of those a file's channels hold: grey, grey and alpha, RGB, RGBA.
  static constexpr int kMeaning[5][4] = {{}, {2}, {2, 3}, {0, 1, 2}, {0, 1, 2, 3}};
  constexpr uint32_t w = 33, h = 17;
  for (const int channels : {1, 2, 3, 4})
    for (const bool interlaced : {false, true}) {
      const std::string name = std::to_string(channels) + " channels" + (interlaced ? ", interlaced" : "");
      const PTexture t = Load(Png(w, h, channels, 16, interlaced, [&](uint32_t x, uint32_t y, int c) {
        return sample(x, y, kMeaning[channels][c]);
      }));
      ASSERT_TRUE(t) << name;
      const bool alpha = channels % 2 == 0;
      EXPECT_EQ(Desc(t).Format, alpha ? TFormat::A8R8G8B8 : TFormat::X8R8G8B8) << name;
      const std::vector<uint32_t> px = Level(t);
      int wrong = 0;
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
          const auto eight = [&](int c) { return (uint32_t(sample(x, y, c)) * 255 + 32767) / 65535; };
          const uint32_t grey = eight(2);
          const uint32_t colour = channels >= 3 ? eight(0) << 16 | eight(1) << 8 | eight(2) : grey << 16 | grey << 8 | grey;
          const uint32_t expected = (alpha ? eight(3) : 255) << 24 | colour;
          wrong += !ColorNear(px[y * w + x], expected, 1, alpha);
        }
      EXPECT_EQ(wrong, 0) << name << ": the first texel reads " << std::hex << px[0];
    }
}

TEST_F(ImageFile, PngSamplesAreReadAsStoredWhateverTheFileSaysOfItsColours) {
  // A normal map's kind of data: red x * 7, green y * 13, blue 128 (in 8 bits, or their 16-bit twins).
  const auto sample = [](uint32_t x, uint32_t y, int c) {
    const uint32_t values[3] = {x * 7, y * 13, 128};
    return uint16_t(values[c]);
  };
  const TPngChunks linear = [](png_structp p, png_infop i) { png_set_gAMA_fixed(p, i, PNG_GAMMA_LINEAR); };
  const TPngChunks calibrated = [](png_structp p, png_infop i) {
    png_set_gAMA_fixed(p, i, 45455);
    png_set_cHRM_fixed(p, i, 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000);
  };
  const TPngChunks srgb = [](png_structp p, png_infop i) {
    png_set_sRGB(p, i, PNG_sRGB_INTENT_PERCEPTUAL);
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_zTXt;
    text.key = const_cast<char*>("Comment");
    text.text = const_cast<char*>("a normal map");
    png_set_text(p, i, &text, 1);
  };
  const struct {
    const char* Name;
    int Bits;
    bool Interlaced;
    const TPngChunks& Chunks;
  } cases[] = {
      {"8 bits, gamma 1.0", 8, false, linear},       {"8 bits, gamma 1.0, interlaced", 8, true, linear},
      {"16 bits, gamma 1.0", 16, false, linear},     {"16 bits, gamma 1.0, interlaced", 16, true, linear},
      {"8 bits, gamma and chromaticities", 8, false, calibrated},
      {"8 bits, sRGB and text", 8, false, srgb},
  };
  constexpr uint32_t w = 33, h = 17;
  for (const auto& c : cases) {
    const auto stored = [&](uint32_t x, uint32_t y, int k) { return uint16_t(sample(x, y, k) * (c.Bits == 16 ? 257 : 1)); };
    const std::vector<uint32_t> px = Level(Load(Png(w, h, 3, c.Bits, c.Interlaced, stored, c.Chunks)));
    ASSERT_EQ(px.size(), size_t(w) * h) << c.Name;
    int wrong = 0;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        wrong += px[y * w + x] != (0xFF000000 | uint32_t(sample(x, y, 0)) << 16 | uint32_t(sample(x, y, 1)) << 8 | 128);
    EXPECT_EQ(wrong, 0) << c.Name << ": texel 1 reads " << std::hex << px[1];
  }
}

// Where the last scan of a JPEG file starts.
size_t LastScan(const Bytes& File) {
  size_t last = File.size() - 2;
  while (last > 0 && !(File[last] == 0xFF && File[last + 1] == 0xDA)) --last;
  return last;
}

TEST_F(ImageFile, AProgressiveJpegOfTooManyScansIsRefused) {
  std::ifstream in(ZELVO_FIXTURES "/image/fuzz/progressive.jpg", std::ios::binary);
  const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(file.size(), 4u);
  // The last scan (from its start-of-scan marker to the end-of-image one) again and again.
  const size_t last = LastScan(file);
  ASSERT_GT(last, 0u);
  for (const auto& [repeats, loads] : {std::pair{100, true}, std::pair{300, false}}) {
    Bytes many(file.begin(), file.end() - 2);
    for (int k = 0; k < repeats; ++k) many.insert(many.end(), file.begin() + long(last), file.end() - 2);
    many.insert(many.end(), {0xFF, 0xD9});
    PTexture t;
    std::string error;
    EXPECT_EQ(Failed(CreateTextureFromFileInMemory(*Device, many.data(), many.size(), t, &error)), !loads) << repeats;
    EXPECT_EQ(error, loads ? "" : "more than 256 scans") << repeats;
  }
}

// Where the marker Code (0xFF, Code) first stands in File, after its start.
size_t MarkerAt(const Bytes& File, uint8_t Code) {
  for (size_t at = 2; at + 1 < File.size(); ++at)
    if (File[at] == 0xFF && File[at + 1] == Code) return at;
  return 0;
}

// Count bytes of noise below Limit, which images code all but incompressibly.
Bytes Noise(size_t Count, uint32_t Seed, uint32_t Limit = 256) {
  Bytes b(Count);
  for (uint8_t& v : b) v = uint8_t(((Seed = Seed * 1664525 + 1013904223) >> 24) % Limit);
  return b;
}

// 64 x 64 of RGB noise as stb writes it.
Bytes NoiseJpeg() {
  const Bytes rgb = Noise(64 * 64 * 3, 7);
  Bytes jpg;
  stbi_write_jpg_to_func(AppendBytes, &jpg, 64, 64, 3, rgb.data(), 90);
  return jpg;
}

// A JPEG of Width x Height pixels of Components bytes each (1 grey, 3 RGB, 4 CMYK), as libjpeg writes
// it with arithmetic or Huffman coding, in one scan or progressive; CMYK pixels coded as Coded (CMYK
// or YCCK), with or without the Adobe marker.
Bytes LibJpeg(int Width, int Height, int Components, const Bytes& Pixels, bool Arithmetic, bool Progressive,
              J_COLOR_SPACE Coded = JCS_CMYK, bool AdobeMarker = true) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = JDIMENSION(Width);
  info.image_height = JDIMENSION(Height);
  info.input_components = Components;
  info.in_color_space = Components == 1 ? JCS_GRAYSCALE : Components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&info);
  if (Components == 4) {
    jpeg_set_colorspace(&info, Coded);
    info.write_Adobe_marker = AdobeMarker;
  }
  jpeg_set_quality(&info, 90, TRUE);
  info.arith_code = Arithmetic;
  if (Progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(Pixels.data()) + size_t(info.next_scanline) * size_t(Width * Components);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes file(out, out + size);
  std::free(out);
  return file;
}

// Where the coded data of a JPEG file's first scan starts.
size_t FirstScanData(const Bytes& File) {
  const size_t sos = MarkerAt(File, 0xDA);
  return sos ? sos + 2 + (size_t(File[sos + 2]) << 8 | File[sos + 3]) : 0;
}

// The headers of a JPEG file up to its first scan's coded data, its frame (of marker Frame)
// declaring 4096 x 4096 pixels.
Bytes HugeHeaders(const Bytes& File, uint8_t Frame) {
  Bytes big(File.begin(), File.begin() + long(FirstScanData(File)));
  const size_t sof = MarkerAt(big, Frame);
  EXPECT_GT(sof, 0u) << "no frame marker " << int(Frame);
  if (sof == 0) return {};
  big[sof + 5] = big[sof + 7] = 0x10;
  big[sof + 6] = big[sof + 8] = 0x00;
  return big;
}

Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Bytes kEndOfImage = {0xFF, 0xD9};

TEST_F(ImageFile, AJpegThatEndsEarlyOrHoldsFarTooLittleCodedDataIsRefused) {
  const Bytes jpg = NoiseJpeg();
  const size_t data = FirstScanData(jpg), end = jpg.size() - 2;
  ASSERT_GT(data, 0u);
  ASSERT_EQ(jpg[end + 1], 0xD9);
  const Bytes& eoi = kEndOfImage;
  const auto join = Join;
  // The same headers declaring 4096 x 4096, with no coded data.
  const Bytes big = HugeHeaders(jpg, 0xC0);
  const TRefusal cases[] = {
      {"headers of 4096 x 4096 only", big, "the file ends before its image"},
      {"headers of 4096 x 4096 and its end", join(big, eoi),
       "4096 x 4096 pixels need at least 32768 bytes of coded data, the file holds 0"},
      {"headers only", Bytes(jpg.begin(), jpg.begin() + long(data)), "the file ends before its image"},
      {"cut in its coded data", Bytes(jpg.begin(), jpg.begin() + long(data + (end - data) / 2)),
       "the file ends before its image"},
      {"without its end marker and its last coded byte", Bytes(jpg.begin(), jpg.begin() + long(end - 1)),
       "the file ends before its image"},
      {"half its coded data, then its end",
       join(Bytes(jpg.begin(), jpg.begin() + long(data + (end - data) / 2)), eoi),
       "Corrupt JPEG data: premature end of data segment"},
  };
  ExpectRefused(cases);
  // The whole file, and one with bytes after its end, load.
  EXPECT_TRUE(Load(jpg));
  EXPECT_TRUE(Load(join(jpg, Bytes(16, 0))));
}

TEST_F(ImageFile, AJpegThatLacksOnlyItsEndMarkerLoadsWhole) {
  // Four rows of blocks of 16 lines.
  const Bytes rgb = Noise(40 * 64 * 3, 3);
  const struct {
    const char* Name;
    Bytes File;
    bool Progressive, Arithmetic;
  } cases[] = {
      {"one scan", NoiseJpeg(), false, false},
      {"progressive", LibJpeg(40, 64, 3, rgb, false, true), true, false},
      {"arithmetic", LibJpeg(40, 64, 3, rgb, true, false), false, true},
      {"arithmetic progressive", LibJpeg(40, 64, 3, rgb, true, true), true, true},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Bytes(c.File.end() - 2, c.File.end()), kEndOfImage) << c.Name;
    std::string warning;
    const std::vector<uint32_t> whole = Decoded(c.File, warning);
    EXPECT_EQ(warning, "") << c.Name;
    ASSERT_FALSE(whole.empty()) << c.Name;
    EXPECT_EQ(Decoded(Bytes(c.File.begin(), c.File.end() - 2), warning), whole) << c.Name;
    EXPECT_EQ(warning, "") << c.Name;
    if (c.Progressive) {
      // Without its last scan (and the tables before it) the picture lacks detail, which only a
      // warning tells.
      size_t end = LastScan(Bytes(c.File.begin(), c.File.begin() + long(LastScan(c.File)))) + 2;
      while (!(c.File[end] == 0xFF && c.File[end + 1] != 0 && (c.File[end + 1] & 0xF8) != 0xD0)) ++end;
      EXPECT_FALSE(Decoded(Bytes(c.File.begin(), c.File.begin() + long(end)), warning).empty()) << c.Name;
      EXPECT_EQ(warning, "Premature end of JPEG file") << c.Name;
    }
    // Cut inside a scan: half way through its coded data, and (Huffman coding tells where its data
    // runs out) just before its end.
    const size_t data = FirstScanData(c.File), half = data + (c.File.size() - data) / 2;
    const TRefusal cut[] = {
        {c.Name, Bytes(c.File.begin(), c.File.begin() + long(half)), "the file ends before its image"},
        {c.Name, Bytes(c.File.begin(), c.File.end() - 40), "the file ends before its image"},
    };
    ExpectRefused(std::span(cut, c.Arithmetic ? 1 : 2));
  }
}

TEST_F(ImageFile, ArithmeticCodedJpegsLoadAsTheirHuffmanCodedTwins) {
  for (const int components : {1, 3})
    for (const bool progressive : {false, true}) {
      const std::string name = std::to_string(components) + (progressive ? " progressive" : "");
      const Bytes pixels = Noise(40 * 24 * size_t(components), 5);
      const Bytes arithmetic = LibJpeg(40, 24, components, pixels, true, progressive);
      ASSERT_GT(MarkerAt(arithmetic, progressive ? 0xCA : 0xC9), 0u) << name;
      std::string warning;
      const std::vector<uint32_t> texels = Decoded(arithmetic, warning);
      EXPECT_EQ(warning, "") << name;
      EXPECT_FALSE(texels.empty()) << name;
      EXPECT_EQ(texels, Decoded(LibJpeg(40, 24, components, pixels, false, progressive), warning)) << name;
    }
  // Arithmetic coding codes a flat picture into a few bytes whatever its size; such a file is whole.
  const Bytes flat = LibJpeg(512, 512, 3, Bytes(512 * 512 * 3, 0x80), true, false);
  EXPECT_LT(flat.size() - FirstScanData(flat), 16u);
  std::string warning;
  const std::vector<uint32_t> texels = Decoded(flat, warning);
  ASSERT_EQ(texels.size(), 512u * 512u);
  EXPECT_EQ(std::count(texels.begin(), texels.end(), 0xFF808080), long(texels.size()));
}

TEST_F(ImageFile, CmykAndYcckJpegsBecomeRgb) {
  // Quadrants of 16 x 16 of inks: cyan; magenta and yellow; half black; none.
  constexpr int side = 32;
  constexpr uint8_t kInks[4][4] = {{255, 0, 0, 0}, {0, 255, 255, 0}, {0, 0, 0, 128}, {0, 0, 0, 0}};
  constexpr uint32_t kColours[4] = {0xFF00FFFF, 0xFFFF0000, 0xFF7F7F7F, 0xFFFFFFFF};
  const auto pixels = [&](bool Inverted) {
    Bytes b;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        for (const uint8_t ink : kInks[y / 16 * 2 + x / 16]) b.push_back(Inverted ? uint8_t(255 - ink) : ink);
    return b;
  };
  // Adobe's programs store the inks inverted, and say so by their marker.
  const struct {
    const char* Name;
    J_COLOR_SPACE Coded;
    bool Adobe;
  } cases[] = {{"CMYK", JCS_CMYK, true}, {"YCCK", JCS_YCCK, true}, {"CMYK without the Adobe marker", JCS_CMYK, false}};
  for (const auto& c : cases) {
    std::string warning;
    const std::vector<uint32_t> px = Decoded(LibJpeg(side, side, 4, pixels(c.Adobe), false, false, c.Coded, c.Adobe), warning);
    ASSERT_EQ(px.size(), size_t(side * side)) << c.Name;
    EXPECT_EQ(warning, "") << c.Name;
    for (int q = 0; q < 4; ++q)
      EXPECT_TRUE(ColorNear(px[size_t((q / 2 * 16 + 8) * side + q % 2 * 16 + 8)], kColours[q], 4)) << c.Name << " " << q;
  }
}

TEST_F(ImageFile, AnArithmeticCodedJpegWithoutCodedDataIsRefused) {
  for (const int components : {1, 3}) {
    const std::string name = components == 1 ? "grey" : "RGB";
    const Bytes file = LibJpeg(64, 64, components, Noise(64 * 64 * size_t(components), 9), true, false);
    const Bytes big = HugeHeaders(file, 0xC9);
    ASSERT_FALSE(big.empty()) << name;
    const TRefusal cases[] = {
        {"headers of 4096 x 4096 and their end", Join(big, kEndOfImage),
         "4096 x 4096 pixels need at least 1 byte of coded data, the file holds 0"},
        {"headers of 4096 x 4096 only", big, "the file ends before its image"},
    };
    for (const TRefusal& c : cases) {
      const TRefusal one[] = {{c.Name, c.File, c.Error}};
      SCOPED_TRACE(name);
      ExpectRefused(one);
    }
  }
}

TEST_F(ImageFile, AJpegOfCorruptCodedDataLoadsWithTheDecodersWarning) {
  const struct {
    const char* Name;
    Bytes File;
  } cases[] = {
      {"Huffman", NoiseJpeg()},
      {"arithmetic", LibJpeg(64, 64, 3, Noise(64 * 64 * 3, 7), true, false)},
  };
  for (const auto& c : cases) {
    // The second quarter of the coded data overwritten with bytes that make no marker.
    const size_t data = FirstScanData(c.File), length = c.File.size() - 2 - data;
    const Bytes garbage = Noise(length / 4, 13, 255);
    Bytes broken = c.File;
    std::copy(garbage.begin(), garbage.end(), broken.begin() + long(data + length / 4));
    std::string warning;
    Decoded(c.File, warning);
    EXPECT_EQ(warning, "") << c.Name;
    EXPECT_FALSE(Decoded(broken, warning).empty()) << c.Name;
    EXPECT_EQ(warning.rfind("Corrupt JPEG data: ", 0), 0u) << c.Name << ": " << warning;
  }
}

TEST_F(ImageFile, FilesAreReadFromTheirPathWhateverTheirName) {
  const std::string path = std::filesystem::temp_directory_path() / ("zelvo-image-" + std::to_string(getpid()) + ".dat");
  const std::vector<uint8_t> rgba = Quadrants(3, 4);
  ASSERT_TRUE(stbi_write_bmp(path.c_str(), 4, 4, 3, rgba.data()));
  PTexture t;
  EXPECT_EQ(CreateTextureFromFile(*Device, path, t), hrOk);
  ASSERT_TRUE(t);
  EXPECT_TRUE(ColorNear(Level(t)[0], 0xFFFF0000, 0));
  std::filesystem::remove(path);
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
  for (auto c : cases) {
    c.Dds.Width = 2;
    c.Dds.Height = 2;
    const PTexture t = Load(c.Dds.File());
    ASSERT_TRUE(t) << c.Name;
    EXPECT_EQ(Desc(t).Format, c.Format) << c.Name;
    const std::vector<uint32_t> px = Level(t);
    const bool alpha = c.Format == TFormat::A8R8G8B8;
    EXPECT_TRUE(ColorNear(px[0], c.First, 0, alpha)) << c.Name;
    EXPECT_TRUE(ColorNear(px[1], c.Second, 0, alpha)) << c.Name;
  }
}

TEST_F(ImageFile, DdsMipLevelsComeFromTheFile) {
  TDds dds;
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
  Bytes dxt3 = {0xF0, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // alphas 0, 15, 15, 0 on row 0
  // Colour blocks of DXT3 and DXT5 have four colours whatever the order of their end points.
  const Bytes reversed = ColourBlock(k565Blue, k565Red, kRamp);
  dxt3.insert(dxt3.end(), reversed.begin(), reversed.end());
  const Bytes ramp = ColourBlock(k565Red, k565Blue, kRamp);
  // Eight-alpha mode 200..100: indices 0, 1, 2, 7 on row 0; index 1 elsewhere.
  uint64_t idx = 0;
  const int alphaIndex[4] = {0, 1, 2, 7};
  for (int i = 0; i < 16; ++i) idx |= uint64_t(i < 4 ? alphaIndex[i] : 1) << (3 * i);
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
    TDds dds{.PfFlags = 0x4, .FourCC = c.FourCC, .Bits = 0, .R = 0, .G = 0, .B = 0, .A = 0, .Data = c.Block};
    const PTexture t = Load(dds.File());
    ASSERT_TRUE(t) << c.Name;
    EXPECT_EQ(Desc(t).Format, TFormat::A8R8G8B8) << c.Name;
    const std::vector<uint32_t> px = Level(t);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(ColorNear(px[size_t(i)], c.Expected[i], 1, true)) << c.Name << " " << i;
    EXPECT_NEAR(int(px[12] >> 24), int(c.Row3), 1) << c.Name;
  }
}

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
  truncated.Data = Bytes(63, 0);
  TDds missingLevel;
  missingLevel.Mips = 2;
  missingLevel.Data = Bytes(64 + 3, 0);
  TDds tooWide;
  tooWide.Width = caps.MaxTextureWidth + 1;
  tooWide.Data = Bytes(64, 0);
  TDds cube;
  cube.Caps2 = 0xFE00;
  cube.Data = Bytes(64 * 6, 0);
  // The extended header of a DXGI layout (71, BC1), and the same cut inside it.
  Bytes dx10Header = Texels({71, 3, 0, 1, 0}, 32);
  dx10Header.resize(dx10Header.size() + 8);
  TDds dx10{.PfFlags = 0x4, .FourCC = 0x30315844, .Data = dx10Header};
  TDds dx10Cut{.PfFlags = 0x4, .FourCC = 0x30315844, .Data = Bytes(10, 0)};
  TDds zero;
  zero.Width = 0;
  TDds oddBits{.Bits = 12, .Data = Bytes(64, 0)};
  const Bytes header = truncated.File();
  Bytes png;
  const std::vector<uint8_t> rgba = Quadrants(3, 4);
  stbi_write_png_to_func(AppendBytes, &png, 4, 4, 3, rgba.data(), 12);
  // The same with a bad CRC of its header chunk, and of its first image data chunk.
  ASSERT_EQ(std::memcmp(&png[37], "IDAT", 4), 0);
  Bytes badHeaderCrc = png, badDataCrc = png;
  badHeaderCrc[29] ^= 1;
  badDataCrc[41 + (size_t(png[35]) << 8 | png[36])] ^= 1;
  // Its header, then a text chunk that declares 1 GiB and holds 16 bytes.
  Bytes hugeText(png.begin(), png.begin() + 33);
  const Bytes textHeader = {0x40, 0, 0, 0, 't', 'E', 'X', 't'};
  hugeText.insert(hugeText.end(), textHeader.begin(), textHeader.end());
  hugeText.resize(hugeText.size() + 16, 'a');
  const uint32_t idat = uint32_t(png[35]) << 8 | png[36];
  Bytes wide;
  const std::vector<uint8_t> wideRow(size_t(caps.MaxTextureWidth + 1) * 3, 0);
  stbi_write_png_to_func(AppendBytes, &wide, int(caps.MaxTextureWidth + 1), 1, 3, wideRow.data(), 0);
  // A Huffman table whose code counts add up to more than 256, in a file cut short after them, and in
  // one that holds the whole table.
  const Bytes hugeCounts = {0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x00, 0x00, 0xFF, 0x44};
  Bytes brokenHuffman = hugeCounts;
  brokenHuffman.resize(4 + 0x100, 0);
  // A BMP whose header is of 7 bytes.
  Bytes badBmp;
  stbi_write_bmp_to_func(AppendBytes, &badBmp, 4, 4, 3, rgba.data());
  badBmp[14] = 7;
  const TRefusal cases[] = {
      {"DDS shorter than its texels", truncated.File(), "level 0 (4 x 4 pixels) needs 64 bytes, 63 are left"},
      {"DDS without its last level", missingLevel.File(), "level 1 (2 x 2 pixels) needs 16 bytes, 3 are left"},
      {"DDS wider than the device's textures", tooWide.File(), "4097 x 4 pixels, larger than the device's textures (4096 x 4096)"},
      {"DDS cube map", cube.File(), "a cube map or volume texture, which the reader does not take"},
      {"DDS with an extended header", dx10.File(), "a DX10 header, DXGI format 71, which the reader does not take"},
      {"DDS cut inside its extended header", dx10Cut.File(), "the file ends inside its DX10 header"},
      {"DDS of width 0", zero.File(), "0 x 4 pixels"},
      {"DDS of 12-bit texels", oddBits.File(), "a texel layout the reader does not take"},
      {"DDS header cut short", Bytes(header.begin(), header.begin() + 60), "the file ends inside its DDS header"},
      {"PNG wider than the device's textures", wide, "4097 x 1 pixels, larger than the device's textures (4096 x 4096)"},
      {"PNG cut inside a chunk header", Bytes(png.begin(), png.begin() + 40), "the file ends before its image"},
      {"PNG cut inside its image data", Bytes(png.begin(), png.begin() + 46),
       "the file ends inside chunk IDAT: its " + std::to_string(idat) + " bytes and CRC need " + std::to_string(idat + 4) +
           ", 5 are left"},
      {"PNG of a text chunk of 1 GiB in 57 bytes", hugeText,
       "the file ends inside chunk tEXt: its 1073741824 bytes and CRC need 1073741828, 16 are left"},
      {"PNG whose header fails its CRC", badHeaderCrc, "IHDR: CRC error"},
      {"PNG whose image data fails its CRC", badDataCrc, "IDAT: CRC error"},
      {"BMP of a header size no BMP has", badBmp, "a BMP header of 7 bytes, which the reader does not take"},
      {"JPEG whose Huffman counts exceed 256, cut short", hugeCounts, "Premature end of JPEG file"},
      {"JPEG whose Huffman counts exceed 256", brokenHuffman, "Bogus Huffman table definition"},
      {"16-bit PNM", Bytes{'P', '5', ' ', '1', ' ', '1', ' ', '6', '5', '5', '3', '5', ' ', 0xFF},
       "not a JPEG, PNG, BMP, TGA or DDS file"},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a JPEG, PNG, BMP, TGA or DDS file"},
      {"empty", Bytes{}, "the file is empty"},
  };
  ExpectRefused(cases);
}

// A BMP of 24-bit pixels with a 40-byte header; Height < 0 puts the top row first. Pixels are the
// rows' bytes as stored.
Bytes Bmp(int32_t Width, int32_t Height, const Bytes& Pixels) {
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
  const TRefusal cases[] = {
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
  ExpectRefused(cases);
  // The same files with all their bytes load; the BMP whose rows start at the top reads them so.
  for (const Bytes& file : {Bmp(2, 2, bmpRows), Bmp(2, -2, bmpRows), Tga(2, 2, 2, tgaPixels)}) {
    const PTexture t = Load(file);
    ASSERT_TRUE(t);
    EXPECT_EQ(Desc(t).Width, 2u);
    const bool topFirst = file[0] != 'B' || file[25] == 0xFF;
    EXPECT_TRUE(ColorNear(Level(t)[0], topFirst ? 0xFFFF0000 : 0xFF0000FF, 0)) << file.size();
  }
}

// That File decodes to Expected (0xAARRGGBB values, top row first), with alpha only when Alpha says.
void ExpectPicture(const char* Name, const Bytes& File, const std::vector<uint32_t>& Expected, bool Alpha) {
  TDecodedImage image;
  std::string error;
  ASSERT_TRUE(DecodeImageFile(File.data(), File.size(), 4096, 4096, image, &error)) << Name << ": " << error;
  EXPECT_EQ(image.Format, Alpha ? TFormat::A8R8G8B8 : TFormat::X8R8G8B8) << Name;
  std::vector<uint32_t> pixels;
  const Bytes& b = image.Levels.at(0).Bytes;
  for (size_t i = 0; i + 4 <= b.size(); i += 4)
    pixels.push_back((Alpha ? uint32_t(b[i + 3]) << 24 : 0xFF000000) | uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 1]) << 8 | b[i]);
  EXPECT_EQ(pixels, Expected) << Name;
}

// The picture the BMP and TGA cases draw, 4 x 2: red, green, blue, white on its top row and the same
// backwards below.
constexpr uint32_t kR = 0xFFFF0000, kG = 0xFF00FF00, kB = 0xFF0000FF, kW = 0xFFFFFFFF, kK = 0xFF000000;
const std::vector<uint32_t> kPicture = {kR, kG, kB, kW, kW, kB, kG, kR};
// Its colours as a palette of 0xRRGGBB entries, in that order.
const std::vector<uint32_t> kPalette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// The picture's pixels in the order a file stores them: rows from the bottom unless TopDown, each
// from the right when RightToLeft; each through Code.
std::vector<uint32_t> Stored(bool TopDown, bool RightToLeft, const std::function<uint32_t(uint32_t)>& Code) {
  std::vector<uint32_t> out;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c) out.push_back(Code(kPicture[size_t((TopDown ? r : 1 - r) * 4 + (RightToLeft ? 3 - c : c))]));
  return out;
}

uint32_t IndexOf(uint32_t Colour) { return uint32_t(std::find(kPicture.begin(), kPicture.begin() + 4, Colour) - kPicture.begin()); }
uint32_t Rgb(uint32_t Colour) { return Colour & 0xFFFFFF; }
// A colour of 8-bit channels with Bits bits each at the shifts Red, Green, Blue (and Alpha).
uint32_t Packed(uint32_t Colour, int Bits, int Red, int Green, int Blue, int Alpha = -1, uint32_t A = 0) {
  const auto channel = [&](int Shift) { return (Colour >> Shift & 255) >> (8 - Bits); };
  return channel(16) << Red | channel(8) << Green | channel(0) << Blue | (Alpha >= 0 ? A << Alpha : 0);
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
Bytes BmpRows(const std::vector<uint32_t>& Values, uint32_t Bits) {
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

TEST_F(ImageFile, EveryCommonBmpKindDrawsItsPicture) {
  const auto up = [](const std::function<uint32_t(uint32_t)>& Code) { return Stored(false, false, Code); };
  const std::vector<uint32_t> indices = up(IndexOf);
  const auto rgb555 = [](uint32_t c) { return Packed(c, 5, 10, 5, 0); };
  const std::vector<uint32_t> halfAlpha = {0x80FF0000, 0x8000FF00, 0x800000FF, 0x80FFFFFF,
                                           0x80FFFFFF, 0x800000FF, 0x8000FF00, 0x80FF0000};
  const struct {
    const char* Name;
    TBmp Bmp;
    std::vector<uint32_t> Expected;
    bool Alpha = false;
  } cases[] = {
      {"8-bit palette", {.Palette = kPalette, .Pixels = BmpRows(indices, 8)}, kPicture},
      {"8-bit palette, rows from the top",
       {.Height = -2, .Palette = kPalette, .Pixels = BmpRows(Stored(true, false, IndexOf), 8)}, kPicture},
      {"4-bit palette", {.Bits = 4, .Palette = kPalette, .Pixels = BmpRows(indices, 4)}, kPicture},
      {"2-bit palette", {.Bits = 2, .Palette = kPalette, .Pixels = BmpRows(indices, 2)}, kPicture},
      {"1-bit palette", {.Bits = 1, .Palette = {0, 0xFFFFFF}, .Pixels = BmpRows({0, 1, 0, 0, 1, 0, 1, 1}, 1)},
       {kW, kK, kW, kW, kK, kW, kK, kK}},
      {"OS/2 header, palette entries of 3 bytes", {.HeaderBytes = 12, .Palette = kPalette, .Pixels = BmpRows(indices, 8)},
       kPicture},
      // Absolute mode (of an even and an odd count, padded), a run, end of line, end of bitmap.
      {"RLE8", {.Compression = 1, .Palette = kPalette, .Pixels = {0, 4, 3, 2, 1, 0, 0, 0, 1, 0, 0, 3, 1, 2, 3, 0, 0, 1}},
       kPicture},
      // Two green, a delta of one right and one up, one white, then the end: skipped pixels take
      // the first colour.
      {"RLE8 with a delta and an early end", {.Compression = 1, .Palette = kPalette, .Pixels = {2, 1, 0, 2, 1, 1, 1, 3, 0, 1}},
       {kR, kR, kR, kW, kG, kG, kR, kR}},
      // Absolute mode of three nibbles, a run of one, end of line; absolute mode of six (padded),
      // two of them past the row's end, and the end.
      {"RLE4", {.Bits = 4, .Compression = 2, .Palette = kPalette, .Pixels = {0, 3, 0x32, 0x10, 1, 0, 0, 0, 0, 6, 0x01, 0x23, 0x33, 0, 0, 1}},
       kPicture},
      {"16-bit", {.Bits = 16, .Pixels = BmpRows(up(rgb555), 16)}, kPicture},
      {"16-bit 565 by bit fields",
       {.Bits = 16, .Compression = 3, .Masks = {0xF800, 0x7E0, 0x1F},
        .Pixels = BmpRows(up([](uint32_t c) { return (c >> 19 & 31) << 11 | (c >> 10 & 63) << 5 | (c >> 3 & 31); }), 16)},
       kPicture},
      {"16-bit with a palette", {.Bits = 16, .Colours = 4, .Palette = kPalette, .Pixels = BmpRows(up(rgb555), 16)},
       kPicture},
      {"24-bit", {.Bits = 24, .Pixels = BmpRows(up(Rgb), 24)}, kPicture},
      {"24-bit with a palette", {.Bits = 24, .Colours = 4, .Palette = kPalette, .Pixels = BmpRows(up(Rgb), 24)},
       kPicture},
      {"32-bit, its fourth byte unused", {.Bits = 32, .Pixels = BmpRows(up([](uint32_t c) { return Rgb(c) | 0x40000000; }), 32)},
       kPicture},
      {"56-byte header, bit fields with alpha",
       {.HeaderBytes = 56, .Bits = 32, .Compression = 3, .Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        .Pixels = BmpRows(up([](uint32_t c) { return Rgb(c) | 0x80000000; }), 32)},
       halfAlpha, true},
      {"V4 header, bit fields of red in the low byte",
       {.HeaderBytes = 108, .Bits = 32, .Compression = 3, .Masks = {0xFF, 0xFF00, 0xFF0000, 0},
        .Pixels = BmpRows(up([](uint32_t c) { return Packed(c, 8, 0, 8, 16); }), 32)},
       kPicture},
      {"V5 header, 16 bits of 4 each with alpha",
       {.HeaderBytes = 124, .Bits = 16, .Compression = 3, .Masks = {0xF00, 0xF0, 0xF, 0xF000},
        .Pixels = BmpRows(up([](uint32_t c) { return Packed(c, 4, 8, 4, 0, 12, 8); }), 16)},
       {0x88FF0000, 0x8800FF00, 0x880000FF, 0x88FFFFFF, 0x88FFFFFF, 0x880000FF, 0x8800FF00, 0x88FF0000}, true},
      {"indices past the palette", {.Colours = 2, .Palette = {0xFF0000, 0x00FF00}, .Pixels = BmpRows(indices, 8)},
       {kR, kG, kK, kK, kK, kK, kG, kR}},
  };
  for (const auto& c : cases) ExpectPicture(c.Name, c.Bmp.File(), c.Expected, c.Alpha);
}

TEST_F(ImageFile, BmpFilesTheReaderCannotDrawAreRefusedWithWhatTheyLack) {
  const TBmp rle{.Compression = 1, .Palette = kPalette, .Pixels = {0, 4, 3, 2, 1, 0, 0, 0, 1, 0, 0, 3, 1, 2, 3, 0, 0, 1}};
  const Bytes whole = rle.File();
  Bytes cut = whole, offset = TBmp{.Bits = 24, .Pixels = Bytes(24, 0)}.File();
  // Without its end and its last two pixels.
  cut.resize(cut.size() - 4);
  Put32(offset, 10, 50);
  const TRefusal cases[] = {
      {"RLE8 cut short", cut, "4 x 2 pixels, the run-length data ends after 5"},
      {"RLE8 of 4-bit pixels", TBmp{.Bits = 4, .Compression = 1, .Pixels = {0, 1}}.File(),
       "a BMP file of 4-bit pixels of compression method 1, which the reader does not take"},
      {"JPEG inside", TBmp{.Bits = 0, .Compression = 4, .Pixels = Bytes(8, 0)}.File(),
       "a BMP file of JPEG data, which the reader does not take"},
      {"pixels inside its headers", offset, "its pixels start at byte 50, inside its headers"},
      {"width of 0", TBmp{.Width = 0}.File(), "0 x 2 pixels"},
      {"header cut short", Bytes(whole.begin(), whole.begin() + 30), "the file ends inside its BMP header"},
  };
  ExpectRefused(cases);
}

// A TGA file: the header, an identification field of 3 bytes, the colour map Map (entries of
// EntryBits, the first numbered MapFirst; none when empty), then Pixels as stored.
struct TTga {
  uint8_t Type = 2, Bits = 24, Descriptor = 0, EntryBits = 24;
  uint16_t MapFirst = 0;
  std::vector<uint32_t> Map = {};
  Bytes Pixels = {};

  Bytes File() const {
    Bytes b(18, 0);
    b[0] = 3;
    b[1] = Map.empty() ? 0 : 1;
    b[2] = Type;
    const Bytes fields = Texels({MapFirst, uint32_t(Map.size())}, 16);
    std::copy(fields.begin(), fields.end(), b.begin() + 3);
    b[7] = Map.empty() ? 0 : EntryBits;
    b[12] = 4;
    b[14] = 2;
    b[16] = Bits;
    b[17] = Descriptor;
    b.insert(b.end(), {'i', 'd', '!'});
    const Bytes map = Texels(Map, (EntryBits + 7u) / 8 * 8);
    b.insert(b.end(), map.begin(), map.end());
    b.insert(b.end(), Pixels.begin(), Pixels.end());
    return b;
  }
};

TEST_F(ImageFile, EveryCommonTgaKindDrawsItsPicture) {
  const auto stored = [](bool TopDown, bool RightToLeft, uint32_t Bits, const std::function<uint32_t(uint32_t)>& Code) {
    return Texels(Stored(TopDown, RightToLeft, Code), Bits);
  };
  const auto rgb555 = [](uint32_t c) { return Packed(c, 5, 10, 5, 0); };
  // Red and white carry alpha, green and blue none.
  const auto rgba5551 = [](uint32_t c) { return Packed(c, 5, 10, 5, 0, 15, c == kR || c == kW); };
  const std::vector<uint32_t> halfClear = {kR, kG & 0xFFFFFF, kB & 0xFFFFFF, kW, kW, kB & 0xFFFFFF, kG & 0xFFFFFF, kR};
  const std::vector<uint32_t> argb = Stored(false, false, [](uint32_t c) { return c == kG ? 0x4000FF00 : c; });
  // Indices 2 to 5 name the map's entries; 1 and 6 lie outside it.
  const auto mapped = [](uint32_t c) { return IndexOf(c) + 2; };
  Bytes outside = Texels(Stored(false, false, mapped), 8);
  outside[0] = 1;
  outside[7] = 6;
  // Run-length packets: raw (white, blue, green), a run of two red across the rows' end, raw again.
  Bytes rle = {0x02};
  const Bytes firstThree = Texels({kW, kB, kG}, 32), red = Texels({kR}, 32), lastThree = Texels({kG, kB, kW}, 32);
  rle.insert(rle.end(), firstThree.begin(), firstThree.end());
  rle.push_back(0x81);
  rle.insert(rle.end(), red.begin(), red.end());
  rle.push_back(0x02);
  rle.insert(rle.end(), lastThree.begin(), lastThree.end());
  const struct {
    const char* Name;
    TTga Tga;
    std::vector<uint32_t> Expected;
    bool Alpha = false;
  } cases[] = {
      {"24-bit from the bottom left", {.Pixels = stored(false, false, 24, Rgb)}, kPicture},
      {"24-bit from the top left", {.Descriptor = 0x20, .Pixels = stored(true, false, 24, Rgb)}, kPicture},
      {"24-bit from the bottom right", {.Descriptor = 0x10, .Pixels = stored(false, true, 24, Rgb)}, kPicture},
      {"24-bit from the top right", {.Descriptor = 0x30, .Pixels = stored(true, true, 24, Rgb)}, kPicture},
      {"32-bit", {.Bits = 32, .Descriptor = 8, .Pixels = Texels(argb, 32)},
       {kR, 0x4000FF00, kB, kW, kW, kB, 0x4000FF00, kR}, true},
      {"15-bit", {.Bits = 15, .Pixels = stored(false, false, 16, rgb555)}, kPicture},
      {"16-bit without alpha", {.Bits = 16, .Pixels = stored(false, false, 16, rgba5551)}, kPicture},
      {"16-bit with alpha", {.Bits = 16, .Descriptor = 1, .Pixels = stored(false, false, 16, rgba5551)}, halfClear, true},
      {"grey", {.Type = 3, .Bits = 8, .Pixels = Bytes{255, 128, 0, 255, 0, 128, 255, 0}},
       {kK, 0xFF808080, kW, kK, kW, 0xFF808080, kK, kW}},
      {"colour map from entry 2", {.Type = 1, .Bits = 8, .MapFirst = 2, .Map = kPalette, .Pixels = Texels(Stored(false, false, mapped), 8)},
       kPicture},
      {"colour map of 32-bit entries, indices outside it",
       {.Type = 1, .Bits = 8, .EntryBits = 32, .MapFirst = 2, .Map = {kR, 0x8000FF00, kB, kW}, .Pixels = outside},
       {kR, 0x8000FF00, kB, kK, kK, kB, 0x8000FF00, kR}, true},
      {"true colour with a colour map it does not use", {.MapFirst = 0, .Map = kPalette, .Pixels = stored(false, false, 24, Rgb)},
       kPicture},
      {"run-length 32-bit", {.Type = 10, .Bits = 32, .Descriptor = 8, .Pixels = rle}, kPicture, true},
  };
  for (const auto& c : cases) ExpectPicture(c.Name, c.Tga.File(), c.Expected, c.Alpha);
}

TEST_F(ImageFile, TgaFilesTheReaderCannotDrawAreRefusedWithWhatTheyLack) {
  // Run-length packets of three raw pixels and a run of two: five of eight pixels.
  Bytes fivePixels = {0x02};
  const Bytes three = Texels({kW, kB, kG}, 32);
  fivePixels.insert(fivePixels.end(), three.begin(), three.end());
  fivePixels.insert(fivePixels.end(), {0x81, 0, 0, 255, 255});
  const TRefusal cases[] = {
      {"run-length packets of five pixels", TTga{.Type = 10, .Bits = 32, .Pixels = fivePixels}.File(),
       "4 x 2 pixels, the run-length packets end after 5"},
      {"a raw packet cut short", TTga{.Type = 10, .Bits = 32, .Pixels = Bytes(fivePixels.begin(), fivePixels.begin() + 9)}.File(),
       "4 x 2 pixels, the run-length packets end after 2"},
      {"raw pixels cut short", TTga{.Pixels = Bytes(23, 0)}.File(), "4 x 2 pixels need 45 bytes, the file holds 44"},
      {"12-bit true colour", TTga{.Bits = 12, .Pixels = Bytes(16, 0)}.File(),
       "a TGA file of 12-bit true-colour pixels, which the reader does not take"},
      {"colour-mapped without a map", TTga{.Type = 1, .Bits = 8, .Pixels = Bytes(8, 0)}.File(),
       "a colour-mapped TGA file without a colour map"},
      {"a map of 8-bit entries", TTga{.Type = 1, .Bits = 8, .EntryBits = 8, .Map = {1, 2}, .Pixels = Bytes(8, 0)}.File(),
       "a TGA file of 8-bit colour-map entries, which the reader does not take"},
  };
  ExpectRefused(cases);
}

}  // namespace
}  // namespace zelvo::image::test
