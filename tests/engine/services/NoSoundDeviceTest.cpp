/*
 * Runs the sound and music services with no audio device. Both log that they are disabled and add
 * no components to their owner. Sound emitters are still parsed, counted and indexed. Every play,
 * volume and stop call returns -1 or does nothing, and logs nothing more. main points the sound
 * library at a driver that does not exist before any test runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Zelvo3DLog.h"
#include "engine/services/Zelvo3DMusic.h"
#include "engine/services/Zelvo3DSound.h"
#include "tests/support/TempFolder.h"

namespace zelvo {
namespace {

TEST(NoSoundDeviceTest, SoundAndMusicRunDisabledWithEmittersStillRead) {
  TTempFolder Folder;
  Folder.Write("Sounds/Bell.wav", "RIFF");
  const std::string DataPath = Folder.Path + "/";
  TZelvo3DLogForm Log;
  // Global log target, reset at the end so it never points at the destroyed local.
  Zelvo3DLogForm = &Log;
  TComponent Owner(nullptr);
  TZelvo3D_Sound Sound(&Owner, DataPath);
  TZelvo3D_Music Music(DataPath, &Owner);
  EXPECT_EQ(Log.Lines(), (std::vector<std::string>{"LOG> Sound disabled", "LOG> Music Disabled"}));
  EXPECT_FALSE(Sound.Enabled);
  EXPECT_FALSE(Music.Enabled);
  EXPECT_EQ(Owner.ComponentCount(), 0);
  Sound.Initialize();
  Music.Initialize();

  EXPECT_TRUE(Sound.LoadMapBlock("{?SOUNDS\r\nSound=Bell;Vol=70;File=Sounds\\Bell.wav;\r\nSound=Two;\r\nEND}\r\n"));
  Sound.LoadAll();
  ASSERT_EQ(Sound.Count(), 2);
  EXPECT_EQ(Sound.Items(0)->Volume, 70);
  // No sound is loaded while disabled, so the emitter has no sound index.
  EXPECT_EQ(Sound.Items(0)->SoundIndex, -1);
  const int32_t ID = Sound.AddInfo("Added", "Sounds\\Bell.wav", "", 100, {});
  EXPECT_EQ(Sound.IndexOfID(ID), 2);
  EXPECT_EQ(Sound.PlayFile("Sounds\\Bell.wav"), -1);  // its emitter cannot sound
  EXPECT_EQ(Sound.PlayFile("Sounds\\Other.wav"), -1);
  // Index 5 is past the three emitters and is still taken without error or log line.
  for (int Index : {0, 1, 2, 5}) {
    Sound.PlayIndex(Index);
    Sound.SetVolume(Index, 10);
    Sound.Stop(Index);
  }
  Sound.StopAll();
  Sound.Clear();
  EXPECT_EQ(Sound.Count(), 0);

  EXPECT_EQ(Music.PlayFile("Sounds\\Bell.wav"), -1);
  EXPECT_EQ(Music.LastSongIndex(), -1);
  EXPECT_FALSE(Music.IsPlaying(0));
  Music.PlaySong(0);
  Music.StopAll();
  EXPECT_EQ(Log.Lines().size(), 2u);
  Zelvo3DLogForm = nullptr;
}

}  // namespace
}  // namespace zelvo

int main(int argc, char** argv) {
  // A driver that does not exist: the sound library then finds no device at all.
  setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
