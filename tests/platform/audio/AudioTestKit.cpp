#include "tests/platform/audio/AudioTestKit.h"

#include <sndfile.h>

#include <cmath>
#include <stdexcept>

namespace zelvo::test {

void WriteSquare(const std::string& FileName, int Rate, int Frames, std::vector<double> Amplitudes) {
  SF_INFO Info{};
  Info.samplerate = Rate;
  Info.channels = static_cast<int>(Amplitudes.size());
  Info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* File = sf_open(FileName.c_str(), SFM_WRITE, &Info);
  if (!File) throw std::runtime_error("cannot write " + FileName);
  std::vector<short> Data(static_cast<size_t>(Frames) * Amplitudes.size());
  for (int F = 0; F < Frames; ++F) {
    const double Sign = (F / 50) % 2 ? -1.0 : 1.0;
    for (size_t C = 0; C < Amplitudes.size(); ++C)
      Data[F * Amplitudes.size() + C] = static_cast<short>(std::lround(Sign * Amplitudes[C] * 32767.0));
  }
  sf_writef_short(File, Data.data(), Frames);
  sf_close(File);
}

double Mix::Level(int Channel, int From, int To) const {
  double Sum = 0.0;
  for (int F = From; F < To; ++F) Sum += std::fabs(Samples[2 * F + Channel]);
  return To > From ? Sum / (To - From) : 0.0;
}

int Mix::Audible(int From, int To, double Threshold) const {
  int Count = 0;
  for (int F = From; F < To; ++F)
    if (std::fabs(Samples[2 * F]) > Threshold || std::fabs(Samples[2 * F + 1]) > Threshold) ++Count;
  return Count;
}

Mix Render(audio::Output& Out, int Frames) {
  Mix M;
  M.Samples.resize(2 * static_cast<size_t>(Frames));
  Out.Render(M.Samples.data(), Frames);
  return M;
}

}  // namespace zelvo::test
