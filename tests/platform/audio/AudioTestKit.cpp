/*
 * Writes the sound files the audio tests play, and measures what a loopback output mixes from
 * them. libsndfile writes square waves and sines in the formats it supports. An FFmpeg encoder and
 * muxer write formats libsndfile does not. A hand-built wave file puts its chunks in an unusual
 * order. Encoding owns the FFmpeg objects of one encode, so every early return in WriteEncoded
 * frees them. Mix holds interleaved stereo, so each measure reads sample 2*F+Channel, and Render
 * fills it from the output.
 */
#include "tests/platform/audio/AudioTestKit.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace zelvo::test {

// Samples are interleaved, channel by channel within each frame, and scaled to 16 bits: an
// amplitude of 0.5 gives lround(16383.5), which is 16384.
void WriteSquare(const std::string& FileName, int Rate, int Frames, std::vector<double> Amplitudes) {
  SF_INFO Info{};
  Info.samplerate = Rate;
  Info.channels = static_cast<int>(Amplitudes.size());
  Info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* File = sf_open(FileName.c_str(), SFM_WRITE, &Info);
  if (!File) throw std::runtime_error("cannot write " + FileName);
  std::vector<short> Data(static_cast<size_t>(Frames) * Amplitudes.size());
  for (int F = 0; F < Frames; ++F) {
    // The sign flips every 50 frames, so the period is 100 frames and every frame keeps its full
    // magnitude.
    const double Sign = (F / 50) % 2 ? -1.0 : 1.0;
    for (size_t C = 0; C < Amplitudes.size(); ++C)
      Data[F * Amplitudes.size() + C] = static_cast<short>(std::lround(Sign * Amplitudes[C] * 32767.0));
  }
  sf_writef_short(File, Data.data(), Frames);
  sf_close(File);
}

namespace {

// Gives sample Frame of a unit sine; at Rate 44100 and Hz 441 a period spans exactly 100 frames.
double Sine(int Frame, int Rate, double Hz) { return std::sin(2.0 * M_PI * Hz * Frame / Rate); }

// Appends the low Bytes bytes of Value, least significant first; for example 16 in 4 bytes gives
// 10 00 00 00.
void PutLittle(std::string& Out, uint32_t Value, int Bytes) {
  for (int I = 0; I < Bytes; ++I) Out.push_back(static_cast<char>(Value >> (8 * I) & 0xFF));
}

// The pieces of an FFmpeg encode, freed together.
struct Encoding {
  AVFormatContext* Format = nullptr;
  AVCodecContext* Codec = nullptr;
  // Frame and packet are allocated on construction; WriteEncoded checks both for null before using
  // them.
  AVFrame* Frame = av_frame_alloc();
  AVPacket* Packet = av_packet_alloc();
  // An early return can run this while Codec or Format is still null. pb is closed only once
  // avio_open has set it.
  ~Encoding() {
    av_packet_free(&Packet);
    av_frame_free(&Frame);
    avcodec_free_context(&Codec);
    if (Format && Format->pb) avio_closep(&Format->pb);
    avformat_free_context(Format);
  }
  // Takes every packet the encoder has ready, until avcodec_receive_packet stops returning 0.
  // Timestamps are rescaled from the codec's 1/Rate base to the stream's, which the muxer may
  // change when it writes the header. It returns false only when a write fails.
  bool Drain(AVStream* Stream) {
    while (avcodec_receive_packet(Codec, Packet) == 0) {
      av_packet_rescale_ts(Packet, Codec->time_base, Stream->time_base);
      Packet->stream_index = Stream->index;
      if (av_interleaved_write_frame(Format, Packet) < 0) return false;
    }
    return true;
  }
};

}  // namespace

