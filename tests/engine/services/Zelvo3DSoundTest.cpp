/*
 * Tests for the sound service. A map's "{?SOUNDS" block becomes emitters, LoadAll loads their
 * files into the 3D sound list, and play, stop, volume and position then act on them by index.
 * PlayFile makes an emitter for a file on its first play and plays that same emitter again on
 * later calls. Whether anything is heard is measured by rendering the loopback output for a tenth
 * of a second and taking its level. Each test gets a fresh folder with two square-wave files, a
 * log for the service to write to, and an initialized service.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include "engine/core/Zelvo3DLog.h"
#include "engine/ostrel/OstrelSound3D2.h"
#include "engine/services/Zelvo3DSound.h"
#include "tests/platform/audio/AudioTestKit.h"

namespace zelvo {
namespace {

using test::MixRate;
using test::Render;

// Frames in a tenth of a second: MixRate / 10, so 4800 if MixRate were 48000.
constexpr int Tenth = MixRate / 10;

class SoundTest : public ::testing::Test {
protected:
  // The members are already built when this body runs, so the sound service's constructor cannot
  // write to Log yet. The two files exist before Initialize is called.
  SoundTest() {
    Zelvo3DLogForm = &Log;
    Folder.Folder("Sounds");
    test::WriteSquare(Folder.File("Sounds/Bell.wav"), MixRate, 2 * MixRate, {0.5});
    test::WriteSquare(Folder.File("Sounds/Horn.wav"), MixRate, 2 * MixRate, {0.5});
    Sound.Initialize();
  }
  // Clears the global so that no later code writes to this test's log after it is destroyed.
  ~SoundTest() override { Zelvo3DLogForm = nullptr; }

  // Mean level of the next tenth of a second, skipping the first few frames of any fade.
  double NextLevel() { return Render(*Out, Tenth).Level(0, 512, Tenth); }
  // Counts the items in the 3D list, which can differ from the number of emitters. The map block
  // gives three emitters but only two items, because one of its files is missing.
  int Items() const { return Sound.Sound3D->SoundList()->Count(); }

  // Members are built in declaration order, so Folder must come before Sound, which takes its path
  // from Folder.
  test::TempFolder Folder;
  std::shared_ptr<audio::Output> Out = audio::Output::OpenLoopback(MixRate);
  TZelvo3DLogForm Log;
  TComponent Owner{nullptr};
  TZelvo3D_Sound Sound{&Owner, Folder.File("")};
};

// Positions and scales are in hundred-thousandths: 100000 reads back as 1.0. The second line has
// no Sound= name, so it gets a generated name. The third line reuses Bell and points to a missing
// file.
const std::string Block =
    "{?SOUNDS\r\n"
    "Sound=Bell;Pos=(0,0,100000);Rot=(0,0,0);Scale=(100000,100000,100000);Vol=100;File=Sounds\\Bell.wav;\r\n"
    "Pos=(0,0,0);Vol=40;File=Sounds\\Horn.wav;\r\n"
    "Sound=Bell;File=Sounds\\Missing.wav;\r\n"
    "END}\r\n";

TEST_F(SoundTest, SoundLineReadsBackWhatItWrites) {
  TZelvo3D_SoundInfo Written(7, "Bell");
  Written.Position = {1.5f, -2, 0.25f};
  Written.Rotation = {0, 3.25f, 0};
  Written.Scale = {2, 2, 2};
  Written.Volume = 80;
  Written.FileName = "Sounds\\Bell.wav";
  std::string Line;
  Written.SaveToString(Line);
  // Each float is written times 100000: 1.5 becomes 150000, -2 becomes -200000 and 0.25 becomes
  // 25000.
  EXPECT_EQ(Line,
            "Sound=Bell;Pos=(150000,-200000,25000);Rot=(0,325000,0);Scale=(200000,200000,200000);Vol=80;"
            "File=Sounds\\Bell.wav;");
  TZelvo3D_SoundInfo Read(0, "");
  // Text after the last field is ignored, and the read still succeeds.
  EXPECT_TRUE(Read.LoadFromString(Line + "trailing"));
  std::string Again;
  Read.SaveToString(Again);
  EXPECT_EQ(Again, Line);
  // SoundIndex is not part of the line, so an info read from text stays at -1 until it is loaded.
  EXPECT_EQ(Read.SoundIndex, -1);
}

TEST_F(SoundTest, BlockMakesEmittersThatLoadAfterTheMap) {
  EXPECT_TRUE(Sound.LoadMapBlock(Block));
  ASSERT_EQ(Sound.Count(), 3);
  EXPECT_EQ(Sound.Items(1)->Name.rfind("$SoundCreateFromFile", 0), 0u);
  EXPECT_GT(Sound.Items(1)->Name.size(), std::string("$SoundCreateFromFile").size());
  EXPECT_EQ(Sound.IndexOfName("Bell"), 2);  // names need not be unique: the later wins
  EXPECT_EQ(Sound.IndexOfFile("Sounds\\Horn.wav"), 1);
  EXPECT_EQ(Sound.IndexOfID(Sound.Items(0)->ID), 0);
  EXPECT_EQ(Sound.Items(0)->SoundIndex, -1);

  // Only emitters whose files exist get list indices, in block order: 0 and 1.
  Sound.LoadAll();
  EXPECT_EQ(Sound.Items(0)->SoundIndex, 0);
  EXPECT_EQ(Sound.Items(1)->SoundIndex, 1);
  EXPECT_EQ(Sound.Items(2)->SoundIndex, -1);  // its file is missing: silently not loaded
  TSoundListItem* Bell = Sound.Sound3D->SoundList()->GetItem(0);
  EXPECT_TRUE(Bell->Loaded());
  EXPECT_EQ(Bell->SoundPositionZ, 1.0f);
  EXPECT_EQ(Bell->Volume, 100);
  EXPECT_EQ(Sound.Sound3D->SoundList()->GetItem(1)->Volume, 40);  // each emitter's own
  EXPECT_EQ(Items(), 2);

  // Its emitter cannot sound, so playing its file plays nothing.
  EXPECT_EQ(Sound.PlayFile("Sounds\\Missing.wav"), -1);
  EXPECT_EQ(Log.Lines().back(), "ERROR> Error loading sound: Sounds\\Missing.wav not found.");
  EXPECT_EQ(Sound.Count(), 3);
}

TEST_F(SoundTest, AnEmitterPlaysByIndexUntilStopped) {
  Sound.LoadMapBlock(Block);
  Sound.LoadAll();
  // Before any play, the output is expected to be silent, below 1e-4.
  EXPECT_LT(NextLevel(), 1e-4);
  Sound.PlayIndex(0);
  const double Level = NextLevel();
  EXPECT_GT(Level, 0.05);
  Sound.Stop(0);
  EXPECT_LT(NextLevel(), 1e-4);

  // A volume reaches the item only at its next play.
  Sound.PlayIndex(0);
  NextLevel();
  Sound.SetVolume(0, 50);
  EXPECT_NEAR(NextLevel(), Level, Level * 0.05);
  EXPECT_EQ(Sound.Items(0)->Volume, 100);
  Sound.PlayIndex(0);
  EXPECT_LT(NextLevel(), Level / 10);
  Sound.StopAll();
  NextLevel();
  // The map's volume of an emitter is heard from its first play.
  Sound.PlayIndex(1);
  EXPECT_LT(NextLevel(), Level / 10);
  Sound.StopAll();
  EXPECT_LT(NextLevel(), 1e-4);

  // Indices outside the list, and an emitter without an item, do nothing.
  for (int Index : {-1, 2, 3, 99}) {
    Sound.PlayIndex(Index);
    Sound.SetPosition(Index, {1, 2, 3});
    Sound.SetVolume(Index, 10);
    Sound.Stop(Index);
  }
  EXPECT_LT(NextLevel(), 1e-4);
  // SetPosition moves the list item but leaves the emitter's stored Position unchanged.
  Sound.SetPosition(1, {0, 5, 0});
  EXPECT_EQ(Sound.Sound3D->SoundList()->GetItem(1)->SoundPositionY, 5.0f);
  EXPECT_EQ(Sound.Items(1)->Position.y, 0.0f);
}

TEST_F(SoundTest, PlayingAFileMakesOneEmitterAndPlaysItAgain) {
  EXPECT_EQ(Sound.PlayFile("Sounds\\Bell.wav"), 0);
  // The first play of a file logs "Loaded and playing". A replay logs "Playing" followed by the
  // file name.
  EXPECT_EQ(Log.Lines().back(), "LOG> Loaded and playing: ");
  EXPECT_GT(NextLevel(), 0.05);
  const TZelvo3D_SoundInfo& Made = *Sound.Items(0);
  EXPECT_EQ(Made.Name, "Sounds\\Bell.wav");
  EXPECT_EQ(Made.Volume, 100);
  EXPECT_EQ(Made.Position.z, 0.0f);
  EXPECT_EQ(Made.SoundIndex, 0);

  Sound.Stop(0);
  // A replay at a new position still returns index 0 and adds neither an emitter nor an item.
  EXPECT_EQ(Sound.PlayFile("Sounds\\Bell.wav", {5, 5, 5}), 0);
  EXPECT_EQ(Log.Lines().back(), "LOG> Playing: Sounds\\Bell.wav");
  EXPECT_GT(NextLevel(), 0.05);
  EXPECT_EQ(Sound.Count(), 1);
  EXPECT_EQ(Items(), 1);

  EXPECT_EQ(Sound.PlayFile("Sounds\\Missing.wav"), -1);
  EXPECT_EQ(Log.Lines().back(), "ERROR> Error loading sound: Sounds\\Missing.wav not found.");
  // AddInfo refuses a missing file: it returns -1, logs the reason and adds no emitter.
  EXPECT_EQ(Sound.AddInfo("x", "Sounds\\Missing.wav", "", 100, {}), -1);
  EXPECT_EQ(Log.Lines().back(), "LOG> Couldnt add soundinfo: File not found");
  EXPECT_EQ(Sound.Count(), 1);
}

TEST_F(SoundTest, AnUnreadableFileIsLoggedAndNeverPlays) {
  Folder.Write("Sounds/Broken.wav", "not a sound");
  // Not even the first play, which makes the emitter, reports an index.
  EXPECT_EQ(Sound.PlayFile("Sounds\\Broken.wav"), -1);
  // The emitter keeps index 0 even though its item never loads. A second PlayFile returns -1 and
  // logs nothing more.
  EXPECT_EQ(Sound.Items(0)->SoundIndex, 0);
  EXPECT_FALSE(Sound.Sound3D->SoundList()->GetItem(0)->Loaded());
  ASSERT_EQ(Log.Lines().size(), 1u);  // and nothing says it plays
  EXPECT_EQ(Log.Lines()[0], "ERROR> Error loading sound: Sounds\\Broken.wav: " + test::kUnknownFormatReasons);
  EXPECT_LT(NextLevel(), 1e-4);
  EXPECT_EQ(Sound.PlayFile("Sounds\\Broken.wav"), -1);
  EXPECT_EQ(Log.Lines().size(), 1u);
  EXPECT_EQ(Sound.Count(), 1);
}

TEST_F(SoundTest, AFloatFileSoundsAtItsLevel) {
  // A float-format WAVEX tone at 0.5 amplitude must be heard above a level of 0.1.
  ASSERT_TRUE(test::WriteTone(Folder.File("Sounds/Float.wav"), SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, MixRate, MixRate,
                              {0.5}));
  EXPECT_EQ(Sound.PlayFile("Sounds\\Float.wav"), 0);
  EXPECT_GT(NextLevel(), 0.1);
}

TEST_F(SoundTest, APlayWithoutAVoiceToPlayOnReportsNoIndex) {
  // A second service that has not been initialized returns -1 and logs "Error playing sound" on
  // every play.
  TZelvo3D_Sound Unready{&Owner, Folder.File("")};  // no paths made yet
  EXPECT_EQ(Unready.PlayFile("Sounds\\Bell.wav"), -1);
  EXPECT_EQ(Log.Lines().back(), "ERROR> Error playing sound");
  EXPECT_EQ(Unready.PlayFile("Sounds\\Bell.wav"), -1);  // nor when played again
  EXPECT_LT(NextLevel(), 1e-4);
}

TEST_F(SoundTest, ClearStopsAndFreesEverything) {
  Sound.LoadMapBlock(Block);
  Sound.LoadAll();
  Sound.PlayIndex(0);
  EXPECT_GT(NextLevel(), 0.05);
  // Clear removes every emitter and every list item and silences the output.
  Sound.Clear();
  EXPECT_EQ(Sound.Count(), 0);
  EXPECT_EQ(Items(), 0);
  EXPECT_LT(NextLevel(), 1e-4);
  // The path stays: a file played after the clear sounds again.
  EXPECT_EQ(Sound.PlayFile("Sounds\\Horn.wav"), 0);
  EXPECT_GT(NextLevel(), 0.05);
}

}  // namespace
}  // namespace zelvo
