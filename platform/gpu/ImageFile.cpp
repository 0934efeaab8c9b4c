#include "platform/gpu/ImageFile.h"

#include <stb/stb_image.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/gpu/DdsFile.h"

namespace zelvo::gpu {
namespace {

// BMP, JPEG, PNG and TGA. The size is read first, so that no oversized image is ever decoded.
bool ReadStbImage(const uint8_t* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TDecodedImage& Image) {
  if (Size > INT_MAX) return false;
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(Data, int(Size), &w, &h, &channels)) return false;
  if (w <= 0 || h <= 0 || uint32_t(w) > MaxWidth || uint32_t(h) > MaxHeight) return false;
  int dw = 0, dh = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load_from_memory(Data, int(Size), &dw, &dh, &channels, 4),
                                                 stbi_image_free);
  if (!rgba || dw != w || dh != h) return false;
  const bool alpha = channels == 2 || channels == 4;
  TDecodedImage::TLevel level{uint32_t(w), uint32_t(h), std::vector<uint8_t>(size_t(w) * size_t(h) * 4)};
  const stbi_uc* in = rgba.get();
  for (size_t i = 0; i < level.Bytes.size(); i += 4) {
    level.Bytes[i] = in[i + 2];
    level.Bytes[i + 1] = in[i + 1];
    level.Bytes[i + 2] = in[i];
    level.Bytes[i + 3] = alpha ? in[i + 3] : 255;
  }
  Image.Format = alpha ? TFormat::A8R8G8B8 : TFormat::X8R8G8B8;
  Image.Levels.clear();
  Image.Levels.push_back(std::move(level));
  return true;
}

// A file with one level gets the full chain, whose other levels the device makes from level 0.
THResult Upload(TDevice& Device, const TDecodedImage& Image, PTexture& Texture) {
  const TDecodedImage::TLevel& top = Image.Levels.front();
  const uint32_t levels = Image.Levels.size() > 1 ? uint32_t(Image.Levels.size()) : 0;
  PTexture t;
  THResult hr = Device.CreateTexture(top.Width, top.Height, levels, 0, Image.Format, TPool::Managed, t);
  if (Failed(hr)) return hr;
  const uint32_t bpp = BytesPerPixel(Image.Format);
  for (uint32_t i = 0; i < Image.Levels.size(); ++i) {
    const TDecodedImage::TLevel& l = Image.Levels[i];
    TLockedRect r;
    hr = t->LockRect(i, r, 0);
    if (Failed(hr)) return hr;
    const size_t row = size_t(l.Width) * bpp;
    for (uint32_t y = 0; y < l.Height; ++y)
      std::memcpy(static_cast<uint8_t*>(r.Bits) + size_t(y) * size_t(r.Pitch), l.Bytes.data() + y * row, row);
    t->UnlockRect(i);
  }
  Texture = std::move(t);
  return hrOk;
}

}  // namespace

THResult CreateTextureFromFileInMemory(TDevice& Device, const void* Data, size_t Size, PTexture& Texture) {
  Texture.reset();
  if (!Data || Size == 0) return hrFail;
  TCaps caps;
  Device.GetDeviceCaps(caps);
  const auto* bytes = static_cast<const uint8_t*>(Data);
  TDecodedImage image;
  const bool read = IsDdsFile(bytes, Size)
                        ? ReadDdsFile(bytes, Size, caps.MaxTextureWidth, caps.MaxTextureHeight, image)
                        : ReadStbImage(bytes, Size, caps.MaxTextureWidth, caps.MaxTextureHeight, image);
  if (!read) return hrFail;
  return Upload(Device, image, Texture);
}

THResult CreateTextureFromFile(TDevice& Device, const std::string& FileName, PTexture& Texture) {
  Texture.reset();
  std::ifstream file(FileName, std::ios::binary);
  if (!file) return hrFail;
  const std::vector<char> data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return hrFail;
  return CreateTextureFromFileInMemory(Device, data.data(), data.size(), Texture);
}

}  // namespace zelvo::gpu
