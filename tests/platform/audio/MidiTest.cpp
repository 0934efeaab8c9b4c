/*
 * Builds standard MIDI files byte by byte, optionally wrapped in a RIFF RMID file. A file is made
 * of a header chunk and track chunks holding tempo events, end-of-track events and one held note,
 * at 96 ticks a quarter. The tests play these files through a loopback output as songs and as
 * loaded sounds, then check length, pitch and the silence after the end. They also check that a
 * song plays the same again from its start, and that a missing sound font or damaged data is
 * refused.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/platform/audio/AudioTestKit.h"

namespace zelvo {
namespace {

using test::Mix;
using test::MixRate;
using test::Ms;
using test::Render;

// Seven bits a byte, most significant group first, with the high bit set on every byte but the
// last. For example 192 gives 0x81 0x40.
std::string Number(uint32_t Value) {  // a variable-length quantity
  std::string Out(1, static_cast<char>(Value & 0x7F));
  while (Value >>= 7) Out.insert(Out.begin(), static_cast<char>(0x80 | (Value & 0x7F)));
  return Out;
}

// Big-endian, as MIDI chunk lengths and header fields are.
std::string Big(uint32_t Value, int Bytes) {
  std::string Out;
  for (int I = Bytes - 1; I >= 0; --I) Out.push_back(static_cast<char>(Value >> (8 * I) & 0xFF));
  return Out;
}

std::string Chunk(const std::string& Id, const std::string& Body) { return Id + Big(Body.size(), 4) + Body; }

// A meta event at delta 0 giving microseconds per quarter in three bytes.
std::string Tempo(uint32_t MicrosPerQuarter) { return Number(0) + "\xFF\x51\x03" + Big(MicrosPerQuarter, 3); }
// The explicit length of 3 keeps the trailing NUL byte in the string.
std::string End(uint32_t Delta) { return Number(Delta) + std::string("\xFF\x2F\x00", 3); }
// A flute's A4 (440 Hz) held for Ticks, then silence for Rest.
std::string Note(uint32_t Ticks, uint32_t Rest) {
  // A program change, then note on, then note off after Ticks, then end of track after Rest.
  return Number(0) + "\xC0\x49" + Number(0) + "\x90\x45\x64" + Number(Ticks) + "\x80\x45\x40" + End(Rest);
}

std::string Midi(int Format, const std::vector<std::string>& Tracks) {
  // The header gives format, track count and a division of 96 ticks per quarter.
  std::string Out = Chunk("MThd", Big(Format, 2) + Big(Tracks.size(), 2) + Big(96, 2));
  for (const std::string& T : Tracks) Out += Chunk("MTrk", T);
  return Out;
}

std::string Riff(const std::string& Midi) {
  // Sizes are written as two little-endian bytes followed by two zero bytes, so only files under
  // 64 KiB are encoded correctly.
  std::string Data = "data" + std::string(1, static_cast<char>(Midi.size() & 0xFF)) +
                     static_cast<char>(Midi.size() >> 8 & 0xFF) + std::string(2, '\0') + Midi;
  // An odd data chunk gets a zero pad byte, which the RIFF size below counts but the data size
  // does not.
  if (Midi.size() & 1) Data.push_back('\0');
  const size_t Size = 4 + Data.size();
  return "RIFF" + std::string(1, static_cast<char>(Size & 0xFF)) + static_cast<char>(Size >> 8 & 0xFF) +
         std::string(2, '\0') + "RMID" + Data;
}

class MidiTest : public ::testing::Test {
protected:
  std::string Write(const std::string& Name, const std::string& Bytes) {
    std::ofstream(Folder.File(Name), std::ios::binary) << Bytes;
    return Folder.File(Name);
  }

  test::TempFolder Folder;
  std::shared_ptr<audio::Output> Out = audio::Output::OpenLoopback(MixRate);
};

// At 96 ticks a quarter: half a second of the note, half a second of rest, whatever the tempo map.
TEST_F(MidiTest, MidiFilesPlayAsSongsAndSoundsForTheirLength) {
  struct Case {
    const char* Name;
    std::string Bytes;
  };
  // 500000 µs a quarter with 96 ticks gives 0.5 s. 250000 µs with 192 ticks gives 0.5 s. With no
  // tempo event the default is 500000 µs a quarter. 1000000 µs with 48 ticks gives 0.5 s.
  const Case Cases[] = {
      {"single track", Midi(0, {Tempo(500000) + Note(96, 96)})},
      {"tempo track and note track", Midi(1, {Tempo(250000) + End(0), Note(192, 192)})},
      {"no tempo: 120 beats a minute", Midi(0, {Note(96, 96)})},
      {"in a RIFF file", Riff(Midi(0, {Tempo(1000000) + Note(48, 48)}))},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Name = Write("song.mid", C.Bytes);
    auto Song = Out->OpenStream(Name);
    // Half a second of note plus half a second of rest, compared exactly.
    EXPECT_EQ(Song->Duration(), 1.0);
    Song->Run();
    const Mix M = Render(*Out, 1100 * Ms);
    EXPECT_GT(M.Level(0, 50 * Ms, 450 * Ms), 0.01);
    // The note's 440 Hz is allowed a 2 percent margin.
    EXPECT_NEAR(M.Pitch(0, 100 * Ms, 400 * Ms), 440.0, 440.0 * 0.02);
    EXPECT_LT(M.Level(0, 1000 * Ms, 1100 * Ms), 1e-4);  // the song is over
    EXPECT_EQ(Song->Position(), Song->Duration());

    auto Sound = Out->LoadSample(Name);
    Sound->Download();
    auto Path = Out->CreatePath(audio::PathKind::Stereo);
    Path->Play(*Sound);
    const Mix Again = Render(*Out, 1100 * Ms);
    // The loaded sound must sound as loud as the song did, within 0.002.
    EXPECT_NEAR(Again.Level(0, 50 * Ms, 450 * Ms), M.Level(0, 50 * Ms, 450 * Ms), 0.002);
    EXPECT_LT(Again.Level(0, 1000 * Ms, 1100 * Ms), 1e-4);
  }
}

TEST_F(MidiTest, ASongPlaysAgainFromItsStart) {
  auto Song = Out->OpenStream(Write("song.mid", Midi(0, {Note(96, 96)})));
  Song->Run();
  const Mix First = Render(*Out, 1000 * Ms);
  Song->SetPosition(0.0);
  Song->Run();
  const Mix Second = Render(*Out, 1000 * Ms);
  // Matching levels over the note show that playback started again from the first tick.
  EXPECT_NEAR(Second.Level(0, 0, 500 * Ms), First.Level(0, 0, 500 * Ms), 1e-4);
}

TEST_F(MidiTest, WithoutASoundFontOrWithDamagedDataTheFileIsRefused) {
  const std::string Good = Write("good.mid", Midi(0, {Note(96, 96)}));
  const std::string Whole = Midi(0, {Note(96, 96)});
  // Dropping the last 8 bytes removes the end-of-track event (4 bytes), the note-off (3) and its
  // delta (1). The track chunk still claims the full length.
  const std::string Cut = Write("cut.mid", Whole.substr(0, Whole.size() - 8));
  // A track holding only its end-of-track event, with no note to play.
  const std::string Empty = Write("empty.mid", Midi(0, {End(0)}));
  ::setenv("ZELVO_SOUNDFONT", Folder.File("none.sf2").c_str(), 1);
  try {
    Out->OpenStream(Good);
    ADD_FAILURE() << "opened";
  } catch (const audio::Error& E) {
    EXPECT_EQ(std::string(E.what()), "no sound font to play MIDI with (" + Folder.File("none.sf2") + " is none)");
  }
  ::unsetenv("ZELVO_SOUNDFONT");
  EXPECT_THROW(Out->OpenStream(Cut), audio::Error);
  EXPECT_THROW(Out->LoadSample(Empty), audio::Error);
}

}  // namespace
}  // namespace zelvo
