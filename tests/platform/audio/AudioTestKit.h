#pragma once
// Shared by the sound tests: sound files written on the fly, and levels read from a loopback mix.
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "tests/support/TempFolder.h"

namespace zelvo::test {

inline constexpr int MixRate = 44100;

// A temporary folder that names the files in it.
class TempFolder : public TTempFolder {
public:
  std::string File(const std::string& Name) const { return Path + "/" + Name; }
};

// Writes a 16-bit WAV file of a square wave (period 100 frames) of Amplitude in each channel, so that
// every frame has the full magnitude and a frame count can be read off the mix.
void WriteSquare(const std::string& FileName, int Rate, int Frames, std::vector<double> Amplitudes);

// Interleaved stereo frames as the loopback output mixes them.
struct Mix {
  std::vector<float> Samples;
  int Frames() const { return static_cast<int>(Samples.size() / 2); }
  // Mean magnitude of one channel (0 left, 1 right) over frames [From, To).
  double Level(int Channel, int From, int To) const;
  double Level(int Channel) const { return Level(Channel, 0, Frames()); }
  // Frames in [From, To) whose left or right magnitude exceeds Threshold.
  int Audible(int From, int To, double Threshold = 0.01) const;
};

// Renders the next Frames frames of Out.
Mix Render(audio::Output& Out, int Frames);

}  // namespace zelvo::test