// Float samples are handed to libsndfile, which converts them to Format. A channel of amplitude 0
// stays silent. The result is false when sf_open refuses the format or fewer than Frames frames
// are written.
bool WriteTone(const std::string& FileName, int Format, int Rate, int Frames, std::vector<double> Amplitudes,
               double Hz) {
  SF_INFO Info{};
  Info.samplerate = Rate;
  Info.channels = static_cast<int>(Amplitudes.size());
  Info.format = Format;
  SNDFILE* File = sf_open(FileName.c_str(), SFM_WRITE, &Info);
  if (!File) return false;
  std::vector<float> Data(static_cast<size_t>(Frames) * Amplitudes.size());
  for (int F = 0; F < Frames; ++F)
    for (size_t C = 0; C < Amplitudes.size(); ++C)
      Data[F * Amplitudes.size() + C] = static_cast<float>(Amplitudes[C] * Sine(F, Rate, Hz));
  const bool Written = sf_writef_float(File, Data.data(), Frames) == Frames;
  sf_close(File);
  return Written;
}

bool WriteEncoded(const std::string& FileName, const char* Container, const char* Encoder, int Rate, int Frames,
                  double Amplitude, double Hz) {
  Encoding E;
  const AVCodec* Codec = avcodec_find_encoder_by_name(Encoder);
  if (!Codec || !E.Frame || !E.Packet ||
      avformat_alloc_output_context2(&E.Format, nullptr, Container, FileName.c_str()) < 0)
    return false;
  E.Codec = avcodec_alloc_context3(Codec);
  // Planar float in mono: the only plane is data[0], which the loop below fills.
  E.Codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
  E.Codec->sample_rate = Rate;
  E.Codec->ch_layout = AV_CHANNEL_LAYOUT_MONO;
  E.Codec->bit_rate = 128000;
  E.Codec->time_base = AVRational{1, Rate};
  // Containers that keep codec setup in their header need the encoder to put it in extradata
  // instead of in the stream.
  if (E.Format->oformat->flags & AVFMT_GLOBALHEADER) E.Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVStream* Stream = avformat_new_stream(E.Format, nullptr);
  if (!Stream || avcodec_open2(E.Codec, Codec, nullptr) < 0 ||
      avcodec_parameters_from_context(Stream->codecpar, E.Codec) < 0)
    return false;
  // This is the stream's time base before avformat_write_header, which may replace it; Drain's
  // rescale covers that.
  Stream->time_base = E.Codec->time_base;
  if (avio_open(&E.Format->pb, FileName.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(E.Format, nullptr) < 0)
    return false;
  // A frame_size of 0 means the encoder takes frames of any length, so blocks of 1024 are used.
  const int Size = E.Codec->frame_size > 0 ? E.Codec->frame_size : 1024;
  // Silence after the tone: an encoder without a flush keeps its last blocks.
  const int Written = Frames + std::max(Rate / 10, 3 * Size);
  for (int At = 0; At < Written; At += Size) {
    // av_frame_get_buffer needs a frame without buffers, so the previous block's buffer is
    // released first.
    av_frame_unref(E.Frame);
    E.Frame->nb_samples = std::min(Size, Written - At);
    E.Frame->format = E.Codec->sample_fmt;
    E.Frame->sample_rate = Rate;
    E.Frame->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    // The time base is 1/Rate, so pts counts samples from the start.
    E.Frame->pts = At;
    if (av_frame_get_buffer(E.Frame, 0) < 0) return false;
    auto* Out = reinterpret_cast<float*>(E.Frame->data[0]);
    for (int I = 0; I < E.Frame->nb_samples; ++I)
      Out[I] = At + I < Frames ? static_cast<float>(Amplitude * Sine(At + I, Rate, Hz)) : 0.0f;
    if (avcodec_send_frame(E.Codec, E.Frame) < 0 || !E.Drain(Stream)) return false;
  }
  // A null frame starts the flush, and the final Drain then collects the encoder's remaining
  // packets before the trailer is written.
  avcodec_send_frame(E.Codec, nullptr);
  return E.Drain(Stream) && av_write_trailer(E.Format) == 0;
}

void WriteDataFirstWave(const std::string& FileName, int Rate, int Frames, double Amplitude, double Hz) {
  std::string Data;
  for (int F = 0; F < Frames; ++F)
    PutLittle(Data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(Amplitude * 32767.0 * Sine(F, Rate, Hz)))), 2);
  std::string Out = "RIFF";
  // The RIFF size counts "WAVE" (4), the data chunk header (8) and its bytes, and the fmt chunk
  // header (8) and body (16). For 11025 frames that is 4+8+22050+8+16 = 22086.
  PutLittle(Out, static_cast<uint32_t>(4 + 8 + Data.size() + 8 + 16), 4);
  Out += "WAVEdata";
  PutLittle(Out, static_cast<uint32_t>(Data.size()), 4);
  Out += Data;
  Out += "fmt ";
  PutLittle(Out, 16, 4);
  PutLittle(Out, 1, 2);  // PCM
  PutLittle(Out, 1, 2);  // one channel
  PutLittle(Out, static_cast<uint32_t>(Rate), 4);
  // Byte rate and block align are for one channel of 2-byte samples.
  PutLittle(Out, static_cast<uint32_t>(Rate * 2), 4);
  PutLittle(Out, 2, 2);
  PutLittle(Out, 16, 2);
  // The temporary stream writes everything and closes at the end of the statement.
  std::ofstream(FileName, std::ios::binary) << Out;
}

