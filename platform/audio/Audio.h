#pragma once
// Sound output: sound effects mixed on paths, in 3D or panned, and music streamed from files.
// Volumes and pans are in hundredths of a decibel; 3D positions are left-handed (x right, y up,
// z ahead of the listener), the listener standing at the origin.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelvo::audio {

// A failure of the sound system; the message says what failed.
class Error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Repeat count that plays a sample again and again until it is stopped.
inline constexpr uint32_t RepeatForever = 0xFFFFFFFFu;

// Most a sound (not a song) may decode to, as 16-bit samples of its one or two channels: 64 MiB, six
// minutes of 44.1 kHz stereo. A longer file is refused as a sound; as a song it streams.
inline constexpr int64_t MaxSampleBytes = int64_t(64) << 20;

// Gain factor of a level in hundredths of a decibel: 10^(MilliBels/2000).
float GainOfMilliBels(int MilliBels);

// How a path mixes: placed in 3D space (pan ignored), or panned as one channel or as two.
enum class PathKind { Spatial, Mono, Stereo };

// A sound file decoded into memory, held once; its plays are fed from there.
class Sample {
public:
  virtual ~Sample() = default;
  // Hands the data to the mixer; throws Error when the mixer cannot take it.
  virtual void Download() = 0;
  // Extra plays after the first at each start; RepeatForever loops until stopped.
  virtual void SetRepeats(uint32_t Repeats) = 0;
  // Stops every play of this sample on every path.
  virtual void Stop() = 0;
  // Whether any play of this sample still sounds.
  virtual bool IsPlaying() const = 0;
};

// A mixing path: its volume, pan and position apply to every sound started on it.
class Path {
public:
  virtual ~Path() = default;
  // Volume, -10000 (silent) to 0 (full); values outside are clamped.
  virtual void SetVolume(int MilliBels) = 0;
  // Lowers the right channel for a negative pan and the left for a positive one; -10000..10000.
  virtual void SetPan(int MilliBels) = 0;
  // Where the path's sounds come from (spatial paths; others ignore it); throws Error unless finite.
  virtual void SetPosition(float X, float Y, float Z) = 0;
  // Starts the sample on this path beside what already plays; throws Error when it cannot.
  virtual void Play(Sample& What) = 0;
  // Silences every sound on this path.
  virtual void Stop() = 0;
};

// A music file streamed from disk by the output's own thread, at full volume and centred.
class Stream {
public:
  virtual ~Stream() = default;
  // Plays on from the current position; throws Error when playing cannot start.
  virtual void Run() = 0;
  // Halts, keeping the position.
  virtual void Stop() = 0;
  // Moves to Seconds from the start (clamped to the song); throws Error when the file cannot seek.
  virtual void SetPosition(double Seconds) = 0;
  // Seconds played; once the last frame has played it equals Duration() exactly.
  virtual double Position() const = 0;
  // Length of the song in seconds.
  virtual double Duration() const = 0;
};

// The process's one sound output: a device, its mixer and the thread that feeds streams.
class Output {
public:
  // The output every user shares: the live one, or else the default device; throws Error without one.
  static std::shared_ptr<Output> Shared();
  // An output that mixes only when asked to (Render), stereo at Rate; it is the shared one while it
  // lives. Throws Error while another output lives.
  static std::shared_ptr<Output> OpenLoopback(int Rate);

  virtual ~Output() = default;
  // Frames per second of the mix.
  virtual int Rate() const = 0;
  // Loopback outputs: mixes the next Frames frames into Samples, interleaved left and right.
  virtual void Render(float* Samples, int Frames) = 0;
  // Decodes a sound file; throws Error, saying why, when it cannot be read or decodes to more than
  // MaxSampleBytes.
  virtual std::unique_ptr<Sample> LoadSample(const std::string& FileName) = 0;
  // A new path; throws Error when the mixer has no room for one.
  virtual std::unique_ptr<Path> CreatePath(PathKind Kind) = 0;
  // A music file opened for streaming, halted at its start; throws Error, saying why, when it cannot
  // be read or holds no sound that decodes.
  virtual std::unique_ptr<Stream> OpenStream(const std::string& FileName) = 0;
  // What the decoding libraries complained of since the last call, a line each, naming the file.
  virtual std::vector<std::string> TakeNotes() = 0;
};

}  // namespace zelvo::audio
