/*
 * Plays songs through TOstrelMusic into a loopback audio output and measures the rendered signal,
 * so each test checks what is heard, not just flags. Songs are half-second square-wave files
 * written to a temporary folder. A song must be loaded and prepared before Play has any effect.
 * The tests cover playing to the end and starting again, stopping, failed and empty loads, case
 * and separators in paths, and freeing the component while songs play.
 */
#include <gtest/gtest.h>

#include "engine/ostrel/OstrelMusic.h"
#include "tests/platform/audio/AudioTestKit.h"

namespace zelvo {
namespace {

using test::MixRate;
using test::Render;

// One tenth of a second, in samples at the mixer rate.
constexpr int Tenth = MixRate / 10;

class OstrelMusicTest : public ::testing::Test {
protected:
  // A half-second song, loaded and prepared as the music manager does.
  TSongListItem* AddSong(bool Prepare = true) {
    const std::string Name = Folder.File("song" + std::to_string(Music->Songs()->Count()) + ".wav");
    test::WriteSquare(Name, 22050, 11025, {0.5});
    TSongListItem* Song = Music->Songs()->Add();
    Song->Loop = true;
    Song->LoadFromFile(Name);
    if (Prepare) Song->Prepare();
    return Song;
  }

  test::TempFolder Folder;
  // Out is declared before Music, so the output already exists when the component is constructed.
  std::shared_ptr<audio::Output> Out = audio::Output::OpenLoopback(MixRate);
  TComponent Owner{nullptr};
  TOstrelMusic* Music = new TOstrelMusic(&Owner);
};

TEST_F(OstrelMusicTest, SongPlaysToItsEndAndAnotherPlayStartsItAgain) {
  TSongListItem* Song = AddSong();
  EXPECT_TRUE(Song->Loaded);
  Song->Play();
  EXPECT_GT(Render(*Out, 4 * Tenth).Level(0), 0.45);
  EXPECT_TRUE(Song->IsPlaying());
  Render(*Out, 2 * Tenth);
  EXPECT_FALSE(Song->IsPlaying());  // its position reached its duration
  // The position stops at the song's length of 0.5 seconds.
  EXPECT_EQ(Song->Stream->Position(), 0.5);
  EXPECT_LT(Render(*Out, Tenth).Level(0), 1e-4);

  Song->Play();
  EXPECT_TRUE(Song->IsPlaying());
  EXPECT_GT(Render(*Out, Tenth).Level(0), 0.45);
  // A second Play starts again from the beginning, so one tenth of a second in, the position is
  // about 0.1.
  EXPECT_NEAR(Song->Stream->Position(), 0.1, 0.005);
}

TEST_F(OstrelMusicTest, StoppedSongIsSilentYetCountsAsPlaying) {
  TSongListItem* Song = AddSong();
  Song->Play();
  Render(*Out, 2 * Tenth);
  Song->Stop();
  EXPECT_TRUE(Song->IsPlaying());  // rewound to its start, which is before its end
  EXPECT_FALSE(Song->Stream);      // and holding no voice or file until it plays again
  EXPECT_LT(Render(*Out, 2 * Tenth).Level(0, 512, 2 * Tenth), 1e-4);
  Song->Play();
  ASSERT_TRUE(Song->Stream);
  EXPECT_GT(Render(*Out, Tenth).Level(0), 0.45);
  EXPECT_NEAR(Song->Stream->Position(), 0.1, 0.005);  // from its start
}

TEST_F(OstrelMusicTest, OnlyAPreparedSongPlays) {
  TSongListItem* Song = AddSong(false);
  Song->Play();
  // An unprepared song stays silent when played.
  EXPECT_LT(Render(*Out, Tenth).Level(0), 1e-4);
  Music->PrepareAll();
  EXPECT_TRUE(Song->Prepared);
  Song->Play();
  EXPECT_GT(Render(*Out, Tenth).Level(0), 0.45);
}

TEST_F(OstrelMusicTest, FileNameMayUseBackslashesAndAnyCase) {
  Folder.Folder("Music");
  test::WriteSquare(Folder.File("Music/theme.wav"), MixRate, 4410, {0.5});
  TSongListItem* Song = Music->Songs()->Add();
  // The path uses upper case and a backslash, yet still finds the lower-case file in the Music
  // folder.
  Song->LoadFromFile(Folder.File("") + "MUSIC\\Theme.wav");
  Song->Prepare();
  Song->Play();
  EXPECT_GT(Render(*Out, 2000).Level(0), 0.45);
}

TEST_F(OstrelMusicTest, FailedLoadRaisesAndLeavesASilentSong) {
  TSongListItem* Song = Music->Songs()->Add();
  const std::string Name = Folder.File("missing.mp3");
  try {
    Song->LoadFromFile(Name);
    ADD_FAILURE() << "loaded";
  } catch (const std::runtime_error& E) {
    // The message carries the full path followed by the system's error text.
    EXPECT_EQ(std::string(E.what()), "Error loading file: " + Name + ": No such file or directory");
  }
  EXPECT_FALSE(Song->Loaded);
  EXPECT_FALSE(Song->IsPlaying());
  Song->Prepare();
  Song->Play();
  Song->Stop();
  EXPECT_FALSE(Song->IsPlaying());
}

TEST_F(OstrelMusicTest, EmptyFileNameChangesNothing) {
  TSongListItem* Song = AddSong();
  const audio::Stream* Before = Song->Stream.get();
  // An empty name keeps the loaded stream and the Loaded flag, while FileName still becomes empty.
  Song->LoadFromFile("");
  EXPECT_TRUE(Song->Loaded);
  EXPECT_EQ(Song->Stream.get(), Before);
  EXPECT_EQ(Song->FileName, "");
}

TEST_F(OstrelMusicTest, FreeingTheComponentWhileSongsPlayIsSafe) {
  AddSong()->Play();
  AddSong()->Play();
  Render(*Out, Tenth);
  // Deleting the component while two songs play removes it from its owner and leaves the output
  // silent.
  delete Music;
  EXPECT_EQ(Owner.ComponentCount(), 0);
  EXPECT_LT(Render(*Out, Tenth).Level(0, 512, Tenth), 1e-4);
}

}  // namespace
}  // namespace zelvo
