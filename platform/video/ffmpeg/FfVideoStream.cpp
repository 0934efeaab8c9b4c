// The video stream on FFmpeg: libavformat reads the file, libavcodec decodes, libswscale converts
// each shown frame to BGRA.
#include <chrono>

#include "platform/video/Video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace zelvo::video {
namespace {

// Only local files, and only the containers of the two video file kinds: a file whose content is a
// playlist or a concatenation list would otherwise make the demuxer open other files or URLs.
constexpr const char* kProtocols = "file";
constexpr const char* kFormats = "avi,mpeg,mpegts,mpegvideo";
constexpr int kMaxSide = 8192;

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string AvError(int Code) {
  char Text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(Code, Text, sizeof Text);
  return Text;
}

struct TFormatFree {
  void operator()(AVFormatContext* F) const { avformat_close_input(&F); }
};
struct TCodecFree {
  void operator()(AVCodecContext* C) const { avcodec_free_context(&C); }
};
struct TFrameFree {
  void operator()(AVFrame* F) const { av_frame_free(&F); }
};
struct TPacketFree {
  void operator()(AVPacket* P) const { av_packet_free(&P); }
};
struct TScaleFree {
  void operator()(SwsContext* S) const { sws_freeContext(S); }
};

class TFfVideoStream : public TVideoStream {
public:
  explicit TFfVideoStream(const std::string& FileName);

  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetRunning(bool Running) override;
  bool Running() const override { return FRunning; }
  double PlayTime() const override;
  TUpdateResult Update() override;
  void SeekToStart() override;
  const std::vector<uint32_t>& Image() const override { return FImage; }
  void SetClock(std::function<double()> Clock) override;

private:
  void OpenFile();
  bool DecodeNext();
  // FNext holds the next frame not shown yet; false at the end of the video.
  bool Fetch();
  // Seeks the file and the decoder back to the start; false when the file cannot seek.
  bool Rewind();
  double SecondsOf(const AVFrame& Frame);
  bool Show(const AVFrame& Frame);

  std::string FFileName;
  std::unique_ptr<AVFormatContext, TFormatFree> FFormat;
  std::unique_ptr<AVCodecContext, TCodecFree> FCodec;
  std::unique_ptr<AVFrame, TFrameFree> FNext{av_frame_alloc()};
  std::unique_ptr<AVFrame, TFrameFree> FDue{av_frame_alloc()};
  std::unique_ptr<AVPacket, TPacketFree> FPacket{av_packet_alloc()};
  std::unique_ptr<SwsContext, TScaleFree> FScale;
  int FStreamIndex = -1;
  int FWidth = 0, FHeight = 0;
  double FFrameDuration = 0.04;
  std::vector<uint32_t> FImage;

  bool FHaveNext = false;  // FNext holds a decoded frame not shown yet
  double FNextTime = 0;
  bool FDraining = false;  // the file is read to its end; the decoder gives what it still holds
  bool FDecodedAll = false;
  double FEndTime = 0;     // end of the last frame shown
  double FLastTime = -1;   // time of the last frame decoded, for frames without a time stamp
  int64_t FOrigin = AV_NOPTS_VALUE;  // time stamp of the first frame

