#pragma once
// Image files to pixels: JPEG through libjpeg, PNG through libpng, BMP (and DIB), TGA and DDS
// (uncompressed formats and DXT1, DXT3, DXT5) through readers of our own. The file's content decides
// how it is read, never its name; every format's samples are read as stored, without gamma or
// colour-space conversion. The device makes textures of them (Gpu.h, CreateTextureFromFile) and the
// 2D canvas bitmaps (Graphics.h); the layouts are the device's formats.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelvo::image {

// Texel layouts, named by their channels from the most significant bit down, stored little-endian
// (A8R8G8B8 is the bytes B, G, R, A).
enum class TFormat : uint32_t { Unknown, A8R8G8B8, X8R8G8B8, R8G8B8, R5G6B5, A4R4G4B4, L8, D16 };
// Bytes per texel of a format; 0 for Unknown.
uint32_t BytesPerPixel(TFormat Format);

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

// The image in the bytes of an image file, for a device whose textures stop at MaxWidth x MaxHeight:
// the file's own mip levels (DDS), or one level; A8R8G8B8 for images with alpha and X8R8G8B8 for
// the others; DDS keeps its layout where the device has it, everything else in it (DXT included)
// becomes A8R8G8B8. False, with Error (when given) saying why, for an unreadable or corrupt file and
// for one larger than MaxWidth x MaxHeight. Files whose headers (or BMP and TGA run-length data, PNG
// chunks) declare more than their bytes hold, and JPEG files that end before their image or whose
// coded data is far too short for their size, are refused before their pixels are made; a JPEG
// file that lacks only its end marker loads. CMYK and YCCK JPEG files become RGB. A file that reads
// although its decoder warned (JPEG data that is corrupt but decodes, a progressive JPEG that lacks
// scans) gives the first warning in Warning, when given; Warning is empty otherwise.
bool DecodeImageFile(const void* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TDecodedImage& Image,
                     std::string* Error = nullptr, std::string* Warning = nullptr);

}  // namespace zelvo::image
