#pragma once
// The sound interface on OpenAL Soft. Every object holds its output, and every OpenAL call runs
// under the output's lock, which the feeder thread shares.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/decode/SoundDecoder.h"

namespace zelvo::audio {

class ALPath;
class ALSample;
class ALStream;

class ALOutput final : public Output, public std::enable_shared_from_this<ALOutput> {
public:
  ALOutput(ALCdevice* Device, ALCcontext* Context, LPALCRENDERSAMPLESSOFT RenderSamples, int Rate);
  ~ALOutput() override;

  int Rate() const override { return FRate; }
  void Render(float* Samples, int Frames) override;
  std::unique_ptr<Sample> LoadSample(const std::string& FileName) override;
  std::unique_ptr<Path> CreatePath(PathKind Kind) override;
  std::unique_ptr<Stream> OpenStream(const std::string& FileName) override;
  std::vector<std::string> TakeNotes() override;

  std::mutex Lock;
  std::vector<std::string> Notes;  // Lock held
  // Moves the decoder's notes to Notes; Lock held.
  void KeepNotesLocked(SoundDecoder& Decoder);
  std::vector<ALPath*> Paths;
  std::vector<ALStream*> Streams;
  // Refills streams and repeats and frees finished voices; Lock held.
  void ServiceLocked();

private:
  void Feed();

  ALCdevice* FDevice;
  ALCcontext* FContext;
  LPALCRENDERSAMPLESSOFT FRenderSamples;  // null unless loopback
  int FRate;
  bool FQuit = false;
  std::condition_variable FWake;
  std::thread FFeeder;
};

class ALSample final : public Sample {
public:
  // How a source takes the data: mixed to one channel, or one side of a two-channel buffer.
  enum Layout { Mono, MonoLeft, MonoRight, StereoLeft, StereoRight };

  // Decodes the whole file; throws Error past MaxSampleBytes.
  ALSample(std::shared_ptr<ALOutput> Output, SoundDecoder& File);
  ~ALSample() override;

  void Download() override;
  void SetRepeats(uint32_t Repeats) override;
  void Stop() override;
  bool IsPlaying() const override;

  // Lock held from here on.
  bool DownloadedLocked() const { return FDownloaded; }
  uint32_t RepeatsLocked() const { return FRepeats; }
  int64_t Frames() const { return FFrames; }
  int Rate() const { return FRate; }
  // Count frames of the plays from frame From on (the sample over and over) in Kind, into Out.
  void Arrange(Layout Kind, int64_t From, int64_t Count, std::vector<int16_t>& Out) const;

private:
  std::shared_ptr<ALOutput> FOutput;
  std::vector<int16_t> FData;
  int FChannels;
  int FRate;
  int64_t FFrames = 0;
  uint32_t FRepeats = 0;
  bool FDownloaded = false;
};

// One start of a sample: one source, or a left and a right source on panned paths, each fed from
// the sample in a few small buffers.
struct ALVoice {
  static constexpr int BufferCount = 4;
  const ALSample* Sample = nullptr;
  int Count = 1;
  ALuint Sources[2]{};
  ALSample::Layout Sides[2]{};
  ALuint Buffers[2][BufferCount]{};
  std::vector<ALuint> Free[2];
  int64_t Queued[2]{};  // frames of its plays queued so far
  int64_t Total = 0;    // frames of all its plays; -1 for ever
};

class ALPath final : public Path {
public:
  ALPath(std::shared_ptr<ALOutput> Output, PathKind Kind);
  ~ALPath() override;

  void SetVolume(int MilliBels) override;
  void SetPan(int MilliBels) override;
  void SetPosition(float X, float Y, float Z) override;
  void Play(Sample& What) override;
  void Stop() override;

  // Lock held.
  void ServiceLocked();
  void StopLocked(const ALSample* Only);
  bool PlayingLocked(const ALSample& Which) const;

private:
  void StartLocked(ALVoice& Voice, ALSample& What);
  void ApplyLocked(const ALVoice& Voice) const;
  void TopUpLocked(ALVoice& Voice);
  static void FreeLocked(ALVoice& Voice);

  std::shared_ptr<ALOutput> FOutput;
  PathKind FKind;
  float FGain = 1.0f;
  float FLeft = 1.0f;
  float FRight = 1.0f;
  float FPosition[3]{};
  std::vector<ALVoice> FVoices;
  std::vector<int16_t> FScratch;
};

class ALStream final : public Stream {
public:
  // Throws Error when the file yields no sound.
  ALStream(std::shared_ptr<ALOutput> Output, std::unique_ptr<SoundDecoder> File);
  ~ALStream() override;

  void Run() override;
  void Stop() override;
  void SetPosition(double Seconds) override;
  double Position() const override;
  double Duration() const override;

  // Lock held.
  void ServiceLocked();

private:
  void UnqueueLocked();
  void RefillLocked();
  void StartLocked();
  int64_t QueuedFramesLocked() const;
  int64_t PlayedLocked() const;
  int64_t LengthLocked() const;

  std::shared_ptr<ALOutput> FOutput;
  std::unique_ptr<SoundDecoder> FFile;
  ALuint FSource = 0;
  std::vector<ALuint> FBuffers;
  std::vector<ALuint> FFree;
  std::deque<std::pair<ALuint, int64_t>> FQueued;  // buffer and its frames, oldest first
  std::vector<int16_t> FScratch;
  int64_t FDequeued = 0;  // frames before the oldest queued buffer
  int64_t FLength;        // the header's count until the end is decoded, then the true one
  bool FEnd = false;
  bool FRunning = false;
};

}  // namespace zelvo::audio
