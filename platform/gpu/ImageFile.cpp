#include "platform/gpu/ImageFile.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>

// Our own build of the stb decoders, BMP and TGA only, private to this unit: no other module's
// copy of them can take their place.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#include <stb/stb_image.h>

#include "platform/gpu/DdsFile.h"
#include "platform/os/BmpHeader.h"

namespace zelvo::gpu {
namespace {

// Progressive JPEG files may hold any number of scans, each a pass over the whole image.
constexpr int kMaxJpegScans = 256;

std::string SizeText(uint64_t Width, uint64_t Height) { return std::to_string(Width) + " x " + std::to_string(Height); }

bool FitsDevice(uint64_t Width, uint64_t Height, uint32_t MaxWidth, uint32_t MaxHeight, std::string& Error) {
  if (Width <= MaxWidth && Height <= MaxHeight) return true;
  Error = SizeText(Width, Height) + " pixels, larger than the device's textures (" + SizeText(MaxWidth, MaxHeight) +
          ")";
  return false;
}

// One level of B, G, R, A bytes of Width x Height.
void SetSingleLevel(uint32_t Width, uint32_t Height, bool Alpha, std::vector<uint8_t>&& Bytes, TDecodedImage& Image) {
  Image.Format = Alpha ? TFormat::A8R8G8B8 : TFormat::X8R8G8B8;
  Image.Levels.clear();
  Image.Levels.push_back({Width, Height, std::move(Bytes)});
}

// ---- JPEG through libjpeg

struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

[[noreturn]] void JpegFail(j_common_ptr Info) { std::longjmp(reinterpret_cast<TJpegError*>(Info->err)->Jump, 1); }

void JpegQuiet(j_common_ptr) {}

void JpegCountScans(j_common_ptr Info) {
  if (Info->is_decompressor && reinterpret_cast<j_decompress_ptr>(Info)->input_scan_number > kMaxJpegScans)
    JpegFail(Info);
}

// Only plain data lives in this frame, as the decoder's errors leave it by longjmp; Bytes is the
// caller's.
bool DecodeJpeg(const uint8_t* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, uint32_t& Width,
                uint32_t& Height, std::vector<uint8_t>& Bytes) {
  jpeg_decompress_struct info{};
  TJpegError error;
  jpeg_progress_mgr progress{};
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = JpegFail;
  error.Manager.output_message = JpegQuiet;
  if (setjmp(error.Jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  progress.progress_monitor = JpegCountScans;
  info.progress = &progress;
  jpeg_mem_src(&info, Data, static_cast<unsigned long>(Size));
  jpeg_read_header(&info, TRUE);
  Width = info.image_width;
  Height = info.image_height;
  if (Width > MaxWidth || Height > MaxHeight) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  Bytes.resize(size_t(Width) * Height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = Bytes.data() + size_t(info.output_scanline) * Width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool ReadJpeg(const uint8_t* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TDecodedImage& Image,
              std::string& Error) {
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> bytes;
  if (!DecodeJpeg(Data, Size, MaxWidth, MaxHeight, w, h, bytes)) {
    FitsDevice(w, h, MaxWidth, MaxHeight, Error);
    return false;
  }
  SetSingleLevel(w, h, false, std::move(bytes), Image);
  return true;
}

// ---- PNG through libpng

bool ReadPng(const uint8_t* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TDecodedImage& Image,
             std::string& Error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, Data, Size)) return false;
  std::unique_ptr<png_image, void (*)(png_imagep)> release(&png, png_image_free);
  if (!FitsDevice(png.width, png.height, MaxWidth, MaxHeight, Error)) return false;
  const bool alpha = png.format & PNG_FORMAT_FLAG_ALPHA;
  png.format = PNG_FORMAT_BGRA;
  // A 16-bit file that says nothing of its gamma is taken as sRGB, as 8-bit ones are, not as linear.
  png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) return false;
  SetSingleLevel(png.width, png.height, alpha, std::move(bytes), Image);
  return true;
}

// ---- BMP and TGA through stb

// The bytes a BMP or TGA header says the file holds at least, so that a short file never reaches
// the decoder's allocation. stb reads past the end as zeros and would decode a picture of nothing.
uint64_t DeclaredBytes(const uint8_t* Data, size_t Size, uint64_t Width, uint64_t Height) {
  // stb reads only uncompressed BMP.
  if (Size >= 2 && Data[0] == 'B' && Data[1] == 'M') return BmpDeclaredBytes(Data, Size, Width, Height);
  const uint64_t mapped = Data[1] == 1 ? ReadLittle16(Data, Size, 5) * uint64_t((Data[7] + 7) / 8) : 0;
  const uint64_t start = 18 + uint64_t(Data[0]) + mapped, pixel = (uint64_t(Data[16]) + 7) / 8;
  // Run-length packets cover at most 128 pixels each.
  if (Data[2] & 8) return start + (Width * Height + 127) / 128 * (1 + pixel);
  return start + Width * Height * pixel;
}

bool ReadStbImage(const uint8_t* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TDecodedImage& Image,
                  std::string& Error) {
  if (Size > INT_MAX || Size < 18) return false;
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(Data, int(Size), &w, &h, &channels)) return false;
  // A BMP with rows from the top gives a negative height.
  if (h < 0 && h > INT_MIN) h = -h;
  if (w <= 0 || h <= 0 || !FitsDevice(uint32_t(w), uint32_t(h), MaxWidth, MaxHeight, Error)) return false;
  const uint64_t declared = DeclaredBytes(Data, Size, uint64_t(w), uint64_t(h));
  if (declared > Size) {
    Error = SizeText(uint64_t(w), uint64_t(h)) + " pixels need " + std::to_string(declared) + " bytes, the file holds " +
            std::to_string(Size);
    return false;
  }
  int dw = 0, dh = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load_from_memory(Data, int(Size), &dw, &dh, &channels, 4),
                                                 stbi_image_free);
  if (!rgba || dw != w || dh != h) return false;
  const bool alpha = channels == 2 || channels == 4;
  std::vector<uint8_t> bytes(size_t(w) * size_t(h) * 4);
  const stbi_uc* in = rgba.get();
  for (size_t i = 0; i < bytes.size(); i += 4) {
    bytes[i] = in[i + 2];
    bytes[i + 1] = in[i + 1];
    bytes[i + 2] = in[i];
    bytes[i + 3] = alpha ? in[i + 3] : 255;
  }
  SetSingleLevel(uint32_t(w), uint32_t(h), alpha, std::move(bytes), Image);
  return true;
}

bool IsPngFile(const uint8_t* Data, size_t Size) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return Size >= 8 && std::memcmp(Data, kSignature, 8) == 0;
}

