/*
 * Writes small test clips with FFmpeg and makes the images that go into them. WriteVideo picks the
 * container and encoder from TVideoKind, sets the encoder from TCoding, and then works through the
 * frames in order. For each frame, Fill turns the 0x00RRGGBB image into planar 4:2:0 samples, the
 * frame is sent to the encoder, and Drain passes every ready packet to the muxer. At the end, a
 * null frame flushes the encoder and the trailer is written. TWriter owns the FFmpeg objects, so
 * any early return frees them. NumberedFrame draws an eight-cell code and FrameNumber reads it
 * back.
 */
#include "tests/platform/video/VideoTestKit.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace zelvo::video::test {
namespace {

// Limited-range BT.601, the matrix players assume for video of this size; written out here so
// that the reading side's conversion is checked against an independent one.
uint8_t Clamp(double V) { return uint8_t(std::clamp(V + 0.5, 0.0, 255.0)); }
// White 0xFFFFFF gives 16 + (65.481 + 128.553 + 24.966) = 235, and black gives 16, the limits of
// the limited range.
uint8_t Luma(uint32_t C) {
  const double R = (C >> 16) & 255, G = (C >> 8) & 255, B = C & 255;
  return Clamp(16 + (65.481 * R + 128.553 * G + 24.966 * B) / 255);
}
uint8_t ChromaB(uint32_t C) {
  const double R = (C >> 16) & 255, G = (C >> 8) & 255, B = C & 255;
  // The three coefficients sum to zero, so any grey (R = G = B) maps to 128, and ChromaR does the
  // same.
  return Clamp(128 + (-37.797 * R - 74.203 * G + 112.0 * B) / 255);
}
uint8_t ChromaR(uint32_t C) {
  const double R = (C >> 16) & 255, G = (C >> 8) & 255, B = C & 255;
  return Clamp(128 + (112.0 * R - 93.786 * G - 18.214 * B) / 255);
}

// W is the row length of Image. Planes are indexed by linesize, which can exceed the width because
// of padding. Each chroma sample takes the top-left pixel of its 2x2 block rather than an average.
void Fill(AVFrame& Frame, const std::vector<uint32_t>& Image, int W) {
  for (int Y = 0; Y < Frame.height; ++Y)
    for (int X = 0; X < Frame.width; ++X) Frame.data[0][Y * Frame.linesize[0] + X] = Luma(Image[size_t(Y * W + X)]);
  for (int Y = 0; Y < Frame.height / 2; ++Y)
    for (int X = 0; X < Frame.width / 2; ++X) {
      const uint32_t C = Image[size_t(2 * Y * W + 2 * X)];
      Frame.data[1][Y * Frame.linesize[1] + X] = ChromaB(C);
      Frame.data[2][Y * Frame.linesize[2] + X] = ChromaR(C);
    }
}

// Returns true once the encoder wants more input (EAGAIN) or has nothing left (EOF). Timestamps
// are moved from the codec's 1/25 time base to the stream's, which the muxer may change when it
// writes the header.
bool Drain(AVCodecContext* Codec, AVFormatContext* Format, AVStream* Stream, AVPacket* Packet) {
  for (;;) {
    const int R = avcodec_receive_packet(Codec, Packet);
    if (R == AVERROR(EAGAIN) || R == AVERROR_EOF) return true;
    if (R < 0) return false;
    av_packet_rescale_ts(Packet, Codec->time_base, Stream->time_base);
    Packet->stream_index = Stream->index;
    if (av_interleaved_write_frame(Format, Packet) < 0) return false;
  }
}

// The destructor closes the file only when it was opened, because freeing the format context does
// not close it.
struct TWriter {
  AVFormatContext* Format = nullptr;
  AVCodecContext* Codec = nullptr;
  AVFrame* Frame = av_frame_alloc();
  AVPacket* Packet = av_packet_alloc();
  ~TWriter() {
    av_packet_free(&Packet);
    av_frame_free(&Frame);
    avcodec_free_context(&Codec);
    if (Format && Format->pb) avio_closep(&Format->pb);
    avformat_free_context(Format);
  }
};

}  // namespace

std::vector<uint32_t> Solid(int Width, int Height, uint32_t Colour) {
  return std::vector<uint32_t>(size_t(Width) * size_t(Height), Colour);
}

std::vector<std::vector<uint32_t>> SolidFrames(int Width, int Height, const std::vector<uint32_t>& Colours,
                                               int Repeat) {
  std::vector<std::vector<uint32_t>> Frames;
  for (uint32_t C : Colours)
    for (int I = 0; I < Repeat; ++I) Frames.push_back(Solid(Width, Height, C));
  return Frames;
}

std::vector<uint32_t> NumberedFrame(int Width, int Height, int Number) {
  std::vector<uint32_t> Image(size_t(Width) * size_t(Height));
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) {
      // The column is X*4/Width and the lower half adds 4. With Width 64, X=20 in the lower half
      // is cell 5. Cell 5 shows bit 2 of Number (7-5), so Number 5 lights cells 0, 5 and 7.
      const int Bit = X * 4 / Width + 4 * (Y * 2 / Height);
      Image[size_t(Y * Width + X)] = Bit == 0 || (Number >> (7 - Bit) & 1) ? 0xFFFFFF : 0;
    }
  return Image;
}

std::vector<std::vector<uint32_t>> NumberedFrames(int Width, int Height, int Count) {
  std::vector<std::vector<uint32_t>> Frames;
  for (int N = 0; N < Count; ++N) Frames.push_back(NumberedFrame(Width, Height, N));
  return Frames;
}

