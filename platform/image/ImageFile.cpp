#include "platform/image/Image.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "platform/image/BmpFile.h"
#include "platform/image/DdsFile.h"
#include "platform/image/TgaFile.h"

namespace zelvo::image {
namespace {

// Progressive JPEG files may hold any number of scans, each a pass over the whole image.
constexpr int kMaxJpegScans = 256;

// ---- JPEG through libjpeg

constexpr char kJpegCut[] = "the file ends before its image";

struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
  // Set once the headers are read: from then on the end of the data is judged by what the decoder
  // still needs of it.
  bool Scanning;
  bool ManyScans;
  bool Ended;  // the decoder asked for bytes past the file's last one
  uint32_t ScannedComponents;  // a bit for each component that a scan has carried, by its index
  char Warning[JMSG_LENGTH_MAX];  // the first warning, when the file loads all the same
};

[[noreturn]] void JpegRefuse(j_common_ptr Info, const char* Reason) {
  auto* error = reinterpret_cast<TJpegError*>(Info->err);
  std::snprintf(error->Message, sizeof error->Message, "%s", Reason);
  std::longjmp(error->Jump, 1);
}

[[noreturn]] void JpegFail(j_common_ptr Info) {
  char message[JMSG_LENGTH_MAX];
  Info->err->format_message(Info, message);
  JpegRefuse(Info, message);
}

// Whether the scans read so far carry all of every component: each coefficient to its full
// precision in a progressive file, each component in some scan in a sequential one.
bool JpegScansComplete(const jpeg_decompress_struct& Info, uint32_t Scanned) {
  if (!Info.progressive_mode) return Scanned == (1u << Info.num_components) - 1;
  if (!Info.coef_bits) return false;
  for (int c = 0; c < Info.num_components; ++c)
    for (int k = 0; k < DCTSIZE2; ++k)
      if (Info.coef_bits[c][k] != 0) return false;
  return true;
}

// libjpeg fills data missing at the end of a file or a scan with grey and only warns; such a file
// is refused. Running past the end of a file is no fault while the decoder needs no more of it: only
// the end marker is missing then. Other warnings (corrupt coded data, bytes to skip between markers)
// leave a picture worth showing, and the first of them is kept to be reported.
void JpegMessage(j_common_ptr Info, int Level) {
  if (Level >= 0) return;
  auto* error = reinterpret_cast<TJpegError*>(Info->err);
  const int code = Info->err->msg_code;
  if (code == JWRN_JPEG_EOF) {
    if (!error->Scanning) JpegFail(Info);
    error->Ended = true;
    // Arithmetic-coded data tells nothing where it is cut (its decoder runs on with zeros) and may
    // drop its last zero bytes: the file lacks only its end when its data lasted into the last row.
    const auto* info = reinterpret_cast<j_decompress_ptr>(Info);
    if (info->arith_code && info->input_iMCU_row + 1 < info->total_iMCU_rows) JpegRefuse(Info, kJpegCut);
    // A file of many scans may lack whole scans, which nothing else would tell.
    if (!error->ManyScans || JpegScansComplete(*info, error->ScannedComponents)) return;
  }
  if (code == JWRN_HIT_MARKER) {
    if (error->Ended) JpegRefuse(Info, kJpegCut);
    JpegFail(Info);
  }
  if (Info->err->num_warnings++ == 0) Info->err->format_message(Info, error->Warning);
}

// Called before the decoder takes each row or marker of its input.
void JpegProgress(j_common_ptr Info) {
  if (!Info->is_decompressor) return;
  const auto* info = reinterpret_cast<j_decompress_ptr>(Info);
  auto* error = reinterpret_cast<TJpegError*>(Info->err);
  for (int i = 0; i < info->comps_in_scan; ++i) error->ScannedComponents |= 1u << info->cur_comp_info[i]->component_index;
  if (info->input_scan_number <= kMaxJpegScans) return;
  char reason[JMSG_LENGTH_MAX];
  std::snprintf(reason, sizeof reason, "more than %d scans", kMaxJpegScans);
  JpegRefuse(Info, reason);
}

// Where the walk of a JPEG file's markers stopped: at its end-of-image marker, at the file's end
// inside a scan's coded data, or at its end anywhere else (inside a marker segment, say).
enum class TJpegWalk { Whole, EndsInScan, EndsElsewhere };

// Walks a JPEG file's markers from the one after its start to its end-of-image marker, counting
// the bytes of its scans' coded data. A marker of a broken length is left to the decoder to report.
TJpegWalk WalkJpegMarkers(const uint8_t* Data, size_t Size, uint64_t& ScanBytes) {
  ScanBytes = 0;
  bool inScan = false;
  size_t at = 2;
  while (at < Size) {
    const auto* next = static_cast<const uint8_t*>(std::memchr(Data + at, 0xFF, Size - at));
    const size_t marker = next ? size_t(next - Data) : Size;
    if (inScan) ScanBytes += marker - at;
    at = marker;
    while (at < Size && Data[at] == 0xFF) ++at;
    if (at >= Size) break;
    const uint8_t code = Data[at++];
    if (code == 0xD9) return TJpegWalk::Whole;
    // A stuffed 0xFF byte, a restart marker or TEM carry no length.
    if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
      if (inScan) ScanBytes += 2;
      continue;
    }
    if (Size - at < 2) return TJpegWalk::EndsElsewhere;
    const size_t length = size_t(Data[at]) << 8 | Data[at + 1];
    if (length < 2) {
      ScanBytes = UINT64_MAX;
      return TJpegWalk::Whole;
    }
    if (length > Size - at) return TJpegWalk::EndsElsewhere;
    at += length;
    inScan = code == 0xDA;
  }
  return inScan ? TJpegWalk::EndsInScan : TJpegWalk::EndsElsewhere;
}