bool IsJpegFile(const uint8_t* Data, size_t Size) { return Size >= 3 && Data[0] == 0xFF && Data[1] == 0xD8; }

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

bool DecodeImageFile(const void* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TDecodedImage& Image,
                     std::string* Error) {
  if (Error) Error->clear();
  if (!Data || Size == 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(Data);
  std::string refused;
  bool read;
  if (IsDdsFile(bytes, Size)) read = ReadDdsFile(bytes, Size, MaxWidth, MaxHeight, Image);
  else if (IsPngFile(bytes, Size)) read = ReadPng(bytes, Size, MaxWidth, MaxHeight, Image, refused);
  else if (IsJpegFile(bytes, Size)) read = ReadJpeg(bytes, Size, MaxWidth, MaxHeight, Image, refused);
  else read = ReadStbImage(bytes, Size, MaxWidth, MaxHeight, Image, refused);
  if (Error) *Error = refused;
  return read;
}

THResult CreateTextureFromFileInMemory(TDevice& Device, const void* Data, size_t Size, PTexture& Texture,
                                       std::string* Error) {
  Texture.reset();
  TCaps caps;
  Device.GetDeviceCaps(caps);
  TDecodedImage image;
  if (!DecodeImageFile(Data, Size, caps.MaxTextureWidth, caps.MaxTextureHeight, image, Error)) return hrFail;
  return Upload(Device, image, Texture);
}

THResult CreateTextureFromFile(TDevice& Device, const std::string& FileName, PTexture& Texture, std::string* Error) {
  Texture.reset();
  if (Error) Error->clear();
  std::ifstream file(FileName, std::ios::binary);
  if (!file) return hrFail;
  const std::vector<char> data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return hrFail;
  return CreateTextureFromFileInMemory(Device, data.data(), data.size(), Texture, Error);
}

}  // namespace zelvo::gpu