  std::function<double()> FClock = SteadySeconds;
  bool FRunning = false;
  double FBase = 0;       // play time when the clock last started or was set
  double FStartedAt = 0;  // clock reading then
};

TFfVideoStream::TFfVideoStream(const std::string& FileName) : FFileName(FileName) {
  if (!FNext || !FDue || !FPacket) throw Error("Out of memory");
  OpenFile();
  FWidth = FCodec->width;
  FHeight = FCodec->height;
  if (FWidth <= 0 || FHeight <= 0 || FWidth > kMaxSide || FHeight > kMaxSide)
    throw Error("Video of unusable size in " + FileName);
  FImage.assign(size_t(FWidth) * size_t(FHeight), 0xFF000000u);
}

void TFfVideoStream::OpenFile() {
  AVDictionary* Options = nullptr;
  av_dict_set(&Options, "protocol_whitelist", kProtocols, 0);
  av_dict_set(&Options, "format_whitelist", kFormats, 0);
  AVFormatContext* Format = nullptr;
  // The "file:" prefix keeps a colon in the name from being read as another protocol.
  const int Opened = avformat_open_input(&Format, ("file:" + FFileName).c_str(), nullptr, &Options);
  av_dict_free(&Options);
  if (Opened < 0) throw Error("Cannot open " + FFileName + ": " + AvError(Opened));
  FFormat.reset(Format);
  if (avformat_find_stream_info(Format, nullptr) < 0) throw Error("No stream information in " + FFileName);
  const AVCodec* Decoder = nullptr;
  FStreamIndex = av_find_best_stream(Format, AVMEDIA_TYPE_VIDEO, -1, -1, &Decoder, 0);
  if (FStreamIndex < 0 || !Decoder) throw Error("No video stream in " + FFileName);
  AVStream* Stream = Format->streams[FStreamIndex];
  FCodec.reset(avcodec_alloc_context3(Decoder));
  if (!FCodec || avcodec_parameters_to_context(FCodec.get(), Stream->codecpar) < 0 ||
      avcodec_open2(FCodec.get(), Decoder, nullptr) < 0)
    throw Error("Cannot decode the video of " + FFileName);
  const AVRational Rate = av_guess_frame_rate(Format, Stream, nullptr);
  if (Rate.num > 0 && Rate.den > 0) FFrameDuration = av_q2d(av_inv_q(Rate));
}

void TFfVideoStream::SetClock(std::function<double()> Clock) {
  FBase = PlayTime();
  FClock = Clock ? std::move(Clock) : std::function<double()>(SteadySeconds);
  FStartedAt = FClock();
}

void TFfVideoStream::SetRunning(bool Running) {
  if (Running == FRunning) return;
  FBase = PlayTime();
  FStartedAt = FClock();
  FRunning = Running;
}

double TFfVideoStream::PlayTime() const { return FRunning ? FBase + (FClock() - FStartedAt) : FBase; }

// The next frame of the video stream into FNext; false at its end. Packets the decoder refuses
// (damaged data) are skipped.
bool TFfVideoStream::DecodeNext() {
  for (;;) {
    const int Received = avcodec_receive_frame(FCodec.get(), FNext.get());
    if (Received == 0) return true;
    if (Received != AVERROR(EAGAIN) || FDraining) return false;
    if (av_read_frame(FFormat.get(), FPacket.get()) < 0) {
      FDraining = true;
      avcodec_send_packet(FCodec.get(), nullptr);
      continue;
    }
    if (FPacket->stream_index == FStreamIndex) avcodec_send_packet(FCodec.get(), FPacket.get());
    av_packet_unref(FPacket.get());
  }
}

double TFfVideoStream::SecondsOf(const AVFrame& Frame) {
  const int64_t Stamp = Frame.best_effort_timestamp;
  if (Stamp == AV_NOPTS_VALUE) return FLastTime < 0 ? 0 : FLastTime + FFrameDuration;
  if (FOrigin == AV_NOPTS_VALUE) FOrigin = Stamp;
  return double(Stamp - FOrigin) * av_q2d(FFormat->streams[FStreamIndex]->time_base);
}

bool TFfVideoStream::Show(const AVFrame& Frame) {
  FScale.reset(sws_getCachedContext(FScale.release(), Frame.width, Frame.height, AVPixelFormat(Frame.format),
                                    FWidth, FHeight, AV_PIX_FMT_BGRA, SWS_BICUBIC | SWS_ACCURATE_RND,
                                    nullptr, nullptr, nullptr));
  if (!FScale) return false;
  uint8_t* Planes[4] = {reinterpret_cast<uint8_t*>(FImage.data()), nullptr, nullptr, nullptr};
  const int Pitches[4] = {FWidth * 4, 0, 0, 0};
  return sws_scale(FScale.get(), Frame.data, Frame.linesize, 0, Frame.height, Planes, Pitches) > 0;
}

bool TFfVideoStream::Fetch() {
  if (FHaveNext) return true;
  if (FDecodedAll) return false;
  if (!DecodeNext()) {
    FDecodedAll = true;
    return false;
  }
  FHaveNext = true;
  FNextTime = SecondsOf(*FNext);
  FLastTime = FNextTime;
  return true;
}

TUpdateResult TFfVideoStream::Update() {
  if (!FRunning) return TUpdateResult::NotRunning;
  const double Now = PlayTime();
  bool Due = false;
  // Only the latest frame due is converted; the ones it hides are merely decoded.
  while (Fetch() && FNextTime <= Now) {
    av_frame_unref(FDue.get());
    av_frame_move_ref(FDue.get(), FNext.get());
    FHaveNext = false;
    FEndTime = FNextTime + FFrameDuration;
    Due = true;
  }
  if (Due) {
    const bool Shown = Show(*FDue);
    av_frame_unref(FDue.get());
    if (Shown) return TUpdateResult::NewFrame;
  }
  if (FDecodedAll && Now >= FEndTime) return TUpdateResult::EndOfStream;
  return TUpdateResult::NoNewFrame;
}

bool TFfVideoStream::Rewind() {
  if (!FFormat || !FCodec) return false;
  AVStream* Stream = FFormat->streams[FStreamIndex];
  const int64_t Start = Stream->start_time == AV_NOPTS_VALUE ? 0 : Stream->start_time;
  if (av_seek_frame(FFormat.get(), FStreamIndex, Start, AVSEEK_FLAG_BACKWARD) < 0 &&
      avformat_seek_file(FFormat.get(), -1, INT64_MIN, 0, 0, 0) < 0)
    return false;
  avcodec_flush_buffers(FCodec.get());
  return true;
}

void TFfVideoStream::SeekToStart() {
  av_frame_unref(FNext.get());
  FHaveNext = FDraining = FDecodedAll = false;
  FLastTime = -1;
  FEndTime = 0;
  FBase = 0;
  FStartedAt = FClock();
  if (Rewind()) return;
  // A file that cannot seek is read again from its start; one that has gone plays no more frames.
  FCodec.reset();
  FFormat.reset();
  try {
    OpenFile();
  } catch (const Error&) {
    FCodec.reset();
    FFormat.reset();
    FDecodedAll = true;
  }
}

}  // namespace

std::unique_ptr<TVideoStream> OpenVideoFile(const std::string& FileName) {
  return std::make_unique<TFfVideoStream>(FileName);
}

}  // namespace zelvo::video
