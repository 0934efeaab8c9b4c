/*
 * Provides helpers shared by the image readers: the bytes per pixel of each format, message text
 * for image sizes and short files, the check against the device's texture size, storing one
 * decoded level, and scaling a bit-masked channel to 0..255.
 */
#include "platform/image/ImageReader.h"

#include <bit>

namespace zelvo::image {

// Gives 4, 3, 2 or 1 bytes for the known formats, and 0 for Unknown so callers can reject it.
uint32_t BytesPerPixel(TFormat Format) {
  switch (Format) {
    case TFormat::A8R8G8B8:
    case TFormat::X8R8G8B8: return 4;
    case TFormat::R8G8B8: return 3;
    case TFormat::R5G6B5:
    case TFormat::A4R4G4B4:
    case TFormat::D16: return 2;
    case TFormat::L8: return 1;
    case TFormat::Unknown: break;
  }
  return 0;
}

std::string SizeText(uint64_t Width, uint64_t Height) { return std::to_string(Width) + " x " + std::to_string(Height); }

std::string ShortFileText(uint64_t Width, uint64_t Height, uint64_t Needed, uint64_t Held) {
  return SizeText(Width, Height) + " pixels need " + std::to_string(Needed) + " bytes, the file holds " +
         std::to_string(Held);
}

bool FitsDevice(uint64_t Width, uint64_t Height, uint32_t MaxWidth, uint32_t MaxHeight, std::string& Error) {
  if (Width <= MaxWidth && Height <= MaxHeight) return true;
  Error = SizeText(Width, Height) + " pixels, larger than the device's textures (" + SizeText(MaxWidth, MaxHeight) +
          ")";
  return false;
}

void SetSingleLevel(uint32_t Width, uint32_t Height, bool Alpha, std::vector<uint8_t>&& Bytes, TDecodedImage& Image) {
  Image.Format = Alpha ? TFormat::A8R8G8B8 : TFormat::X8R8G8B8;
  Image.Levels.clear();
  Image.Levels.push_back({Width, Height, std::move(Bytes)});
}

uint8_t MaskedChannel(uint32_t Value, uint32_t Mask) {
  // Divides the masked bits by the largest value the mask can hold and rounds to nearest. Example:
  // a mask of 0x7E0 gives a shift of 5 and a max of 63. A field value of 32 gives (32*255+31)/63 =
  // 130, and a full field of 63 gives 255.
  if (!Mask) return 0;
  const int shift = std::countr_zero(Mask);
  const uint64_t max = (uint64_t(1) << std::bit_width(Mask >> shift)) - 1;
  const uint64_t v = (Value & Mask) >> shift;
  return uint8_t((v * 255 + max / 2) / max);
}

}  // namespace zelvo::image
