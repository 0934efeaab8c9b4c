/*
 * Tests the engine's music service through a full engine whose audio mixes into a loopback output,
 * so tests can render samples and measure their level. Each test renders audio to move songs
 * along, then runs engine frames. Between them they check that looping songs restart only in the
 * frame after they end and that stopped songs stay silent. They also check that many plays leave
 * room for sound effects, how broken files are refused and logged, and that map loads start the
 * map's music.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Zelvo3DMapProperties.h"
#include "engine/ostrel/OstrelMusic.h"
#include "engine/services/Zelvo3DMusic.h"
#include "engine/services/Zelvo3DSound.h"
#include "tests/support/EngineFixture.h"
#include "tests/platform/audio/AudioTestKit.h"

namespace zelvo {
namespace {

using test::MixRate;
using test::Render;

// A tenth of a second in samples; both test songs last three tenths.
constexpr int Tenth = MixRate / 10;

// The engine on a device of its own, mixing into a loopback output, so that its frames run the
// music's frame step.
class EngineMusic : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    Folder.Folder("Music");
    test::WriteSquare(Folder.File("Music/Theme.wav"), MixRate, 3 * Tenth, {0.5});
    test::WriteSquare(Folder.File("Music/Other.wav"), MixRate, 3 * Tenth, {0.25});
    // The engine's root is the temp folder, so data paths like "Music\\Theme.wav" resolve inside
    // it.
    TZelvo3D_Engine& E = Make(Folder.File(""));
    E.InitDevice(Window->WindowID(), 64, 48, 32);
  }
  TZelvo3D_Music& Music() const { return *Engine->Music; }
  int Songs() const { return Music().Music->Songs()->Count(); }
  // Renders the given number of samples from the loopback and measures their level.
  double NextLevel(int Frames = Tenth) { return Render(*Out, Frames).Level(0, 512, Frames); }
  // One engine frame with a fixed step; the music's own per-frame step runs in Update, which is
  // where looping songs restart.
  void Frame() {
    ASSERT_TRUE(Engine->BeginFrame());
    Engine->Update(0.02f);
    Engine->EndFrame();
  }

  test::TempFolder Folder;
  std::shared_ptr<audio::Output> Out = audio::Output::OpenLoopback(MixRate);
};

TEST_F(EngineMusic, ALoopingSongStartsAgainInTheFrameAfterItsEnd) {
  ASSERT_TRUE(Music().Enabled);
  // The data path uses other letter case and backslashes than the file on disk, and still
  // resolves. The first song gets index 0.
  EXPECT_EQ(Music().PlayFile("MUSIC\\theme.wav"), 0);
  EXPECT_TRUE(Music().GetLoop(0));
  // Four tenths are rendered in all, past the song's three. It stops in the mixer and is reported
  // as not playing until a frame runs.
  EXPECT_GT(NextLevel(2 * Tenth), 0.45);
  Render(*Out, 2 * Tenth);
  EXPECT_FALSE(Music().IsPlaying(0));
  Frame();
  EXPECT_TRUE(Music().IsPlaying(0));
  EXPECT_GT(NextLevel(), 0.45);
}

TEST_F(EngineMusic, StoppedSongsStaySilentThroughFrames) {
  EXPECT_EQ(Music().PlayFile("Music\\Theme.wav"), 0);
  // The same file played twice gives two songs. Two 0.5 squares together lift the level above 0.9.
  EXPECT_EQ(Music().PlayFile("Music\\Theme.wav"), 1);
  EXPECT_GT(NextLevel(), 0.9);  // both sound
  Music().StopAll();
  for (int I = 0; I < 3; ++I) Frame();
  EXPECT_LT(NextLevel(4 * Tenth), 1e-4);
  // Stopping keeps the songs in the list; only a play starts one again.
  EXPECT_EQ(Songs(), 2);

  // A stopped song plays again from its start when asked.
  Music().PlaySong(1);
  EXPECT_GT(NextLevel(), 0.45);
  Music().StopSong(1);
  EXPECT_LT(NextLevel(), 1e-4);
}

TEST_F(EngineMusic, AThousandPlaysOfTheMapsMusicAllSoundAndLeaveVoicesForSoundEffects) {
  Folder.Folder("Sounds");
  test::WriteSquare(Folder.File("Sounds/Bell.wav"), MixRate, 3 * Tenth, {0.25});
  for (int I = 0; I < 1000; ++I) {
    // As every map load and the music exports do: stop all songs, then play the file as a new one.
    Music().StopAll();
    // StopAll does not reuse indexes: each play gets the next one, so the list reaches 1000
    // entries.
    ASSERT_EQ(Music().PlayFile("Music\\Theme.wav"), I);
    ASSERT_GT(Render(*Out, 1024).Level(0, 512, 1024), 0.45) << "play " << I;
  }
  EXPECT_EQ(Songs(), 1000);
  Music().StopAll();
  // Stopped songs must not hold the mixer's voices, or the bell would find none free.
  EXPECT_GE(Engine->Sound->PlayFile("Sounds\\Bell.wav"), 0);
  EXPECT_GT(NextLevel(), 0.05);
}

TEST_F(EngineMusic, AMissingOrUnreadableFilePlaysNothing) {
  Folder.Write("Music/Broken.wav", "not music");
  const size_t Before = Log.Lines().size();
  // A missing file and an empty name both give -1 and log nothing, unlike the unreadable file
  // below.
  EXPECT_EQ(Music().PlayFile("Music\\Missing.wav"), -1);
  EXPECT_EQ(Music().PlayFile(""), -1);
  EXPECT_EQ(Songs(), 0);
  EXPECT_EQ(Log.Lines().size(), Before);
  EXPECT_EQ(Music().PlayFile("Music\\Broken.wav"), -1);
  // The name as the data gives it, and why.
  EXPECT_EQ(Log.Lines().back(), "ERROR> Error loading file: Music\\Broken.wav: " + test::kUnknownFormatReasons);
  Frame();
  EXPECT_LT(NextLevel(), 1e-4);
}

TEST_F(EngineMusic, AFileWithNoSoundThatDecodesIsRefusedOnceAndNeverRestarted) {
  const std::string Cut = Folder.File("Music/Cut.ogg");
  ASSERT_TRUE(test::WriteTone(Cut, SF_FORMAT_OGG | SF_FORMAT_VORBIS, MixRate, MixRate / 10, {0.5}));
  std::filesystem::resize_file(Cut, std::filesystem::file_size(Cut) - 1);  // inside its only page
  const size_t Before = Log.Lines().size();
  // The truncated Ogg still opens but gives no samples; it is refused with a single error line.
  EXPECT_EQ(Music().PlayFile("Music\\Cut.ogg"), -1);
  ASSERT_EQ(Log.Lines().size(), Before + 1);
  EXPECT_EQ(Log.Lines().back(), "ERROR> Error loading file: Music\\Cut.ogg: no sound could be decoded");
  // Frames do not retry a refused file, so no second error line appears.
  for (int I = 0; I < 3; ++I) Frame();
  EXPECT_EQ(Log.Lines().size(), Before + 1);
  EXPECT_FALSE(Music().IsPlaying(0));
}

TEST_F(EngineMusic, TheMp3DecodersComplaintsReachTheLogWindow) {
  const std::string Name = Folder.File("Music/Damaged.mp3");
  ASSERT_TRUE(test::WriteTone(Name, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, MixRate, MixRate, {0.5}));
  {
    std::fstream File(Name, std::ios::in | std::ios::out | std::ios::binary);
    // Overwrites 500 bytes in the middle of the MP3 so the decoder meets bad frames while playing;
    // the file still opens as song 0.
    File.seekp(3000);
    File << std::string(500, '\xff');
  }
  ASSERT_EQ(Music().PlayFile("Music\\Damaged.mp3"), 0);
  for (int I = 0; I < 10; ++I) {
    Render(*Out, Tenth);
    Frame();
  }
  int Notes = 0;
  // Counts log lines whose start names the file, which is how the decoder's messages are written.
  for (const std::string& Line : Log.Lines()) Notes += Line.rfind("LOG> Damaged.mp3: ", 0) == 0;
  EXPECT_GT(Notes, 0);
}

TEST_F(EngineMusic, SongsOfEveryCodecLoop) {
  // Float samples once played as silence, and a GSM song could not be rewound.
  const std::pair<const char*, int> Files[] = {{"Float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                                               {"Gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610}};
  for (const auto& [File, Format] : Files) {
    SCOPED_TRACE(File);
    Music().StopAll();
    // 2400 samples at 8000 Hz last 0.3 s, so the four tenths rendered below run past the end, as
    // with the square songs.
    ASSERT_TRUE(test::WriteTone(Folder.File("Music/") + File, Format, 8000, 2400, {0.8}));
    const int Song = Music().PlayFile(std::string("Music\\") + File);
    ASSERT_GE(Song, 0);
    EXPECT_GT(NextLevel(2 * Tenth), 0.3);
    Render(*Out, 2 * Tenth);
    EXPECT_FALSE(Music().IsPlaying(Song));
    Frame();
    EXPECT_TRUE(Music().IsPlaying(Song));
    EXPECT_GT(NextLevel(2 * Tenth), 0.3);
  }
}

TEST_F(EngineMusic, AMapWithoutMusicPlaysNoneAndLogsNothing) {
  // Map music is switched on, so the music a map names is played on load.
  Engine->SetState(esMapMusic, 1);
  const size_t Before = Log.Lines().size();
  ASSERT_TRUE(Engine->LoadMapText("Zelvo3D v0.9 (DX9.2006)\r\n{?MAPINFO\r\nMapName=Quiet\r\nMapMusic=\r\nEND}\r\n",
                                  "Quiet.map"));
  EXPECT_EQ(Engine->MapProperties->Music, "");
  EXPECT_EQ(Songs(), 0);
  ASSERT_EQ(Log.Lines().size(), Before + 1);
  EXPECT_EQ(Log.Lines().back(), "LOG> Map file loaded: Quiet.map");

  ASSERT_TRUE(Engine->LoadMapText("Zelvo3D v0.9 (DX9.2006)\r\n{?MAPINFO\r\nMapMusic=Music\\Other.wav\r\nEND}\r\n",
                                  "Loud.map"));
  EXPECT_EQ(Songs(), 1);
  // Other.wav is a 0.25 square, so its level alone lies above 0.2.
  EXPECT_GT(NextLevel(), 0.2);
}

TEST_F(EngineMusic, AMapWhoseScriptClearsAndLoadsTheNextMapPlaysOnlyTheNextMapsMusic) {
  Engine->SetState(esMapMusic, 1);
  Engine->SetState(esStartScripts, 1);
  Folder.Write("Next.map", "Zelvo3D v0.9 (DX9.2006)\r\n{?MAPINFO\r\nMapMusic=Music\\Other.wav\r\nEND}\r\n");
  ASSERT_TRUE(Engine->LoadMapText("Zelvo3D v0.9 (DX9.2006)\r\n{?MAPINFO\r\nMapMusic=Music\\Theme.wav\r\nEND}\r\n"
                                  "{?SCRIPT\r\nChange\r\nLevelScript\r\nbegin\r\n  EngineClear;\r\n"
                                  "  EngineLoadMap('Next.map');\r\nend.\r\n\r\nEND}\r\n",
                                  "First.map"));
  EXPECT_EQ(Engine->MapProperties->Music, "Music\\Other.wav");
  EXPECT_EQ(Songs(), 1);
  const double Level = NextLevel();
  // Other.wav alone stays below 0.35; Theme.wav's 0.5 square, alone or with it, would pass that
  // bound.
  EXPECT_GT(Level, 0.2);
  EXPECT_LT(Level, 0.35);
}

}  // namespace
}  // namespace zelvo
