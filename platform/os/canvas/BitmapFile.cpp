#include "platform/os/Graphics.h"

// Decoders of this module only: the engine's copy of stb_image stays its own.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb_image.h>

namespace zelvo {

bool LoadBitmapFromMemory(const uint8_t* Data, size_t Size, TBitmap& Bitmap) {
  int W = 0, H = 0, Channels = 0;
  stbi_uc* Rgb = Size > 0 && Size <= 0x7FFFFFFF ? stbi_load_from_memory(Data, static_cast<int>(Size), &W, &H, &Channels, 3) : nullptr;
  if (!Rgb) return false;
  Bitmap = TBitmap{W, H, std::vector<uint32_t>(static_cast<size_t>(W) * static_cast<size_t>(H))};
  for (size_t i = 0; i < Bitmap.Pixels.size(); ++i)
    Bitmap.Pixels[i] = Rgb[i * 3] | (uint32_t{Rgb[i * 3 + 1]} << 8) | (uint32_t{Rgb[i * 3 + 2]} << 16);
  stbi_image_free(Rgb);
  return true;
}

}  // namespace zelvo