int FrameNumber(const std::vector<uint32_t>& Image, int Width, int Height) {
  if (Image.size() != size_t(Width) * size_t(Height)) return -1;
  int N = 0;
  for (int Bit = 0; Bit < 8; ++Bit) {
    // Samples the centre of each cell. With Width 64 and Height 48, cell 5 is read at X = 16+8 =
    // 24, Y = 24+12 = 36.
    const int X = (Bit % 4) * Width / 4 + Width / 8, Y = (Bit / 4) * Height / 2 + Height / 4;
    const uint32_t C = Image[size_t(Y * Width + X)];
    const int Grey = (int((C >> 16) & 255) + int((C >> 8) & 255) + int(C & 255)) / 3;
    // A grey between 65 and 191 is taken as no code. Coding drift near black or white stays on the
    // right side of these limits.
    if (Grey > 64 && Grey < 192) return -1;
    const bool Light = Grey >= 192;
    // Cell 0 must be light, which rejects a black image.
    if (Bit == 0 && !Light) return -1;
    // Shifts in the seven bits from the highest, mirroring NumberedFrame.
    if (Bit > 0) N = N << 1 | int(Light);
  }
  return N;
}

bool WriteVideo(const std::string& FileName, TVideoKind Kind, int Width, int Height,
                const std::vector<std::vector<uint32_t>>& Frames, const TCoding& Coding) {
  return WriteVideo(FileName, Kind, Width, Height, int(Frames.size()), [&Frames](int N) { return Frames[size_t(N)]; },
                    Coding);
}

bool WriteVideo(const std::string& FileName, TVideoKind Kind, int Width, int Height, int Count,
                const std::function<std::vector<uint32_t>(int Frame)>& FrameAt, const TCoding& Coding) {
  const bool Avi = Kind == TVideoKind::AviMpeg4 || Kind == TVideoKind::AviMjpeg;
  const bool Jpeg = Kind == TVideoKind::AviMjpeg;
  // The MpegElementary kind falls through to a bare MPEG-1 video stream with no container.
  const char* Container = Avi ? "avi" : Kind == TVideoKind::MpegProgram ? "mpeg" : "mpeg1video";
  TWriter W;
  if (!W.Frame || !W.Packet) return false;
  if (avformat_alloc_output_context2(&W.Format, nullptr, Container, FileName.c_str()) < 0) return false;
  const AVCodec* Encoder = avcodec_find_encoder(Kind == TVideoKind::AviMpeg4 ? AV_CODEC_ID_MPEG4
                                                : Jpeg                      ? AV_CODEC_ID_MJPEG
                                                                            : AV_CODEC_ID_MPEG1VIDEO);
  if (!Encoder) return false;
  AVStream* Stream = avformat_new_stream(W.Format, nullptr);
  W.Codec = avcodec_alloc_context3(Encoder);
  if (!Stream || !W.Codec) return false;
  W.Codec->width = Width;
  W.Codec->height = Height;
  W.Codec->time_base = AVRational{1, 25};
  W.Codec->framerate = AVRational{25, 1};
  // The JPEG coder takes full-range samples only; the limited-range ones written come back a little
  // grey, which the bar code of NumberedFrames allows.
  const AVPixelFormat Pixels = Jpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  W.Codec->pix_fmt = Pixels;
  W.Codec->gop_size = Coding.GopSize;
  // MJPEG codes every frame alone, so B-frames are forced to zero.
  W.Codec->max_b_frames = Jpeg ? 0 : Coding.BFrames;
  // Near-lossless, so that solid colours come back within a few units.
  W.Codec->flags |= AV_CODEC_FLAG_QSCALE;
  // With AV_CODEC_FLAG_QSCALE set, global_quality is a fixed quantiser in lambda units;
  // FF_QP2LAMBDA converts Scale into those units.
  W.Codec->global_quality = FF_QP2LAMBDA * Coding.Scale;
  if (W.Format->oformat->flags & AVFMT_GLOBALHEADER) W.Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(W.Codec, Encoder, nullptr) < 0) return false;
  if (avcodec_parameters_from_context(Stream->codecpar, W.Codec) < 0) return false;
  // Set before the header is written; the muxer may adjust it, which is why Drain rescales.
  Stream->time_base = W.Codec->time_base;
  if (avio_open(&W.Format->pb, FileName.c_str(), AVIO_FLAG_WRITE) < 0) return false;
  if (avformat_write_header(W.Format, nullptr) < 0) return false;
  W.Frame->format = Pixels;
  W.Frame->width = Width;
  W.Frame->height = Height;
  if (av_frame_get_buffer(W.Frame, 0) < 0) return false;
  for (int I = 0; I < Count; ++I) {
    // With B-frames, the encoder may still hold a reference to the last buffer. Making the frame
    // writable gives Fill a buffer no queued frame shares.
    if (av_frame_make_writable(W.Frame) < 0) return false;
    Fill(*W.Frame, FrameAt(I), Width);
    // One pts step is one frame at the 1/25 time base.
    W.Frame->pts = int64_t(I);
    if (avcodec_send_frame(W.Codec, W.Frame) < 0 || !Drain(W.Codec, W.Format, Stream, W.Packet)) return false;
  }
  // The null frame starts draining. Drain then runs until EOF and emits the delayed frames.
  if (avcodec_send_frame(W.Codec, nullptr) < 0 || !Drain(W.Codec, W.Format, Stream, W.Packet)) return false;
  return av_write_trailer(W.Format) == 0;
}

}  // namespace zelvo::video::test
