// MIDI files rendered by FluidSynth with a General MIDI sound font, as the era's systems played
// them through their own synthesizer. The player follows the rendered samples, so the rendering
// is the same however fast it is read.
#include <fluidsynth.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/audio/Audio.h"
#include "platform/audio/decode/SoundDecoder.h"
#include "platform/audio/fluidsynth/MidiFile.h"

namespace zelvo::audio {

namespace {

// Used when ZELVO_SOUNDFONT is unset or empty.
constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int kMidiRate = 44100;
// One day bounds the frame count: 86400 seconds at 44100 Hz is about 3.8 billion frames, well
// inside int64_t.
constexpr double kMaxMidiSeconds = 24 * 3600.0;

class MidiDecoder;
// FluidSynth's messages name no synthesizer: they go to the decoder that is calling it.
thread_local MidiDecoder* Calling = nullptr;
void LogToDecoder(int Level, const char* Message, void* Data);

// Set around each FluidSynth call, so a message raised during it reaches this decoder; afterwards
// Calling is null and messages are dropped.
struct CallingScope {
  explicit CallingScope(MidiDecoder* Decoder) { Calling = Decoder; }
  ~CallingScope() { Calling = nullptr; }
};

void RouteFluidLog() {
  static std::once_flag Once;
  // Runs once per process: panic, error and warning messages go to LogToDecoder, while info and
  // debug get no handler, which silences them.
  std::call_once(Once, [] {
    fluid_set_log_function(FLUID_PANIC, LogToDecoder, nullptr);
    fluid_set_log_function(FLUID_ERR, LogToDecoder, nullptr);
    fluid_set_log_function(FLUID_WARN, LogToDecoder, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  });
}

std::string SoundFontPath() {
  const char* Named = std::getenv("ZELVO_SOUNDFONT");
  return Named && *Named ? Named : kDefaultSoundFont;
}

class MidiDecoder final : public SoundDecoder {
public:
  explicit MidiDecoder(const std::string& FileName) : SoundDecoder(FileName), FData(ReadMidiData(FileName)) {
    RouteFluidLog();
    const double Seconds = MidiSeconds(FData);
    // The negated test also refuses NaN, and a file whose last event is at tick 0 times to zero.
    if (!(Seconds > 0.0)) throw Error("the MIDI file holds nothing to play");
    if (Seconds > kMaxMidiSeconds) throw Error("the MIDI file lasts longer than a day");
    // For example 2.5 seconds gives 110250 frames, and ReadFloats stops there.
    FFrames = std::llround(Seconds * kMidiRate);
    const std::string Font = SoundFontPath();
    std::error_code Failed;
    // The error_code overload reports a missing path as false instead of throwing.
    if (!std::filesystem::is_regular_file(Font, Failed) || !fluid_is_soundfont(Font.c_str()))
      throw Error("no sound font to play MIDI with (" + Font + " is none)");
    // A throwing constructor gets no destructor call, so Stop deletes whatever Start made before
    // it failed.
    try {
      CallingScope Scope(this);
      Start(Font);
    } catch (...) {
      Stop();
      throw;
    }
    Describe(2, kMidiRate, FFrames);
  }
  ~MidiDecoder() override { Stop(); }

protected:
  // Renders no more than the frames left before FFrames, in chunks of at most 4096; the left and
  // right pointers are one float apart with stride 2, so the synth writes interleaved stereo.
  // Asking for 10000 with 3000 left renders 3000, and a failing write ends the read early with
  // only whole chunks counted.
  int64_t ReadFloats(float* Out, int64_t Count) override {
    // A null player, as left when Reopen could not make one, reads as the end.
    if (!FPlayer) return 0;
    CallingScope Scope(this);
    int64_t Done = 0;
    for (int64_t Want = std::min(Count, FFrames - FRendered); Done < Want;) {
      const int Now = static_cast<int>(std::min<int64_t>(Want - Done, 4096));
      if (fluid_synth_write_float(FSynth, Now, Out + 2 * Done, 0, 2, Out + 2 * Done, 1, 2) != FLUID_OK) break;
      Done += Now;
    }
    FRendered += Done;
    return Done;
  }
  bool SeekFrames(int64_t) override { return false; }  // read again from the start
  // The reset before Play silences the old run's voices, and Play zeroes FRendered, so the same
  // frames come again from the start.
  void Reopen() override {
    CallingScope Scope(this);
    if (FPlayer) delete_fluid_player(FPlayer);
    FPlayer = nullptr;
    fluid_synth_system_reset(FSynth);
    Play();
  }

private:
  friend void LogToDecoder(int, const char*, void*);

  void Start(const std::string& Font) {
    FSettings = new_fluid_settings();
    if (!FSettings) throw Error("cannot set up the MIDI synthesizer");
    // Settings are read when the synth is made, so they all come before new_fluid_synth.
    fluid_settings_setnum(FSettings, "synth.sample-rate", kMidiRate);
    fluid_settings_setstr(FSettings, "player.timing-source", "sample");
    fluid_settings_setint(FSettings, "synth.lock-memory", 0);
    FSynth = new_fluid_synth(FSettings);
    if (!FSynth) throw Error("cannot set up the MIDI synthesizer");
    if (fluid_synth_sfload(FSynth, Font.c_str(), 1) == FLUID_FAILED) throw Error("cannot load the sound font " + Font);
    Play();
  }
  // Shared by Start and Reopen; each time a new player is fed FData.
  void Play() {
    FRendered = 0;
    FPlayer = new_fluid_player(FSynth);
    if (!FPlayer || fluid_player_add_mem(FPlayer, FData.data(), FData.size()) != FLUID_OK ||
        fluid_player_play(FPlayer) != FLUID_OK)
      throw Error("the synthesizer cannot play the MIDI file");
  }
  // Frees in the reverse order of making and nulls each pointer, so calling it again does nothing.
  void Stop() {
    if (FPlayer) delete_fluid_player(FPlayer);
    if (FSynth) delete_fluid_synth(FSynth);
    if (FSettings) delete_fluid_settings(FSettings);
    FPlayer = nullptr;
    FSynth = nullptr;
    FSettings = nullptr;
  }

  std::vector<uint8_t> FData;
  int64_t FFrames = 0;
  int64_t FRendered = 0;
  fluid_settings_t* FSettings = nullptr;
  fluid_synth_t* FSynth = nullptr;
  fluid_player_t* FPlayer = nullptr;
};

// Level and user data are unused.
void LogToDecoder(int, const char* Message, void*) {
  if (Calling && Message) Calling->Note(Message);
}

}  // namespace

std::unique_ptr<SoundDecoder> OpenMidiFile(const std::string& FileName) {
  return std::make_unique<MidiDecoder>(FileName);
}

}  // namespace zelvo::audio
