// libFuzzer target: any bytes as an image file, read as a texture would be. Nothing may crash,
// hang or leak, and a file that is read gives levels of the size it says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/image/Image.h"

using namespace zelvo::image;

namespace {

// Smaller than the device's 4096: the rules are the same and each run costs less.
constexpr uint32_t kMaxSide = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TDecodedImage Image;
  std::string Error, Warning;
  if (!DecodeImageFile(Data, Size, kMaxSide, kMaxSide, Image, &Error, &Warning)) return 0;
  if (Image.Levels.empty()) std::abort();
  for (const TDecodedImage::TLevel& Level : Image.Levels)
    if (Level.Width == 0 || Level.Height == 0 || Level.Width > kMaxSide || Level.Height > kMaxSide ||
        Level.Bytes.size() < size_t(Level.Width) * Level.Height * BytesPerPixel(Image.Format))
      std::abort();
  return 0;
}
