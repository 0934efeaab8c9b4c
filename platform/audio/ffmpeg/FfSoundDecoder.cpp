// The last reader: FFmpeg's demuxers and decoders, for what libsndfile refuses (WMA, AAC, wave files
// laid out unusually). Bounded as the video reader is: local files only, audio containers only, and
// a file that yields no sound over several megabytes of packets is at its end.
#include <cstring>

#include "platform/audio/Audio.h"
#include "platform/audio/decode/SoundDecoder.h"
#include "platform/ffmpeg/FfmpegLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace zelvo::audio {

namespace {

constexpr const char* kProtocols = "file";
constexpr const char* kFormats = "aac,aiff,asf,au,flac,mov,mp3,ogg,w64,wav";
constexpr int64_t kMaxBytesWithoutSound = 8 << 20;

std::string AvError(int Code) {
  char Text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(Code, Text, sizeof Text);
  return Text;
}

Speaker SpeakerOf(AVChannel Channel) {
  return Channel >= AV_CHAN_FRONT_LEFT && Channel <= AV_CHAN_TOP_BACK_RIGHT ? static_cast<Speaker>(Channel)
                                                                          : Speaker::Other;
}

float SampleAt(const AVFrame& Frame, int Channel, int Index) {
  const auto Format = static_cast<AVSampleFormat>(Frame.format);
  const bool Planar = av_sample_fmt_is_planar(Format);
  const int Channels = Frame.ch_layout.nb_channels;
  const uint8_t* Plane = Frame.extended_data[Planar ? Channel : 0];
  const int At = Planar ? Index : Index * Channels + Channel;
  switch (av_get_packed_sample_fmt(Format)) {
    case AV_SAMPLE_FMT_U8: return (Plane[At] - 128) / 128.0f;
    case AV_SAMPLE_FMT_S16: return reinterpret_cast<const int16_t*>(Plane)[At] / 32768.0f;
    case AV_SAMPLE_FMT_S32: return static_cast<float>(reinterpret_cast<const int32_t*>(Plane)[At] / 2147483648.0);
    case AV_SAMPLE_FMT_S64:
      return static_cast<float>(static_cast<double>(reinterpret_cast<const int64_t*>(Plane)[At]) / 9.2233720368547758e18);
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(Plane)[At];
    case AV_SAMPLE_FMT_DBL: return static_cast<float>(reinterpret_cast<const double*>(Plane)[At]);
    default: return 0.0f;
  }
}

class FfSoundDecoder final : public SoundDecoder {
public:
  explicit FfSoundDecoder(const std::string& FileName) : SoundDecoder(FileName) {
    ffmpeg::TLogScope Scope(FRoute);
    try {
      Open();
      // The first frame tells the shape of the sound: a decoder may give another rate or layout
      // than the container says (AAC with spectral band replication doubles the rate).
      if (!Decode()) Adopt(FCodec->ch_layout, FCodec->sample_rate);
      AVStream* Stream = FFormat->streams[FStream];
      int64_t Frames = 0;
      if (Stream->duration > 0)
        Frames = av_rescale_q(Stream->duration, Stream->time_base, AVRational{1, FRate});
      else if (FFormat->duration > 0)
        Frames = av_rescale(FFormat->duration, FRate, AV_TIME_BASE);
      Describe(FChannels, FRate, Frames, FLayout);
    } catch (...) {
      Close();
      throw;
    }
  }
  ~FfSoundDecoder() override {
    ffmpeg::TLogScope Scope(FRoute);
    Close();
  }

protected:
  int64_t ReadFloats(float* Out, int64_t Count) override {
    ffmpeg::TLogScope Scope(FRoute);
    int64_t Done = 0;
    while (Done < Count) {
      if (FTaken < FHeld.size()) {
        const size_t Now = std::min(FHeld.size() - FTaken, static_cast<size_t>((Count - Done) * FChannels));
        std::memcpy(Out + Done * FChannels, FHeld.data() + FTaken, Now * sizeof(float));
        FTaken += Now;
        Done += static_cast<int64_t>(Now) / FChannels;
        continue;
      }
      if (!Decode()) break;
    }
    return Done;
  }
  bool SeekFrames(int64_t Frame) override {
    if (Frame != 0 || !FFormat) return false;  // decoders land near a frame, not on it
    ffmpeg::TLogScope Scope(FRoute);
    if (av_seek_frame(FFormat, FStream, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
    Restart();
    return true;
  }
  void Reopen() override {
    ffmpeg::TLogScope Scope(FRoute);
    Close();
    Open();
  }

private:
  void Open() {
    AVDictionary* Options = nullptr;
    av_dict_set(&Options, "protocol_whitelist", kProtocols, 0);
    av_dict_set(&Options, "format_whitelist", kFormats, 0);
    FFormat = avformat_alloc_context();  // made first, so that what the probe says is ours
    if (!FFormat) throw Error("out of memory");
    FSoundAt = 0;
    FFormat->interrupt_callback = {&FfSoundDecoder::Stalled, this};
    const int Opened = avformat_open_input(&FFormat, ("file:" + FileName()).c_str(), nullptr, &Options);
    av_dict_free(&Options);
    if (Opened < 0) throw Error(AvError(Opened));
    if (avformat_find_stream_info(FFormat, nullptr) < 0) throw Error("no stream information");
    const AVCodec* Codec = nullptr;
    FStream = av_find_best_stream(FFormat, AVMEDIA_TYPE_AUDIO, -1, -1, &Codec, 0);
    if (FStream < 0 || !Codec) throw Error("no audio stream that can be decoded");
    FCodec = avcodec_alloc_context3(Codec);
    if (!FCodec || avcodec_parameters_to_context(FCodec, FFormat->streams[FStream]->codecpar) < 0 ||
        avcodec_open2(FCodec, Codec, nullptr) < 0)
      throw Error("cannot decode the audio stream");
    FFrame = av_frame_alloc();
    FPacket = av_packet_alloc();
    if (!FFrame || !FPacket) throw Error("out of memory");
    Restart();
  }
  void Restart() {
    avcodec_flush_buffers(FCodec);
    FHeld.clear();
    FTaken = 0;
    FDraining = FEnded = false;
    FSoundAt = FFormat->pb ? avio_tell(FFormat->pb) : 0;
  }
  void Close() {
    av_packet_free(&FPacket);
    av_frame_free(&FFrame);
    avcodec_free_context(&FCodec);
    avformat_close_input(&FFormat);
  }
  // The next decoded frame into FHeld; false at the end.
  bool Decode() {
    if (FEnded || !FCodec) return false;
    for (;;) {
      const int Received = avcodec_receive_frame(FCodec, FFrame);
      if (Received == 0) {
        if (!FChannels) Adopt(FFrame->ch_layout, FFrame->sample_rate);
        if (FFrame->ch_layout.nb_channels != FChannels || FFrame->sample_rate != FRate) {
          av_frame_unref(FFrame);
          continue;  // a stream that changes its shape midway keeps the first one
        }
        Hold();
        FSoundAt = FFormat->pb ? avio_tell(FFormat->pb) : 0;
        return true;
      }
      if (Received != AVERROR(EAGAIN) || FDraining || Stalled(this)) {
        FEnded = true;
        return false;
      }
      if (av_read_frame(FFormat, FPacket) < 0) {
        FDraining = true;
        avcodec_send_packet(FCodec, nullptr);
        continue;
      }
      if (FPacket->stream_index == FStream) avcodec_send_packet(FCodec, FPacket);
      av_packet_unref(FPacket);
    }
  }
  // Whether the file has been read for long without a sound: a demuxer may scan a whole file of
  // zeros in one call, so FFmpeg asks this while it reads.
  static int Stalled(void* Self) {
    const auto* D = static_cast<const FfSoundDecoder*>(Self);
    return D->FFormat && D->FFormat->pb && avio_tell(D->FFormat->pb) - D->FSoundAt > kMaxBytesWithoutSound;
  }
  void Adopt(const AVChannelLayout& Layout, int Rate) {
    FChannels = Layout.nb_channels;
    FRate = Rate;
    FLayout.clear();
    if (Layout.order != AV_CHANNEL_ORDER_UNSPEC)
      for (int C = 0; C < FChannels; ++C) FLayout.push_back(SpeakerOf(av_channel_layout_channel_from_index(&Layout, C)));
  }
  void Hold() {
    const int Samples = FFrame->nb_samples;
    FHeld.resize(static_cast<size_t>(Samples) * FChannels);
    FTaken = 0;
    for (int I = 0; I < Samples; ++I)
      for (int C = 0; C < FChannels; ++C) FHeld[static_cast<size_t>(I) * FChannels + C] = SampleAt(*FFrame, C, I);
    av_frame_unref(FFrame);
  }

  // What FFmpeg says while it reads this file becomes its notes; its chatter below warnings is dropped.
  ffmpeg::TLogRoute FRoute{[this](ffmpeg::TLogLevel Level, const std::string& Line) {
    if (Level != ffmpeg::TLogLevel::Info) Note(Line);
  }};
  AVFormatContext* FFormat = nullptr;
  AVCodecContext* FCodec = nullptr;
  AVFrame* FFrame = nullptr;
  AVPacket* FPacket = nullptr;
  int FStream = -1;
  int FChannels = 0;  // the first frame's
  int FRate = 0;
  std::vector<Speaker> FLayout;
  std::vector<float> FHeld;  // the frame decoded last, interleaved
  size_t FTaken = 0;
  bool FDraining = false;
  bool FEnded = false;
  int64_t FSoundAt = 0;  // file position of the last sound decoded
};

}  // namespace

std::unique_ptr<SoundDecoder> OpenFfmpegFile(const std::string& FileName) {
  return std::make_unique<FfSoundDecoder>(FileName);
}

}  // namespace zelvo::audio
