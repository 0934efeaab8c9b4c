/*
 * Tests the 3D sound component against a loopback audio output. Each test adds square-wave sound
 * items and plays them through audio paths. It then renders a number of frames and checks which
 * frames are audible and how loud each channel is. The fixture registers the component with a
 * plain owner, gives it a hand-set clock (Now) and one default path, index 0, which is the 3D
 * path; tests add stereo or further paths after it. An item counts as playing while its segment
 * still sounds or for a quarter second, 250 ticks, after Play on that clock.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ostrel/OstrelSound3D2.h"
#include "tests/platform/audio/AudioTestKit.h"

namespace zelvo {
namespace {

using test::Mix;
using test::MixRate;
using test::Render;

class OstrelSound3DTest : public ::testing::Test {
protected:
  // Clock must be set before any Play, because Play records its start time from it; the path must
  // be added before CreateAudioPaths builds it.
  OstrelSound3DTest() {
    Sound->Clock = [this] { return Now; };
    Sound->AudioPathList()->Add();
    Sound->CreateAudioPaths();
  }

  // A sound item playing a square wave of Frames frames, placed one unit ahead of the listener.
  TSoundListItem* AddSound(int Frames, double Amplitude = 0.5) {
    // Naming by the list's current count gives each added item its own file, so sounds added in
    // one test never overwrite each other.
    const std::string Name = Folder.File("sound" + std::to_string(Sound->SoundList()->Count()) + ".wav");
    test::WriteSquare(Name, MixRate, Frames, {Amplitude});
    TSoundListItem* Item = Sound->SoundList()->Add();
    Item->SetFileName(Name);
    Item->SetSoundPosition(0.0f, 0.0f, 1.0f);
    return Item;
  }
  TAudioPathListItem* PathAt(int Index) const { return Sound->AudioPathList()->GetItem(Index); }

  test::TempFolder Folder;
  // Members initialize in declaration order, so this output is open before Sound is built.
  std::shared_ptr<audio::Output> Out = audio::Output::OpenLoopback(MixRate);
  TComponent Owner{nullptr};
  // Registered with Owner; only the last test deletes it directly, and then checks that Owner no
  // longer lists it.
  TOstrelSound3D* Sound = new TOstrelSound3D(&Owner);
  // Tick value the component reads as its clock; tests move time by changing it.
  uint32_t Now = 1000;
};

TEST_F(OstrelSound3DTest, PlayedSoundIsHeardUntilStopped) {
  TSoundListItem* Item = AddSound(8820);
  // Play returns the path it used, which is path 0 when no AudioPathIndex is set.
  EXPECT_EQ(Item->Play(), PathAt(0));
  EXPECT_TRUE(Item->Loaded());
  EXPECT_EQ(Render(*Out, 2000).Audible(0, 2000), 2000);
  Now += 1000;
  // A second later the quarter-second window is over, so this holds only because the 8820-frame
  // sound has not yet been fully rendered.
  EXPECT_TRUE(Sound->IsPlaying());
  Item->Stop();
  // Stop clears the path's CurrentSound as well as silencing the item.
  EXPECT_EQ(PathAt(0)->CurrentSound, nullptr);
  EXPECT_FALSE(Sound->IsPlaying());
  EXPECT_EQ(Render(*Out, 2000).Audible(256, 2000), 0);
}

TEST_F(OstrelSound3DTest, PathVolumeAndPanAreHundredthsOfADecibel) {
  struct Case {
    int Given, Volume, Pan;
  };
  // Volume is the given value clamped to 0..100, minus 100, times 100: 30 gives -7000. Pan is
  // clamped to -100..100 and then multiplied by 100: -3 gives -300 and 150 gives 10000.
  const Case Cases[] = {{150, 0, 10000},    {100, 0, 10000}, {50, -5000, 5000}, {30, -7000, 3000},
                        {0, -10000, 0},     {-3, -10000, -300}, {-250, -10000, -10000}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Given);
    PathAt(0)->SetVolume(C.Given);
    PathAt(0)->SetPan(C.Given);
    EXPECT_EQ(PathAt(0)->PathVolume, C.Volume);
    EXPECT_EQ(PathAt(0)->PathPan, C.Pan);
  }
}

TEST_F(OstrelSound3DTest, VolumeAndPanReachTheMix) {
  TAudioPathListItem* Stereo = Sound->AudioPathList()->Add();
  Stereo->AudioPathType = TAudioPathType::aptStereo;
  Stereo->CreateAudioPath();
  struct Case {
    int Path, Volume, Pan;
    double Left, Right;  // as parts of the full level
  };
  // Reference level of a sound on the 3D path at full volume; the path-0 cases are measured
  // against it.
  const double Centre = [&] {
    TSoundListItem* Item = AddSound(2000);
    Item->Play();
    return Render(*Out, 2000).Level(0);
  }();
  // Volume 80 is -2000 hundredths, -20 dB, a factor of 0.1. On the stereo path, volume 90 gives
  // -10 dB, 10^-0.5, and pan 50 takes 50 dB, 10^-2.5, off the left side only.
  const Case Cases[] = {
      {0, 100, -100, Centre, Centre},  // the 3D path has no pan
      {0, 80, 0, Centre * 0.1, Centre * 0.1},
      {1, 100, 0, 0.5, 0.5},
      {1, 100, -100, 0.5, 0.0},
      {1, 90, 50, 0.5 * std::pow(10.0, -0.5) * std::pow(10.0, -2.5), 0.5 * std::pow(10.0, -0.5)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Path << " " << C.Volume << " " << C.Pan);
    TSoundListItem* Item = AddSound(2000);
    Item->AudioPathIndex = C.Path;
    Item->Volume = C.Volume;
    Item->Pan = C.Pan;
    Item->Play();
    const Mix M = Render(*Out, 2000);
    EXPECT_NEAR(M.Level(0), C.Left, 0.002);
    EXPECT_NEAR(M.Level(1), C.Right, 0.002);
  }
}

TEST_F(OstrelSound3DTest, SoundToTheLeftIsLouderOnTheLeft) {
  TSoundListItem* Item = AddSound(2000);
  Item->SetSoundPosition(-5.0f, 0.0f, 2.0f);
  Item->Play();
  // The position set on the item is handed to its path when it plays.
  EXPECT_FLOAT_EQ(PathAt(0)->PositionX, -5.0f);
  const Mix M = Render(*Out, 2000);
  EXPECT_GT(M.Level(0), 0.05);
  // For a source at x = -5, the left channel must be more than three times the right.
  EXPECT_GT(M.Level(0), 3 * M.Level(1));
}

TEST_F(OstrelSound3DTest, SoundCountsAsPlayingForAQuarterSecondAfterItsStart) {
  EXPECT_FALSE(Sound->IsPlaying());  // nothing in the list
  TSoundListItem* Item = AddSound(441);
  struct Case {
    uint32_t Start, Now;
    bool Playing;
  };
  // The sound itself is over after the first render: only the clock keeps it playing.
  const Case Cases[] = {{1000, 1000, true},          {1000, 1100, true},       {1000, 1249, true},
                        {1000, 1250, false},         {0xFFFFFFF0u, 0x50, true}, {0xFFFFFF00u, 0x10, false},
                        {0xFFFFFF00u, 0xFFFFFFF9u, true}};
  // Start and Now are unsigned and wrap. 0xFFFFFFF0 to 0x50 is 96 ticks, still playing; 0xFFFFFF00
  // to 0x10 is 272, over; 0xFFFFFF00 to 0xFFFFFFF9 is 249, still playing. 1249 is the last tick
  // inside the window.
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Start << " " << C.Now);
    Now = C.Start;
    Item->Play();
    Render(*Out, 2000);
    // The 441 frames finish within one 2000-frame render, so only the clock can keep the item
    // playing.
    ASSERT_FALSE(Item->Segment->IsPlaying());
    Now = C.Now;
    EXPECT_EQ(Item->IsPlaying(), C.Playing);
    EXPECT_EQ(Sound->IsPlaying(), C.Playing);
  }
}

TEST_F(OstrelSound3DTest, SoundStillSoundingCountsAsPlayingLater) {
  TSoundListItem* Item = AddSound(44100);
  Item->Play();
  Render(*Out, 2000);
  Now += 500;
  EXPECT_TRUE(Item->IsPlaying());
  // Rendering the rest of the 44100 frames ends the sound, and 500 ticks are already past the
  // window.
  Render(*Out, 44100);
  EXPECT_FALSE(Item->IsPlaying());
}

TEST_F(OstrelSound3DTest, LaterSoundOnAPathDisplacesTheEarlier) {
  TSoundListItem* First = AddSound(44100);
  TSoundListItem* Second = AddSound(44100);
  First->Play();
  Second->Play();
  EXPECT_EQ(PathAt(0)->CurrentSound, Second);
  EXPECT_FALSE(First->IsPlaying());
  EXPECT_TRUE(Second->IsPlaying());
  // Displacing only detaches the first item from the path; its segment goes on sounding.
  EXPECT_TRUE(First->Segment->IsPlaying());  // displaced, yet still sounding
}

TEST_F(OstrelSound3DTest, RepeatCountAndLoopAreTakenAtLoad) {
  TSoundListItem* Twice = AddSound(1000);
  Twice->RepeatCount = 2;
  Twice->Play();
  const Mix Three = Render(*Out, 5000);
  // RepeatCount 2 plays the 1000 frames three times in all.
  EXPECT_EQ(Three.Audible(0, 5000), 3000);

  TSoundListItem* Forever = AddSound(1000);
  Forever->Loop = true;
  Forever->Play();
  EXPECT_EQ(Render(*Out, 30000).Audible(0, 30000), 30000);
  // StopAll plus 250 ticks puts the loop past both its segment and the clock window.
  Sound->StopAll();
  Now += 250;
  EXPECT_FALSE(Sound->IsPlaying());
  EXPECT_EQ(Render(*Out, 2000).Audible(256, 2000), 0);
}

TEST_F(OstrelSound3DTest, UnloadAndReloadGiveTheSoundBack) {
  TSoundListItem* Item = AddSound(4000);
  Item->Load();
  Item->Unload();
  EXPECT_FALSE(Item->Loaded());
  // Unload frees the segment itself, not just the loaded flag.
  EXPECT_EQ(Item->Segment, nullptr);
  Item->Play();  // loads again
  EXPECT_TRUE(Item->Loaded());
  EXPECT_GT(Render(*Out, 2000).Level(0), 0.1);
}

TEST_F(OstrelSound3DTest, FileNameMayUseBackslashesAndAnyCase) {
  Folder.Folder("Sounds");
  test::WriteSquare(Folder.File("Sounds/select.wav"), MixRate, 2000, {0.5});
  TSoundListItem* Item = Sound->SoundList()->Add();
  // The folder and file name differ in case from the written file and use a backslash, yet the
  // file is found.
  Item->SetFileName(Folder.File("") + "sounds\\SELECT.wav");
  Item->SetSoundPosition(0.0f, 0.0f, 1.0f);
  Item->Play();
  EXPECT_GT(Render(*Out, 2000).Level(0), 0.1);
}

TEST_F(OstrelSound3DTest, MissingOrBrokenFileRaisesTheLoadError) {
  for (const std::string Name : {"missing.wav", "broken.wav"}) {
    TSoundListItem* Item = Sound->SoundList()->Add();
    Item->SetFileName(Folder.File(Name));
    if (Name == "broken.wav") Folder.Write(Name, "RIFF but no more");
    try {
      Item->Play();
      ADD_FAILURE() << Name << " played";
    } catch (const std::runtime_error& E) {
      // The file as given, and the decoders' reasons.
      const std::string Reasons = Name == "missing.wav" ? "No such file or directory"
                                                        : test::kUnknownFormatReasons;
      // The message is the fixed prefix, then the file name as given, then the reason.
      EXPECT_EQ(std::string(E.what()), "Error loading sound: " + Folder.File(Name) + ": " + Reasons);
    }
    // A failed load leaves the item unloaded and on no path.
    EXPECT_FALSE(Item->Loaded());
    EXPECT_EQ(Item->Path, nullptr);
  }
}

TEST_F(OstrelSound3DTest, PathIndexOutsideTheListRaisesTheIndexError) {
  TSoundListItem* Item = AddSound(1000);
  // With only path 0 in the list, both 1 and -1 lie outside it.
  for (int Index : {1, -1}) {
    Item->AudioPathIndex = Index;
    EXPECT_THROW(Item->Play(), EListError);
  }
}

TEST_F(OstrelSound3DTest, ListsOfSoundsAndModulesBelongToTheComponentOnly) {
  TComponent Plain(nullptr);
  const auto MessageOf = [](auto Make) {
    try {
      Make();
    } catch (const std::runtime_error& E) {
      return std::string(E.what());
    }
    return std::string("no error");
  };
  // Both collections refuse an owner that is not the component, throwing a runtime_error with this
  // text.
  EXPECT_EQ(MessageOf([&] { TSoundListCollection List(&Plain); }),
            "TSoundListCollection may only be created with TOstrelSound3D as owner");
  EXPECT_EQ(MessageOf([&] { TModListCollection List(&Plain); }),
            "TModListCollection may only be created with TOstrelSound3D as owner");
  EXPECT_EQ(Sound->ModList()->Count(), 0);
}

TEST_F(OstrelSound3DTest, ClearingOrFreeingWhileSoundsPlayIsSafe) {
  // A second path, index 1, so the loops below alternate between two paths.
  Sound->AudioPathList()->Add()->CreateAudioPath();
  for (int I = 0; I < 4; ++I) {
    TSoundListItem* Item = AddSound(1000);
    Item->Loop = true;
    Item->AudioPathIndex = I % 2;
    Item->Play();
  }
  Render(*Out, 1000);
  // Clear detaches every item from its path and silences the loops.
  Sound->SoundList()->Clear();
  EXPECT_EQ(PathAt(0)->CurrentSound, nullptr);
  EXPECT_EQ(PathAt(1)->CurrentSound, nullptr);
  EXPECT_EQ(Render(*Out, 2000).Audible(256, 2000), 0);

  for (int I = 0; I < 4; ++I) {
    TSoundListItem* Item = AddSound(1000);
    Item->Loop = true;
    Item->AudioPathIndex = I % 2;
    Item->Play();
  }
  Render(*Out, 1000);
  // Deleting the component while loops still play removes it from Owner and silences the output.
  delete Sound;
  EXPECT_EQ(Owner.ComponentCount(), 0);
  EXPECT_EQ(Render(*Out, 2000).Audible(256, 2000), 0);
}

}  // namespace
}  // namespace zelvo