// The fewest bytes of coded data that an image of Info's header can have. Huffman coding codes every
// block of each component in its first scan with one bit at least. Arithmetic coding drops the
// zero bytes its data ends in, and codes a flat picture of any size into a few bytes (4096 x 4096
// of grey into 3): only an image of no coded byte at all is known to be short.
uint64_t JpegLeastScanBytes(const jpeg_decompress_struct& Info) {
  if (Info.arith_code) return 1;
  uint64_t blocks = 0;
  for (int c = 0; c < Info.num_components; ++c)
    blocks = std::max<uint64_t>(blocks, uint64_t(Info.comp_info[c].width_in_blocks) * Info.comp_info[c].height_in_blocks);
  return (blocks + 7) / 8;
}

// What the decoder gives: B, G, R, A pixels, or C, M, Y, K ones for a CMYK or YCCK file, stored
// inverted (as Adobe's programs write them) when Inverted is set.
struct TJpegPicture {
  uint32_t Width = 0, Height = 0;
  bool Cmyk = false, Inverted = false;
  std::vector<uint8_t> Bytes;
};

// Only plain data lives in this frame, as the decoder's errors leave it by longjmp; Picture and Error
// are the caller's: Error gives a refusal's reason, or the first warning of a file that loads. A file
// cut short is refused before its pixels are made where its markers show it, else as the decoder
// runs out of its data. A file larger than MaxWidth x MaxHeight fails with its size in Picture.
bool DecodeJpeg(const uint8_t* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TJpegPicture& Picture,
                TJpegError& Error) {
  jpeg_decompress_struct info{};
  jpeg_progress_mgr progress{};
  info.err = jpeg_std_error(&Error.Manager);
  Error.Manager.error_exit = JpegFail;
  Error.Manager.emit_message = JpegMessage;
  Error.Message[0] = Error.Warning[0] = '\0';
  Error.Scanning = Error.ManyScans = Error.Ended = false;
  Error.ScannedComponents = 0;
  if (setjmp(Error.Jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  progress.progress_monitor = JpegProgress;
  info.progress = &progress;
  jpeg_mem_src(&info, Data, static_cast<unsigned long>(Size));
  jpeg_read_header(&info, TRUE);
  const uint32_t width = Picture.Width = info.image_width, height = Picture.Height = info.image_height;
  if (width > MaxWidth || height > MaxHeight) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  uint64_t scanBytes = 0;
  const TJpegWalk walk = WalkJpegMarkers(Data, Size, scanBytes);
  const uint64_t least = JpegLeastScanBytes(info);
  if (walk == TJpegWalk::EndsElsewhere || (walk == TJpegWalk::EndsInScan && scanBytes < least))
    JpegRefuse(reinterpret_cast<j_common_ptr>(&info), kJpegCut);
  if (scanBytes < least) {
    char reason[JMSG_LENGTH_MAX];
    std::snprintf(reason, sizeof reason, "%u x %u pixels need at least %llu byte%s of coded data, the file holds %llu",
                  width, height, static_cast<unsigned long long>(least), least == 1 ? "" : "s",
                  static_cast<unsigned long long>(scanBytes));
    JpegRefuse(reinterpret_cast<j_common_ptr>(&info), reason);
  }
  Error.Scanning = true;
  Error.ManyScans = jpeg_has_multiple_scans(&info);
  // libjpeg converts CMYK to nothing else.
  Picture.Cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  Picture.Inverted = info.saw_Adobe_marker;
  info.out_color_space = Picture.Cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  Picture.Bytes.resize(size_t(width) * height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = Picture.Bytes.data() + size_t(info.output_scanline) * width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// C, M, Y, K pixels in place to B, G, R, A: each colour is what its ink and the black ink leave of white.
void CmykToBgra(std::vector<uint8_t>& Bytes, bool Inverted) {
  for (size_t i = 0; i + 4 <= Bytes.size(); i += 4) {
    uint8_t* p = &Bytes[i];
    const auto left = [&](int k) { return uint32_t(Inverted ? p[k] : 255 - p[k]); };
    const uint32_t c = left(0), m = left(1), y = left(2), k = left(3);
    p[0] = uint8_t((y * k + 127) / 255);
    p[1] = uint8_t((m * k + 127) / 255);
    p[2] = uint8_t((c * k + 127) / 255);
    p[3] = 255;
  }
}

bool ReadJpeg(const uint8_t* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TDecodedImage& Image,
              std::string& Error, std::string& Warning) {
  TJpegPicture picture;
  TJpegError error;
  if (!DecodeJpeg(Data, Size, MaxWidth, MaxHeight, picture, error)) {
    if (FitsDevice(picture.Width, picture.Height, MaxWidth, MaxHeight, Error)) Error = error.Message;
    return false;
  }
  if (picture.Cmyk) CmykToBgra(picture.Bytes, picture.Inverted);
  const long more = error.Manager.num_warnings - 1;
  if (more >= 0) Warning = error.Warning;
  if (more > 0) Warning += " (and " + std::to_string(more) + " more warning" + (more == 1 ? ")" : "s)");
  SetSingleLevel(picture.Width, picture.Height, false, std::move(picture.Bytes), Image);
  return true;
}

// ---- PNG through libpng

struct TPngSource {
  const uint8_t* Data;
  size_t Size, At;
  char Message[128];
};

[[noreturn]] void PngFail(png_structp Png, png_const_charp Message) {
  auto* source = static_cast<TPngSource*>(png_get_error_ptr(Png));
  std::snprintf(source->Message, sizeof source->Message, "%s", Message);
  png_longjmp(Png, 1);
}

void PngQuiet(png_structp, png_const_charp) {}

void PngRead(png_structp Png, png_bytep Out, size_t Count) {
  auto* source = static_cast<TPngSource*>(png_get_io_ptr(Png));
  if (Count > source->Size - source->At) png_error(Png, "the file ends before its image");
  std::memcpy(Out, source->Data + source->At, Count);
  source->At += Count;
}

uint32_t Big32(const uint8_t* P) { return uint32_t(P[0]) << 24 | P[1] << 16 | P[2] << 8 | P[3]; }

// Walks a PNG file's chunk headers up to its IEND chunk before libpng sees them: libpng makes (and
// clears) the room a chunk declares before it finds the file too short for it. False, with Error,
// for a chunk whose data and CRC run past the file's end; the rest of a file cut short is libpng's
// to report.
bool WalkPngChunks(const uint8_t* Data, size_t Size, std::string& Error) {
  for (size_t at = 8; Size - at >= 8;) {
    const uint64_t length = Big32(Data + at), left = Size - at - 8;
    std::string type(reinterpret_cast<const char*>(Data + at + 4), 4);
    if (length + 4 > left) {
      for (char& c : type)
        if (!std::isalpha(static_cast<unsigned char>(c))) c = '?';
      Error = "the file ends inside chunk " + type + ": its " + std::to_string(length) + " bytes and CRC need " +
              std::to_string(length + 4) + ", " + std::to_string(left) + " are left";
      return false;
    }
    if (type == "IEND") break;
    at += 12 + size_t(length);
  }
  return true;
}

// Reads the file's samples as stored, at 8 bits, with no gamma or colour-space conversion: a texture
// is data (a normal map's vectors, a mask's coverage), and no other format is converted either.
// Palettes, low bit depths, grey and tRNS transparency are expanded, 16 bits scaled. Only plain data
// lives in this frame, as libpng's errors leave it by longjmp; Bytes, Rows and Source are the
// caller's. A file larger than MaxWidth x MaxHeight fails with its size in Width and Height.
bool DecodePng(TPngSource& Source, uint32_t MaxWidth, uint32_t MaxHeight, uint32_t& Width, uint32_t& Height,
               bool& Alpha, std::vector<uint8_t>& Bytes, std::vector<png_bytep>& Rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &Source, PngFail, PngQuiet);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(Source.Message, sizeof Source.Message, "no memory for the PNG reader");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &Source, PngRead);
  // Every chunk but the image's own (IHDR, PLTE, tRNS, IDAT, IEND) is passed over unread: the
  // colour-space chunks would change the samples, and text and the rest mean nothing to a texture.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);
  Width = png_get_image_width(png, info);
  Height = png_get_image_height(png, info);
  if (Width > MaxWidth || Height > MaxHeight) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  Alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  png_set_scale_16(png);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(Width) * 4) png_error(png, "rows of an unexpected size");
  Bytes.resize(size_t(Width) * Height * 4);
  Rows.resize(Height);
  for (uint32_t y = 0; y < Height; ++y) Rows[y] = Bytes.data() + size_t(y) * Width * 4;
  png_read_image(png, Rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool ReadPng(const uint8_t* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TDecodedImage& Image,
             std::string& Error) {
  if (!WalkPngChunks(Data, Size, Error)) return false;
  TPngSource source{Data, Size, 0, ""};
  uint32_t w = 0, h = 0;
  bool alpha = false;
  std::vector<uint8_t> bytes;
  std::vector<png_bytep> rows;
  if (!DecodePng(source, MaxWidth, MaxHeight, w, h, alpha, bytes, rows)) {
    if (FitsDevice(w, h, MaxWidth, MaxHeight, Error)) Error = source.Message;
    return false;
  }
  SetSingleLevel(w, h, alpha, std::move(bytes), Image);
  return true;
}

bool IsPngFile(const uint8_t* Data, size_t Size) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return Size >= 8 && std::memcmp(Data, kSignature, 8) == 0;
}

bool IsJpegFile(const uint8_t* Data, size_t Size) { return Size >= 3 && Data[0] == 0xFF && Data[1] == 0xD8; }

}  // namespace

bool DecodeImageFile(const void* Data, size_t Size, uint32_t MaxWidth, uint32_t MaxHeight, TDecodedImage& Image,
                     std::string* Error, std::string* Warning) {
  if (Error) Error->clear();
  if (Warning) Warning->clear();
  if (!Data || Size == 0) {
    if (Error) *Error = "the file is empty";
    return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(Data);
  std::string refused, warned;
  bool read;
  if (IsDdsFile(bytes, Size)) read = ReadDdsFile(bytes, Size, MaxWidth, MaxHeight, Image, refused);
  else if (IsPngFile(bytes, Size)) read = ReadPng(bytes, Size, MaxWidth, MaxHeight, Image, refused);
  else if (IsJpegFile(bytes, Size)) read = ReadJpeg(bytes, Size, MaxWidth, MaxHeight, Image, refused, warned);
  else if (IsBmpFile(bytes, Size)) read = ReadBmpFile(bytes, Size, MaxWidth, MaxHeight, Image, refused);
  // TGA files carry no signature: what is none of the others is no image file at all.
  else if (IsTgaFile(bytes, Size)) read = ReadTgaFile(bytes, Size, MaxWidth, MaxHeight, Image, refused);
  else {
    refused = "not a JPEG, PNG, BMP, TGA or DDS file";
    read = false;
  }
  if (Error) *Error = refused;
  if (Warning) *Warning = warned;
  return read;
}

}  // namespace zelvo::image
