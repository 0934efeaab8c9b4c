/*
 * Turns what a reader decodes into the 16-bit frames callers take, and picks the reader for a
 * file. A reader calls Describe once it knows its channels; this fixes the output shape and, for
 * more than two channels, a left and right weight per source channel. Read fills the kept float
 * buffer through ReadFloats, then copies or mixes it into Out and advances the position that Seek
 * compares against. Notes pile up per decoder until TakeNotes empties them.
 */
#include "platform/audio/decode/SoundDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/audio/Audio.h"

namespace zelvo::audio {

namespace {

// The usual down-mix: centre, low-frequency and surround channels 3 dB down into the front pair.
constexpr float kHalfPower = 0.70710678f;

// The front pair passes straight through. Side, back, off-centre and top channels go to their own
// side at half power, and Other is dropped. Every remaining speaker reaches both sides at half
// power: a 5.1 centre sample of 1.0 adds 0.707 to left and right.
void WeightsOf(Speaker Where, float& Left, float& Right) {
  switch (Where) {
    case Speaker::FrontLeft: Left = 1.0f, Right = 0.0f; return;
    case Speaker::FrontRight: Left = 0.0f, Right = 1.0f; return;
    case Speaker::BackLeft:
    case Speaker::FrontLeftOfCentre:
    case Speaker::SideLeft:
    case Speaker::TopFrontLeft:
    case Speaker::TopBackLeft: Left = kHalfPower, Right = 0.0f; return;
    case Speaker::BackRight:
    case Speaker::FrontRightOfCentre:
    case Speaker::SideRight:
    case Speaker::TopFrontRight:
    case Speaker::TopBackRight: Left = 0.0f, Right = kHalfPower; return;
    case Speaker::Other: Left = Right = 0.0f; return;
    default: Left = Right = kHalfPower; return;  // the centre line and the low frequencies
  }
}

// The range is symmetric, so -1.0 gives -32767, not -32768. Inside the range 0.5 gives
// lrint(16383.5), which is 16384 under the default rounding.
int16_t ToShort(float Value) {
  if (!(Value > -1.0f)) return -32767;  // NaN as well
  if (Value >= 1.0f) return 32767;
  return static_cast<int16_t>(std::lrint(Value * 32767.0f));
}

}  // namespace

void SoundDecoder::Describe(int SourceChannels, int Rate, int64_t Frames, const std::vector<Speaker>& Layout) {
  if (SourceChannels <= 0 || SourceChannels > kMaxChannels) throw Error("unusable channel count");
  if (Rate <= 0 || Rate > kMaxRate) throw Error("unusable sample rate");
  FSourceChannels = SourceChannels;
  FChannels = std::min(SourceChannels, 2);
  FRate = Rate;
  FFrames = std::max<int64_t>(Frames, 0);
  FMix.clear();
  // One or two channels leave FMix empty, and Read takes that as the sign to copy rather than mix.
  if (SourceChannels <= 2) return;
  FMix.resize(2 * static_cast<size_t>(SourceChannels));
  for (int C = 0; C < SourceChannels; ++C) {
    // A channel past the given layout takes the mask order only when no layout was given at all.
    // With six channels and no layout, channel 2 becomes FrontCentre; with 20, channel 19 becomes
    // Other and stays silent.
    Speaker Where = C < static_cast<int>(Layout.size()) ? Layout[C]
                    : C < static_cast<int>(Speaker::Other) && Layout.empty() ? static_cast<Speaker>(C)
                                                                              : Speaker::Other;
    WeightsOf(Where, FMix[2 * C], FMix[2 * C + 1]);
  }
}

int64_t SoundDecoder::Read(int16_t* Out, int64_t Count) {
  if (Count <= 0) return 0;
  // Sized afresh for Count frames of every source channel and reused between calls.
  FFloats.resize(static_cast<size_t>(Count * FSourceChannels));
  const int64_t Got = ReadFloats(FFloats.data(), Count);
  if (Got <= 0) return 0;
  const float* In = FFloats.data();
  if (FMix.empty()) {
    // Here source and output channel counts are equal, so the interleaving already matches.
    for (int64_t I = 0; I < Got * FChannels; ++I) Out[I] = ToShort(In[I]);
  } else {
    for (int64_t F = 0; F < Got; ++F, In += FSourceChannels) {
      float Left = 0.0f, Right = 0.0f;
      for (int C = 0; C < FSourceChannels; ++C) {
        Left += FMix[2 * C] * In[C];
        Right += FMix[2 * C + 1] * In[C];
      }
      Out[2 * F] = ToShort(Left);
      Out[2 * F + 1] = ToShort(Right);
    }
  }
  FPosition += Got;
  return Got;
}

void SoundDecoder::Seek(int64_t Frame) {
  Frame = std::max<int64_t>(Frame, 0);
  if (Frame == FPosition) return;
  if (SeekFrames(Frame)) {
    FPosition = Frame;
    return;
  }
  // Codecs such as GSM 6.10 cannot seek: read the file again up to the frame.
  Reopen();
  FPosition = 0;
  // Room for 8192 two-channel frames, the most one skipping Read asks for. Past the end, the loop
  // stops when Read gives 0, leaving the position at the file's end.
  std::vector<int16_t> Skipped(8192 * 2);
  while (FPosition < Frame && Read(Skipped.data(), std::min<int64_t>(Frame - FPosition, 8192)) > 0) {
  }
}

void SoundDecoder::Note(const std::string& Text) {
  // Past 100 notes, later ones are dropped until TakeNotes empties the list.
  if (FNotes.size() < 100) FNotes.push_back(std::filesystem::path(FFileName).filename().string() + ": " + Text);
}

std::vector<std::string> SoundDecoder::TakeNotes() { return std::exchange(FNotes, {}); }

bool LooksLikeMidi(const char* Head, size_t Size) {
  if (Size >= 4 && std::memcmp(Head, "MThd", 4) == 0) return true;
  // A RIFF MIDI file has "RIFF", a four-byte size, then "RMID" at byte 8.
  return Size >= 12 && std::memcmp(Head, "RIFF", 4) == 0 && std::memcmp(Head + 8, "RMID", 4) == 0;
}

std::unique_ptr<SoundDecoder> OpenSoundFile(const std::string& FileName) {
  char Head[12] = {};
  size_t HeadSize = 0;
  // Opened only to read up to 12 head bytes; a file that cannot be opened throws the system's
  // reason before any reader is tried.
  if (std::FILE* File = std::fopen(FileName.c_str(), "rb")) {
    HeadSize = std::fread(Head, 1, sizeof Head, File);
    std::fclose(File);
  } else {
    throw Error(std::strerror(errno));
  }
  std::string First;
  try {
    return OpenSndFile(FileName);
  } catch (const Error& E) {
    First = E.what();
  }
  // The MIDI reader is asked only after libsndfile refused, and its Error leaves without
  // libsndfile's reason.
  if (LooksLikeMidi(Head, HeadSize)) return OpenMidiFile(FileName);
  try {
    return OpenFfmpegFile(FileName);
  } catch (const Error& E) {
    // Both reasons are joined, libsndfile's first, separated by "; ".
    throw Error(First + "; " + E.what());
  }
}

}  // namespace zelvo::audio
