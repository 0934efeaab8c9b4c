#pragma once
// Shared by the sound tests: sound files written on the fly, and levels read from a loopback mix.
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/Audio.h"
#include "tests/support/TempFolder.h"

namespace zelvo::test {

inline constexpr int MixRate = 44100;
inline constexpr int Ms = MixRate / 1000;  // frames of a millisecond
// Why a file of no sound format is refused: libsndfile's reason, then FFmpeg's.
inline const std::string kUnknownFormatReasons = "Format not recognised; Invalid data found when processing input";

// A temporary folder that names the files in it.
class TempFolder : public TTempFolder {
public:
  std::string File(const std::string& Name) const { return Path + "/" + Name; }
};

// Writes a 16-bit WAV file of a square wave (period 100 frames) of Amplitude in each channel, so that
// every frame has the full magnitude and a frame count can be read off the mix.
void WriteSquare(const std::string& FileName, int Rate, int Frames, std::vector<double> Amplitudes);

// Writes a sine of Hz at Amplitude in each channel (0 for a silent one) in a format libsndfile writes
// (SF_FORMAT_... major and subtype); false when it cannot write that format.
bool WriteTone(const std::string& FileName, int Format, int Rate, int Frames, std::vector<double> Amplitudes,
               double Hz = 441.0);
// Writes a one-channel sine of Hz at Amplitude for Frames, then some silence,
// through an FFmpeg encoder (by name, such as "wmav2") into a container (by name, such as "asf");
// false when FFmpeg cannot write it.
bool WriteEncoded(const std::string& FileName, const char* Container, const char* Encoder, int Rate, int Frames,
                  double Amplitude, double Hz = 441.0);
// Writes a 16-bit one-channel wave file of a sine whose 'data' chunk comes before its 'fmt ' chunk.
void WriteDataFirstWave(const std::string& FileName, int Rate, int Frames, double Amplitude, double Hz = 441.0);

// Interleaved stereo frames as the loopback output mixes them.
struct Mix {
  std::vector<float> Samples;
  int Frames() const { return static_cast<int>(Samples.size() / 2); }
  // Mean magnitude of one channel (0 left, 1 right) over frames [From, To).
  double Level(int Channel, int From, int To) const;
  double Level(int Channel) const { return Level(Channel, 0, Frames()); }
  // Frames in [From, To) whose left or right magnitude exceeds Threshold.
  int Audible(int From, int To, double Threshold = 0.01) const;
  // The first and the last frame whose magnitude in Channel exceeds Threshold; -1 and -1 for none.
  std::pair<int, int> Sounding(int Channel, double Threshold) const;
  // The strongest period of one channel over frames [From, To), as a frequency at Rate (40 Hz to
  // 2 kHz), found by autocorrelation.
  double Pitch(int Channel, int From, int To, int Rate = MixRate) const;
};

// Renders the next Frames frames of Out.
Mix Render(audio::Output& Out, int Frames);

}  // namespace zelvo::test
