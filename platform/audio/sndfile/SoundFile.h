#pragma once
// Reading sound files with libsndfile, as 16-bit frames of one or two channels.
#include <cstdint>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace zelvo::audio {

// An open sound file; more than two channels are read as their first two.
class SoundFile {
public:
  // Opens FileName; throws Error when it is no readable sound file or holds no frames.
  explicit SoundFile(const std::string& FileName);
  ~SoundFile();
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  int Channels() const { return FChannels; }
  int Rate() const { return FRate; }
  // Frames the file's header announces.
  int64_t Frames() const { return FFrames; }
  // Reads up to Count frames into Out (Channels() values a frame); returns the frames read, 0 at the end.
  int64_t Read(int16_t* Out, int64_t Count);
  // Moves to Frame from the start; throws Error when the file cannot seek there.
  void Seek(int64_t Frame);

private:
  SNDFILE* FFile = nullptr;
  int FFileChannels = 0;
  int FChannels = 0;
  int FRate = 0;
  int64_t FFrames = 0;
  std::vector<int16_t> FWide;
};

}  // namespace zelvo::audio
