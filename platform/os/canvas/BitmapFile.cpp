#include "platform/os/Graphics.h"

// Decoders of this module only: the engine's copy of stb_image stays its own.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb_image.h>

#include "platform/os/BmpHeader.h"

namespace zelvo {

bool LoadBitmapFromMemory(const uint8_t* Data, size_t Size, TBitmap& Bitmap) {
  if (Size < 2 || Size > 0x7FFFFFFF || Data[0] != 'B' || Data[1] != 'M') return false;
  int W = 0, H = 0, Channels = 0;
  if (!stbi_info_from_memory(Data, static_cast<int>(Size), &W, &H, &Channels)) return false;
  // Rows from the top give a negative height. A header that declares more pixels than the file
  // holds is refused before they are made: stb would read the missing bytes as zeros.
  if (H < 0 && H > INT32_MIN) H = -H;
  if (W <= 0 || H <= 0 || BmpDeclaredBytes(Data, Size, uint64_t(W), uint64_t(H)) > Size) return false;
  int DecodedW = 0, DecodedH = 0;
  stbi_uc* Rgb = stbi_load_from_memory(Data, static_cast<int>(Size), &DecodedW, &DecodedH, &Channels, 3);
  if (!Rgb) return false;
  if (DecodedW != W || DecodedH != H) {
    stbi_image_free(Rgb);
    return false;
  }
  Bitmap = TBitmap{W, H, std::vector<uint32_t>(static_cast<size_t>(W) * static_cast<size_t>(H))};
  for (size_t i = 0; i < Bitmap.Pixels.size(); ++i)
    Bitmap.Pixels[i] = Rgb[i * 3] | (uint32_t{Rgb[i * 3 + 1]} << 8) | (uint32_t{Rgb[i * 3 + 2]} << 16);
  stbi_image_free(Rgb);
  return true;
}

}  // namespace zelvo
