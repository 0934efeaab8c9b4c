/*
 * Opens a file with libsndfile and reads it as 16-bit frames of at most two channels. The
 * constructor rejects files that lack channels, a rate or frames. Read passes one- and two-channel
 * files straight through. For wider files it reads into FWide and keeps the first two samples of
 * each frame.
 */
#include "platform/audio/sndfile/SoundFile.h"

#include <sndfile.h>

#include <algorithm>

#include "platform/audio/Audio.h"

namespace zelvo::audio {

SoundFile::SoundFile(const std::string& FileName) {
  SF_INFO Info{};
  FFile = sf_open(FileName.c_str(), SFM_READ, &Info);
  if (!FFile) throw Error(FileName + ": " + sf_strerror(nullptr));
  if (Info.channels <= 0 || Info.samplerate <= 0 || Info.frames <= 0) {
    sf_close(FFile);
    throw Error(FileName + ": no sound in the file");
  }
  FFileChannels = Info.channels;
  FChannels = std::min(Info.channels, 2);
  FRate = Info.samplerate;
  FFrames = Info.frames;
}

SoundFile::~SoundFile() { sf_close(FFile); }

int64_t SoundFile::Read(int16_t* Out, int64_t Count) {
  if (FFileChannels == FChannels) return sf_readf_short(FFile, Out, Count);
  // For six channels and a Count of 8192, FWide holds 49152 shorts, and only samples 0 and 1 of
  // every six are copied out.
  FWide.resize(static_cast<size_t>(Count * FFileChannels));
  const int64_t Got = sf_readf_short(FFile, FWide.data(), Count);
  for (int64_t I = 0; I < Got; ++I) {
    Out[2 * I] = FWide[static_cast<size_t>(I * FFileChannels)];
    Out[2 * I + 1] = FWide[static_cast<size_t>(I * FFileChannels + 1)];
  }
  return Got;
}

void SoundFile::Seek(int64_t Frame) {
  if (sf_seek(FFile, Frame, SEEK_SET) < 0) throw Error("cannot seek in the sound file");
}

}  // namespace zelvo::audio