double Mix::Level(int Channel, int From, int To) const {
  double Sum = 0.0;
  for (int F = From; F < To; ++F) Sum += std::fabs(Samples[2 * F + Channel]);
  // An empty or reversed range gives 0 rather than a division by zero.
  return To > From ? Sum / (To - From) : 0.0;
}

std::pair<int, int> Mix::Sounding(int Channel, double Threshold) const {
  int First = -1, Last = -1;
  for (int F = 0; F < Frames(); ++F)
    if (std::fabs(Samples[2 * F + Channel]) > Threshold) {
      if (First < 0) First = F;
      Last = F;
    }
  // First stays -1 until a frame exceeds Threshold, so a silent channel gives {-1, -1}.
  return {First, Last};
}

int Mix::Audible(int From, int To, double Threshold) const {
  int Count = 0;
  for (int F = From; F < To; ++F)
    if (std::fabs(Samples[2 * F]) > Threshold || std::fabs(Samples[2 * F + 1]) > Threshold) ++Count;
  return Count;
}

double Mix::Pitch(int Channel, int From, int To, int Rate) const {
  // Lags run from Rate/2000 to Rate/40 (2 kHz down to 40 Hz), capped one below the window length;
  // at 44100 that is 22 to 1102.
  const int First = Rate / 2000, Last = std::min(Rate / 40, To - From - 1);
  // std::max keeps the size from going negative when the window is shorter than the lowest lag.
  std::vector<double> Score(static_cast<size_t>(std::max(Last + 2, 0)), 0.0);
  double Most = 0.0;
  for (int Lag = First; Lag <= Last; ++Lag) {
    double Sum = 0.0, Energy = 0.0;
    for (int F = From; F + Lag < To; ++F) {
      Sum += Samples[2 * F + Channel] * Samples[2 * (F + Lag) + Channel];
      Energy += Samples[2 * F + Channel] * Samples[2 * F + Channel];
    }
    // Each lag's correlation is divided by the energy of its overlapping frames, so scores near 1
    // mean the signal repeats at that lag.
    Score[Lag] = Energy > 0.0 ? Sum / Energy : 0.0;
    Most = std::max(Most, Score[Lag]);
  }
  // The first peak near the highest: the fundamental's period, not a multiple of it.
  for (int Lag = First; Lag <= Last; ++Lag) {
    // Lags scoring below 90 percent of the best are skipped. A 441 Hz tone at 44100 peaks at lags
    // 100, 200 and so on, and the first one within reach is taken.
    if (Most <= 0.0 || Score[Lag] < 0.9 * Most) continue;
    while (Lag < Last && Score[Lag + 1] > Score[Lag]) ++Lag;
    return static_cast<double>(Rate) / Lag;
  }
  // Reached when no lag scores above 0, as in silence.
  return 0.0;
}

Mix Render(audio::Output& Out, int Frames) {
  Mix M;
  M.Samples.resize(2 * static_cast<size_t>(Frames));
  // The buffer holds 2*Frames floats, so Render fills Frames interleaved stereo frames.
  Out.Render(M.Samples.data(), Frames);
  return M;
}

}  // namespace zelvo::test
