// The first reader: libsndfile, read as floats so that every format arrives at its level (a float
// file read as shorts rounds to silence).
#include <sndfile.h>

#include <sstream>

#include "platform/audio/Audio.h"
#include "platform/audio/decode/SoundDecoder.h"
#include "platform/audio/sndfile/QuietStderr.h"

namespace zelvo::audio {

namespace {

// Maps libsndfile's channel-map values onto the engine's speakers: plain left and right count as
// front, mono and centre as front centre, and any value not listed becomes Other.
Speaker SpeakerOf(int Map) {
  switch (Map) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT: return Speaker::FrontLeft;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT: return Speaker::FrontRight;
    case SF_CHANNEL_MAP_MONO:
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER: return Speaker::FrontCentre;
    case SF_CHANNEL_MAP_REAR_CENTER: return Speaker::BackCentre;
    case SF_CHANNEL_MAP_REAR_LEFT: return Speaker::BackLeft;
    case SF_CHANNEL_MAP_REAR_RIGHT: return Speaker::BackRight;
    case SF_CHANNEL_MAP_LFE: return Speaker::LowFrequency;
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER: return Speaker::FrontLeftOfCentre;
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER: return Speaker::FrontRightOfCentre;
    case SF_CHANNEL_MAP_SIDE_LEFT: return Speaker::SideLeft;
    case SF_CHANNEL_MAP_SIDE_RIGHT: return Speaker::SideRight;
    case SF_CHANNEL_MAP_TOP_CENTER: return Speaker::TopCentre;
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT: return Speaker::TopFrontLeft;
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT: return Speaker::TopFrontRight;
    case SF_CHANNEL_MAP_TOP_FRONT_CENTER: return Speaker::TopFrontCentre;
    case SF_CHANNEL_MAP_TOP_REAR_LEFT: return Speaker::TopBackLeft;
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT: return Speaker::TopBackRight;
    case SF_CHANNEL_MAP_TOP_REAR_CENTER: return Speaker::TopBackCentre;
    default: return Speaker::Other;
  }
}

class SndFileDecoder final : public SoundDecoder {
public:
  explicit SndFileDecoder(const std::string& FileName) : SoundDecoder(FileName) {
    SF_INFO Info = Open();
    std::vector<int> Map(static_cast<size_t>(Info.channels));
    std::vector<Speaker> Layout;
    // A channel map is asked for only when a file has more than two channels. For mono and stereo
    // files, and when the map cannot be read, Layout stays empty and goes to Describe that way.
    if (Info.channels > 2 &&
        sf_command(FFile, SFC_GET_CHANNEL_MAP_INFO, Map.data(), static_cast<int>(Map.size() * sizeof(int))))
      for (int M : Map) Layout.push_back(SpeakerOf(M));
    // Open has already set FFile, and a constructor that throws runs no destructor, so the file is
    // closed here before the error goes on.
    try {
      if (Info.frames <= 0) throw Error("no sound in the file");
      // A file cut short may not say how long it is.
      Describe(Info.channels, Info.samplerate, Info.frames == SF_COUNT_MAX ? 0 : Info.frames, Layout);
    } catch (const Error&) {
      sf_close(FFile);
      throw;
    }
  }
  ~SndFileDecoder() override {
    if (FFile) sf_close(FFile);
  }

protected:
  int64_t ReadFloats(float* Out, int64_t Count) override {
    int64_t Got = 0;
    if (!FFile) return 0;
    // sf_readf_float counts in frames, each holding all of the file's channels as interleaved
    // floats, so Got is a number of frames.
    Quietly([&] { Got = sf_readf_float(FFile, Out, Count); });
    return Got;
  }
  bool SeekFrames(int64_t Frame) override {
    sf_count_t At = -1;
    if (!FFile) return false;
    Quietly([&] { At = sf_seek(FFile, Frame, SEEK_SET); });
    // A seek counts as done only when libsndfile lands on exactly the frame asked for.
    return At == Frame;
  }
  void Reopen() override {
    // FFile is cleared before Open so that, should Open throw, the destructor skips the close and
    // reads and seeks find no file.
    sf_close(FFile);
    FFile = nullptr;
    Open();
  }

private:
  SF_INFO Open() {
    SF_INFO Info{};
    SNDFILE* File = nullptr;
    // Messages from opening are always captured, because whether the file is MPEG is known only
    // once it is open.
    Noted(CaptureStderr([&] { File = sf_open(FileName().c_str(), SFM_READ, &Info); }));
    if (!File) {
      // With a null handle, sf_strerror gives the reason the last open failed.
      std::string Reason = sf_strerror(nullptr);
      if (!Reason.empty() && Reason.back() == '.') Reason.pop_back();  // it is joined to FFmpeg's
      throw Error(Reason);
    }
    FFile = File;
    // FMpeg decides whether later reads and seeks go through CaptureStderr.
    FMpeg = (Info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    return Info;
  }
  // Only the MPEG decoder talks; the other formats are read without the detour.
  template <class Call>
  void Quietly(Call&& Run) {
    if (FMpeg) Noted(CaptureStderr(Run));
    else Run();
  }
  void Noted(const std::string& Text) {
    // The captured text is split at newlines and empty lines are dropped, so each Note gets one
    // message.
    std::istringstream Lines(Text);
    for (std::string Line; std::getline(Lines, Line);)
      if (!Line.empty()) Note(Line);
  }

  SNDFILE* FFile = nullptr;
  bool FMpeg = false;
};

}  // namespace

// A file libsndfile cannot open, or one without frames, throws Error from the constructor instead
// of returning a decoder.
std::unique_ptr<SoundDecoder> OpenSndFile(const std::string& FileName) {
  return std::make_unique<SndFileDecoder>(FileName);
}

}  // namespace zelvo::audio
