// The video file on FFmpeg: libavformat reads it, libavcodec decodes its video stream and
// libswscale converts a frame to BGRA. What goes through here is bounded in time: opening (each of
// its steps), every read of a frame and every seek.
#include "platform/video/ffmpeg/FfVideoFile.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/video/Video.h"

namespace zelvo::video {
namespace {

// Only local files, and only the containers of the two video file kinds: a file whose content is a
// playlist or a concatenation list would otherwise make the demuxer open other files or URLs.
constexpr const char* kProtocols = "file";
constexpr const char* kFormats = "avi,mpeg,mpegts,mpegvideo";
constexpr int kMaxSide = 8192;
// The bounds are on the processor time of the reading thread, which is what scanning a stretch
// of zeros costs (a busy machine that lets the thread wait does not end a video early), and, far
// longer, on the time that passes, for a medium that is slow to answer.
// Each step of opening (the header, the stream information, the first frame) may read this long:
// a file is opened while a map loads, not while frames are drawn. What the stream information
// reads is kept for the frames, so that also bounds what a file that runs into zeros holds back.
constexpr TReadBound kOpenBound{0.25, 1.0};
// Reading one frame (not its decoding) and one seek may take this long while the video plays;
// a stream that brings no frame within it is at its end.
constexpr TReadBound kReadBound{0.01, 0.05};

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double ThreadSeconds() {
  timespec Now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
  return double(Now.tv_sec) + double(Now.tv_nsec) * 1e-9;
}

std::string AvError(int Code) {
  char Text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(Code, Text, sizeof Text);
  return Text;
}

// The deprecated full-range formats of JPEG frames as the plain ones and their range: the
// scaler otherwise warns about them, and makes itself anew for every frame.
AVPixelFormat PlainFormat(AVPixelFormat Format, bool& FullRange) {
  switch (Format) {
    case AV_PIX_FMT_YUVJ420P: FullRange = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: FullRange = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: FullRange = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: FullRange = true; return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: FullRange = true; return AV_PIX_FMT_YUV411P;
    default: return Format;
  }
}

}  // namespace

TFfVideoFile::TFfVideoFile(const std::string& FileName, ffmpeg::TLogRoute& Route)
    : FFileName(FileName), FRoute(Route) {
  if (!FPacket || !FFirst) throw Error("Out of memory");
  ffmpeg::TLogScope Scope(FRoute);
  Open();
  FWidth = FCodec->width;
  FHeight = FCodec->height;
  if (FWidth <= 0 || FHeight <= 0 || FWidth > kMaxSide || FHeight > kMaxSide)
    throw Error("Video of unusable size in " + FileName);
}

void TFfVideoFile::Arm(const TReadBound& Bound) {
  FThreadDeadline = ThreadSeconds() + Bound.Processor;
  FDeadline = SteadySeconds() + Bound.Passing;
}

int TFfVideoFile::Interrupted(void* Self) {
  const auto* File = static_cast<TFfVideoFile*>(Self);
  return ThreadSeconds() > File->FThreadDeadline || SteadySeconds() > File->FDeadline ? 1 : 0;
}

void TFfVideoFile::Open() {
  AVFormatContext* Format = avformat_alloc_context();
  if (!Format) throw Error("Out of memory");
  Format->interrupt_callback = {&TFfVideoFile::Interrupted, this};
  AVDictionary* Options = nullptr;
  av_dict_set(&Options, "protocol_whitelist", kProtocols, 0);
  av_dict_set(&Options, "format_whitelist", kFormats, 0);
  Arm(kOpenBound);
  // The "file:" prefix keeps a colon in the name from being read as another protocol.
  const int Opened = avformat_open_input(&Format, ("file:" + FFileName).c_str(), nullptr, &Options);
  av_dict_free(&Options);
  if (Opened < 0) throw Error("Cannot open " + FFileName + ": " + AvError(Opened));
  FFormat.reset(Format);
  // Cut short by its bound, the search for stream information keeps what it found.
  Arm(kOpenBound);
  if (avformat_find_stream_info(Format, nullptr) < 0) throw Error("No stream information in " + FFileName);
  // What the search read stays buffered for the frames: in an MPEG stream that runs into zeros,
  // one packet of all the zeros it read, whose decoding would hold a frame of the game. Read
  // again from the first byte, the frames are read within the bound of a frame.
  if (!IsAvi()) {
    Arm(kReadBound);
    av_seek_frame(Format, -1, 0, AVSEEK_FLAG_BYTE);
  }
  const AVCodec* Decoder = nullptr;
  FStreamIndex = av_find_best_stream(Format, AVMEDIA_TYPE_VIDEO, -1, -1, &Decoder, 0);
  if (FStreamIndex < 0 || !Decoder) throw Error("No video stream in " + FFileName);
  AVStream* Stream = Format->streams[FStreamIndex];
  FCodec.reset(avcodec_alloc_context3(Decoder));
  if (!FCodec || avcodec_parameters_to_context(FCodec.get(), Stream->codecpar) < 0)
    throw Error("Cannot decode the video of " + FFileName);
  // Decoding on the caller's thread keeps FFmpeg's messages on the thread of their log scope.
  FCodec->thread_count = 1;
  if (avcodec_open2(FCodec.get(), Decoder, nullptr) < 0) throw Error("Cannot decode the video of " + FFileName);
  const AVRational Rate = av_guess_frame_rate(Format, Stream, nullptr);
  if (Rate.num > 0 && Rate.den > 0) FFrameDuration = av_q2d(av_inv_q(Rate));
  // An elementary stream has no time stamps of its own; the parser's guesses put frames around
  // B-frames a frame off, so its frames are counted instead.
  FCountFrames = std::strcmp(Format->iformat->name, "mpegvideo") == 0;
  FDraining = false;
  FLastTime = -1;
  // A file with its lists and no frame, or none that decodes, is no video.
  av_frame_unref(FFirst.get());
  if (!Read(*FFirst, kOpenBound)) throw Error("No frame that decodes in " + FFileName);
  FHaveFirst = true;
  FOrigin = StampOf(*FFirst);
  FFirstPosition = FFirst->pkt_pos;
}

bool TFfVideoFile::Read(AVFrame& Frame, const TReadBound& Bound) {
  if (!FFormat || !FCodec) return false;
  TReadBound Left = Bound;
  for (;;) {
    const int Received = avcodec_receive_frame(FCodec.get(), &Frame);
    if (Received == 0) return true;
    if (Received != AVERROR(EAGAIN) || FDraining) return false;
    int Got = AVERROR_EOF;
    // Only the reading counts against the bound: decoding a packet costs what its size costs.
    if (Left.Processor > 0 && Left.Passing > 0) {
      const double Started = ThreadSeconds(), StartedAt = SteadySeconds();
      Arm(Left);
      Got = av_read_frame(FFormat.get(), FPacket.get());
      Left.Processor -= ThreadSeconds() - Started;
      Left.Passing -= SteadySeconds() - StartedAt;
    }
    if (Got < 0) {
      FDraining = true;
      avcodec_send_packet(FCodec.get(), nullptr);
      continue;
    }
    if (FPacket->stream_index == FStreamIndex) avcodec_send_packet(FCodec.get(), FPacket.get());
    av_packet_unref(FPacket.get());
  }
}

bool TFfVideoFile::Next(AVFrame& Frame) {
  if (FHaveFirst) {
    av_frame_unref(&Frame);
    av_frame_move_ref(&Frame, FFirst.get());
    FHaveFirst = false;
    return true;
  }
  ffmpeg::TLogScope Scope(FRoute);
  return Read(Frame, kReadBound);
}

bool TFfVideoFile::IsAvi() const { return std::strcmp(FFormat->iformat->name, "avi") == 0; }

int64_t TFfVideoFile::StampOf(const AVFrame& Frame) const { return Frame.best_effort_timestamp; }

double TFfVideoFile::SecondsOf(const AVFrame& Frame) {
  const int64_t Stamp = StampOf(Frame);
  double Seconds = FLastTime < 0 ? 0 : FLastTime + FFrameDuration;
  if (Stamp != AV_NOPTS_VALUE && FFormat && !FCountFrames) {
    if (FOrigin == AV_NOPTS_VALUE) FOrigin = Stamp;
    Seconds = double(Stamp - FOrigin) * av_q2d(FFormat->streams[FStreamIndex]->time_base);
  }
  FLastTime = Seconds;
  return Seconds;
}

bool TFfVideoFile::SeekToStart() {
  Arm(kReadBound);
  // The MPEG demuxers find their way from any byte, and a time seek in a program stream can land
  // inside the first picture, so that the decoder starts at the next key frame; the AVI demuxer
  // keeps its place by its index, where the first frame's time stands.
  if (!IsAvi()) return av_seek_frame(FFormat.get(), -1, 0, AVSEEK_FLAG_BYTE) >= 0;
  const int64_t Start = FOrigin != AV_NOPTS_VALUE ? FOrigin : 0;
  return av_seek_frame(FFormat.get(), FStreamIndex, Start, AVSEEK_FLAG_BACKWARD) >= 0;
}

bool TFfVideoFile::Rewind() {
  ffmpeg::TLogScope Scope(FRoute);
  av_frame_unref(FFirst.get());
  FHaveFirst = false;
  if (FFormat && FCodec && SeekToStart()) {
    avcodec_flush_buffers(FCodec.get());
    FDraining = false;
    FLastTime = -1;
    // The first frame is known by where its packet lies; a stream read from a byte can have its
    // time stamps guessed otherwise than the first time.
    if (Read(*FFirst, kReadBound)) {
      const int64_t Position = FFirst->pkt_pos, Stamp = StampOf(*FFirst);
      FHaveFirst = Position >= 0 && FFirstPosition >= 0
                       ? Position == FFirstPosition
                       : Stamp == AV_NOPTS_VALUE || FOrigin == AV_NOPTS_VALUE || Stamp <= FOrigin;
      if (FHaveFirst) {
        FOrigin = Stamp;
        return true;
      }
    }
  }
  // The seek found no way to the first frame (or none at all): the file is read again from its
  // start. One that has gone plays no more frames.
  FCodec.reset();
  FFormat.reset();
  try {
    Open();
    return true;
  } catch (const Error&) {
    FCodec.reset();
    FFormat.reset();
    return false;
  }
}

bool TFfVideoFile::SeekNear(double Seconds) {
  if (!FFormat || !FCodec) return false;
  ffmpeg::TLogScope Scope(FRoute);
  const double Base = av_q2d(FFormat->streams[FStreamIndex]->time_base);
  if (Base <= 0) return false;
  const int64_t Target = (FOrigin == AV_NOPTS_VALUE ? 0 : FOrigin) + int64_t(std::llround(Seconds / Base));
  Arm(kReadBound);
  if (av_seek_frame(FFormat.get(), FStreamIndex, Target, AVSEEK_FLAG_BACKWARD) < 0) return false;
  avcodec_flush_buffers(FCodec.get());
  av_frame_unref(FFirst.get());
  FHaveFirst = FDraining = false;
  FLastTime = Seconds - FFrameDuration;
  return true;
}

bool TFfVideoFile::Convert(const AVFrame& Frame, std::vector<uint32_t>& Image) {
  ffmpeg::TLogScope Scope(FRoute);
  bool FullRange = Frame.color_range == AVCOL_RANGE_JPEG;
  const AVPixelFormat Format = PlainFormat(AVPixelFormat(Frame.format), FullRange);
  const int Matrix = Frame.colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
  if (!FScale || FScaleFormat != Format || FScaleWidth != Frame.width || FScaleHeight != Frame.height ||
      FScaleRange != int(FullRange) || FScaleMatrix != Matrix) {
    FScale.reset(sws_getContext(Frame.width, Frame.height, Format, FWidth, FHeight, AV_PIX_FMT_BGRA,
                                SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!FScale) return false;
    FScaleFormat = Format;
    FScaleWidth = Frame.width;
    FScaleHeight = Frame.height;
    FScaleRange = int(FullRange);
    FScaleMatrix = Matrix;
    // The frame's own range and matrix into full-range RGB (it means nothing to RGB frames).
    sws_setColorspaceDetails(FScale.get(), sws_getCoefficients(Matrix), FullRange, sws_getCoefficients(SWS_CS_DEFAULT),
                             1, 0, 1 << 16, 1 << 16);
  }
  Image.resize(size_t(FWidth) * size_t(FHeight));
  uint8_t* Planes[4] = {reinterpret_cast<uint8_t*>(Image.data()), nullptr, nullptr, nullptr};
  const int Pitches[4] = {FWidth * 4, 0, 0, 0};
  return sws_scale(FScale.get(), Frame.data, Frame.linesize, 0, Frame.height, Planes, Pitches) > 0;
}

}  // namespace zelvo::video
