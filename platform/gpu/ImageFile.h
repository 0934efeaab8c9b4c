#pragma once
// Textures made from image files: JPEG through libjpeg, PNG through libpng, BMP (and DIB), TGA and
// DDS (uncompressed formats and DXT1, DXT3, DXT5) through readers of our own. The file's content
// decides how it is read, never its name; every format's samples are read as stored, without gamma
// or colour-space conversion.
#include <cstddef>
#include <string>

#include "platform/gpu/Gpu.h"

namespace zelvo::gpu {

struct TDecodedImage;

// A managed texture from the image file at FileName (a path of this file system): the file's own mip
// levels, or the full chain made from level 0; A8R8G8B8 for images with alpha and X8R8G8B8 for the
// others; DDS keeps its format where the device has it, everything else in it (DXT included) becomes
// A8R8G8B8. Fails, leaving Texture empty, for a missing, unreadable or corrupt file and for one larger
// than the device's textures; Error, when given, then says why. Files larger than the device's
// textures, files whose headers (or BMP and TGA run-length data, PNG chunks) declare more than their
// bytes hold, and JPEG files that end before their image or whose coded data is far too short for
// their size, are refused before their pixels are made; a JPEG file that lacks only its end marker
// loads. CMYK and YCCK JPEG files become RGB. A file that loads although its decoder warned (JPEG data
// that is corrupt but decodes, a progressive JPEG that lacks scans) gives the first warning in
// Warning, when given; Warning is empty otherwise.
THResult CreateTextureFromFile(TDevice& Device, const std::string& FileName, PTexture& Texture,
                               std::string* Error = nullptr, std::string* Warning = nullptr);
// The same from the bytes of an image file in memory.
THResult CreateTextureFromFileInMemory(TDevice& Device, const void* Data, size_t Size, PTexture& Texture,
                                       std::string* Error = nullptr, std::string* Warning = nullptr);
// What both read from a file's bytes, by the same rules, for a device whose textures stop at
// MaxWidth x MaxHeight; false when no image comes of it.
bool DecodeImageFile(const void* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TDecodedImage& Image,
                     std::string* Error = nullptr, std::string* Warning = nullptr);

}  // namespace zelvo::gpu
