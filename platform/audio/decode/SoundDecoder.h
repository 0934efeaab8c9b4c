#pragma once
// Sound files to 16-bit frames of one or two channels. Each reader decodes to floats at full scale
// 1.0; the frames are down-mixed, clamped and converted here, once, in a buffer the decoder keeps.
// OpenSoundFile tries libsndfile first, then a MIDI file's rendering, then FFmpeg.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelvo::audio {

// Where a channel is meant to sound, in the order of the wave format's speaker mask (and FFmpeg's).
enum class Speaker {
  FrontLeft, FrontRight, FrontCentre, LowFrequency, BackLeft, BackRight, FrontLeftOfCentre,
  FrontRightOfCentre, BackCentre, SideLeft, SideRight, TopCentre, TopFrontLeft, TopFrontCentre,
  TopFrontRight, TopBackLeft, TopBackCentre, TopBackRight, Other
};

// One decoded sound file. More than two channels are down-mixed to two.
class SoundDecoder {
public:
  virtual ~SoundDecoder() = default;
  SoundDecoder(const SoundDecoder&) = delete;
  SoundDecoder& operator=(const SoundDecoder&) = delete;

  int Channels() const { return FChannels; }
  int Rate() const { return FRate; }
  // Frames the file announces; 0 when it does not say.
  int64_t Frames() const { return FFrames; }
  // Reads up to Count frames into Out (Channels() values a frame); the frames read, 0 at the end.
  int64_t Read(int16_t* Out, int64_t Count);
  // Moves to Frame from the start: nothing when it stands there, else the reader's seek, else the
  // file read again from its start up to Frame. Throws Error when the file cannot be read again.
  void Seek(int64_t Frame);
  // What the decoding libraries complained of since the last call, each line naming the file.
  std::vector<std::string> TakeNotes();

protected:
  explicit SoundDecoder(std::string FileName) : FFileName(std::move(FileName)) {}
  // The file's own channels (positions in Layout, or the speaker mask's order when it has none).
  void Describe(int SourceChannels, int Rate, int64_t Frames, const std::vector<Speaker>& Layout = {});
  // Up to Count frames of the file's channels as floats; the frames read, 0 at the end.
  virtual int64_t ReadFloats(float* Out, int64_t Count) = 0;
  // Moves exactly to Frame; false when the reader cannot.
  virtual bool SeekFrames(int64_t Frame) = 0;
  // Starts the file again from its first frame; throws Error when it cannot be opened again.
  virtual void Reopen() = 0;
  void Note(const std::string& Text);
  const std::string& FileName() const { return FFileName; }

private:
  std::string FFileName;
  int FSourceChannels = 0;
  int FChannels = 0;
  int FRate = 0;
  int64_t FFrames = 0;
  int64_t FPosition = 0;
  std::vector<float> FMix;  // left and right weight of each source channel, when down-mixing
  std::vector<float> FFloats;
  std::vector<std::string> FNotes;
};

// Opens FileName with the first reader that takes it; throws Error with every reader's reason.
std::unique_ptr<SoundDecoder> OpenSoundFile(const std::string& FileName);

// The readers OpenSoundFile tries, each throwing Error with its reason when it cannot read the file.
std::unique_ptr<SoundDecoder> OpenSndFile(const std::string& FileName);
std::unique_ptr<SoundDecoder> OpenMidiFile(const std::string& FileName);
std::unique_ptr<SoundDecoder> OpenFfmpegFile(const std::string& FileName);
// Whether the file's first bytes are those of a MIDI file (a standard one or one in a RIFF file).
bool LooksLikeMidi(const char* Head, size_t Size);

// Upper bounds of what a reader accepts.
inline constexpr int kMaxChannels = 64;
inline constexpr int kMaxRate = 768000;

}  // namespace zelvo::audio
