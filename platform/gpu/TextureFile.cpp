// Textures made from image files: the image readers' pictures (Image.h) on the device.
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "platform/image/Image.h"

namespace zelvo::gpu {

using image::TDecodedImage;

namespace {

// A file with one level gets the full chain, whose other levels the device makes from level 0.
THResult Upload(TDevice& Device, const TDecodedImage& Image, PTexture& Texture) {
  // Image must hold at least one level, as front() reads the first without a check; its size is
  // the texture's size.
  const TDecodedImage::TLevel& top = Image.Levels.front();
  // A DDS file with 9 levels asks for 9; a PNG, JPEG, BMP or TGA file gives one level and asks for
  // 0.
  const uint32_t levels = Image.Levels.size() > 1 ? uint32_t(Image.Levels.size()) : 0;
  PTexture t;
  THResult hr = Device.CreateTexture(top.Width, top.Height, levels, 0, Image.Format, TPool::Managed, t);
  if (Failed(hr)) return hr;
  const uint32_t bpp = BytesPerPixel(Image.Format);
  // Each level is locked, copied and unlocked in turn; a failed lock returns at once, and t, never
  // stored in Texture, goes away with the function.
  for (uint32_t i = 0; i < Image.Levels.size(); ++i) {
    const TDecodedImage::TLevel& l = Image.Levels[i];
    TLockedRect r;
    hr = t->LockRect(i, r, 0);
    if (Failed(hr)) return hr;
    // Level bytes are packed rows of Width x bpp, e.g. 100 pixels of 4 bytes give 400; the locked
    // Pitch may be wider, so each row is copied on its own.
    const size_t row = size_t(l.Width) * bpp;
    for (uint32_t y = 0; y < l.Height; ++y)
      std::memcpy(static_cast<uint8_t*>(r.Bits) + size_t(y) * size_t(r.Pitch), l.Bytes.data() + y * row, row);
    t->UnlockRect(i);
  }
  // Texture is only set once every level has been written.
  Texture = std::move(t);
  return hrOk;
}

}  // namespace

THResult CreateTextureFromFileInMemory(TDevice& Device, const void* Data, size_t Size, PTexture& Texture,
                                       std::string* Error, std::string* Warning) {
  // Cleared first so that every failure leaves Texture empty.
  Texture.reset();
  TCaps caps;
  Device.GetDeviceCaps(caps);
  TDecodedImage image;
  if (!image::DecodeImageFile(Data, Size, caps.MaxTextureWidth, caps.MaxTextureHeight, image, Error, Warning)) return hrFail;
  const THResult hr = Upload(Device, image, Texture);
  if (Failed(hr)) {
    // An upload failure replaces whatever the decoder put in Error, and its warning is dropped, so
    // a failed load never reports a warning.
    if (Error) *Error = "the device could not make its texture";
    if (Warning) Warning->clear();
  }
  return hr;
}

THResult CreateTextureFromFile(TDevice& Device, const std::string& FileName, PTexture& Texture, std::string* Error,
                               std::string* Warning) {
  Texture.reset();
  if (Error) Error->clear();
  if (Warning) Warning->clear();
  std::ifstream file(FileName, std::ios::binary);
  // A stream that did not open reads as no bytes; whether it opened is only checked after.
  const std::vector<char> data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // is_open tells a missing file from an empty one; an empty file that opens goes on to the
  // decoder.
  if (!file.is_open() || file.bad()) {
    if (Error) *Error = "the file cannot be read";
    return hrFail;
  }
  return CreateTextureFromFileInMemory(Device, data.data(), data.size(), Texture, Error, Warning);
}

}  // namespace zelvo::gpu
