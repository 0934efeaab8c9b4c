/*
 * Tests that play square-wave samples through paths on a loopback output and measure the rendered
 * mix frame by frame. They cover how long a sound lasts, repeats, stopping, volume, pan, spatial
 * position and distance, freeing while playing, and bad input. The fixture opens the loopback at
 * the mix rate, writes each sample as a fresh file in a temporary folder, and renders only as many
 * frames as a test asks for. The last test checks that the open loopback is the shared output and
 * that a second one is refused.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/audio/AudioTestKit.h"

namespace zelvo {
namespace {

using audio::PathKind;
using test::Mix;
using test::MixRate;
using test::Render;

class PathTest : public ::testing::Test {
protected:
  // Writes a square wave of Frames frames, one amplitude per channel, under a name made unique by
  // the counter, then loads and downloads it, since Play refuses a sample that was not downloaded.
  // Repeats 0 plays once.
  std::unique_ptr<audio::Sample> Load(int Frames, std::vector<double> Amplitudes = {0.5}, uint32_t Repeats = 0) {
    const std::string Name = Folder.File("s" + std::to_string(++Files) + ".wav");
    test::WriteSquare(Name, MixRate, Frames, std::move(Amplitudes));
    auto S = Out->LoadSample(Name);
    S->Download();
    S->SetRepeats(Repeats);
    return S;
  }
  // A spatial path one unit straight ahead, where distance does not yet lower the level and left
  // and right stay equal.
  std::unique_ptr<audio::Path> Ahead(PathKind Kind = PathKind::Spatial) {
    auto P = Out->CreatePath(Kind);
    P->SetPosition(0.0f, 0.0f, 1.0f);
    return P;
  }

  test::TempFolder Folder;
  int Files = 0;
  // Each test opens its own loopback, which produces frames only when Render asks; OutputTest
  // shows that a second open is refused.
  std::shared_ptr<audio::Output> Out = audio::Output::OpenLoopback(MixRate);
};

TEST_F(PathTest, SampleSoundsToItsEndOrUntilStopped) {
  auto S = Load(4410);
  auto P = Ahead();
  P->Play(*S);
  EXPECT_TRUE(S->IsPlaying());
  Mix Whole = Render(*Out, 6000);
  // All 4410 frames of the sample are heard, and none of the 1590 frames rendered after it.
  EXPECT_EQ(Whole.Audible(0, 6000), 4410);
  EXPECT_FALSE(S->IsPlaying());

  P->Play(*S);
  EXPECT_EQ(Render(*Out, 2000).Audible(0, 2000), 2000);
  // Stopping the path ends the sample that plays on it.
  P->Stop();
  EXPECT_FALSE(S->IsPlaying());
  EXPECT_EQ(Render(*Out, 2000).Audible(256, 2000), 0);  // after the stop's short fade
}

TEST_F(PathTest, RepeatsPlayTheSampleAgainBackToBack) {
  struct Case {
    uint32_t Repeats;
    int Frames;
  };
  // 40 repeats of a short sample outgrow what is queued at once, so the feeding refills them.
  for (const Case& C : {Case{0, 1000}, Case{2, 1000}, Case{40, 500}}) {
    SCOPED_TRACE(C.Repeats);
    auto S = Load(C.Frames, {0.5}, C.Repeats);
    auto P = Ahead();
    P->Play(*S);
    // Repeats are extra plays: 2 repeats of 1000 frames make 3000 audible frames, and 40 repeats
    // of 500 frames make 20500.
    const int Expected = static_cast<int>(C.Repeats + 1) * C.Frames;
    const Mix M = Render(*Out, Expected + 3000);
    EXPECT_EQ(M.Audible(0, Expected), Expected);
    // The 3000 frames rendered past the end stay silent, so no play is added or left queued.
    EXPECT_EQ(M.Audible(Expected, M.Frames()), 0);
    EXPECT_FALSE(S->IsPlaying());
  }
}

TEST_F(PathTest, RepeatForeverLoopsUntilStopped) {
  // RepeatForever keeps a 500-frame sample going through 40000 rendered frames, 80 plays, with no
  // silent frame between them.
  auto S = Load(500, {0.5}, audio::RepeatForever);
  auto P = Ahead();
  P->Play(*S);
  EXPECT_EQ(Render(*Out, 40000).Audible(0, 40000), 40000);
  EXPECT_TRUE(S->IsPlaying());
  // Stopping the sample rather than the path ends it too.
  S->Stop();
  EXPECT_FALSE(S->IsPlaying());
  EXPECT_EQ(Render(*Out, 2000).Audible(256, 2000), 0);
}

TEST_F(PathTest, VolumeIsHundredthsOfADecibel) {
  for (int MilliBels : {0, -600, -2000, -10000, 500, -12000}) {
    SCOPED_TRACE(MilliBels);
    auto S = Load(2000);
    auto P = Out->CreatePath(PathKind::Mono);
    P->SetVolume(MilliBels);
    P->Play(*S);
    // Volume is clamped to -10000..0 hundredths of a decibel: -600 gives 0.5 × 10^-0.3 ≈ 0.251,
    // +500 is heard as 0 (0.5), and -12000 is heard as -10000.
    const double Expected = 0.5 * std::pow(10.0, std::clamp(MilliBels, -10000, 0) / 2000.0);
    const Mix M = Render(*Out, 2000);
    EXPECT_NEAR(M.Level(0), Expected, 0.002);
    EXPECT_NEAR(M.Level(1), Expected, 0.002);
  }
}

TEST_F(PathTest, PanLowersTheOppositeChannel) {
  struct Case {
    PathKind Kind;
    std::vector<double> Amplitudes;
    int Pan;
    double Left, Right;
  };
  // Pan lowers the opposite channel by its value in hundredths of a decibel. Pan 1000 lowers the
  // left by 10 dB to about 0.158, -2000 lowers the stereo right from 0.2 to 0.02, and 20000 leaves
  // the left silent.
  const Case Cases[] = {
      {PathKind::Mono, {0.5}, 0, 0.5, 0.5},
      {PathKind::Mono, {0.5}, -10000, 0.5, 0.0},
      {PathKind::Mono, {0.5}, 1000, 0.5 * std::pow(10.0, -0.5), 0.5},
      {PathKind::Mono, {0.6, 0.2}, 0, 0.4, 0.4},  // a mono path mixes the two channels into one
      {PathKind::Stereo, {0.6, 0.2}, 0, 0.6, 0.2},
      {PathKind::Stereo, {0.6, 0.2}, -2000, 0.6, 0.02},
      {PathKind::Stereo, {0.5}, 20000, 0.0, 0.5},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(C.Kind) << " pan " << C.Pan);
    auto S = Load(2000, C.Amplitudes);
    auto P = Out->CreatePath(C.Kind);
    P->SetPan(C.Pan);
    P->Play(*S);
    const Mix M = Render(*Out, 2000);
    EXPECT_NEAR(M.Level(0), C.Left, 0.002);
    EXPECT_NEAR(M.Level(1), C.Right, 0.002);
  }
}

TEST_F(PathTest, SpatialPathIgnoresPan) {
  auto S = Load(2000);
  auto P = Ahead();
  P->SetPan(-10000);
  P->Play(*S);
  const Mix M = Render(*Out, 2000);
  // On a spatial path pan -10000 would silence the right, yet the right stays above 0.1 and equal
  // to the left.
  EXPECT_GT(M.Level(1), 0.1);
  EXPECT_NEAR(M.Level(0), M.Level(1), 0.002);
}

TEST_F(PathTest, SpatialPositionPlacesTheSound) {
  auto S = Load(8000);
  auto P = Out->CreatePath(PathKind::Spatial);
  P->SetPosition(-3.0f, 0.0f, 0.0f);
  P->Play(*S);
  const Mix Left = Render(*Out, 2000);
  // At x = -3 the left is more than ten times the right, plus a margin.
  EXPECT_GT(Left.Level(0), 10 * Left.Level(1) + 0.05);
  P->SetPosition(3.0f, 0.0f, 0.0f);  // moves the sound while it plays
  const Mix Right = Render(*Out, 2000);
  // Only frames 1024 to 2000 are measured, which leaves time for the move to take hold.
  EXPECT_GT(Right.Level(1, 1024, 2000), 10 * Right.Level(0, 1024, 2000) + 0.05);
}

TEST_F(PathTest, LevelFallsWithDistanceBeyondOneUnit) {
  const auto LevelAt = [&](float Distance) {
    auto S = Load(2000);
    auto P = Out->CreatePath(PathKind::Spatial);
    P->SetPosition(0.0f, 0.0f, Distance);
    P->Play(*S);
    const Mix M = Render(*Out, 2000);
    return M.Level(0) + M.Level(1);
  };
  const double Unit = LevelAt(1.0f);
  ASSERT_GT(Unit, 0.3);
  // Levels are taken relative to distance 1: a nearer sound is no louder, and beyond one unit the
  // level halves as the distance doubles, 0.5 at 2 and 0.25 at 4.
  EXPECT_NEAR(LevelAt(0.5f) / Unit, 1.0, 0.01);
  EXPECT_NEAR(LevelAt(2.0f) / Unit, 0.5, 0.01);
  EXPECT_NEAR(LevelAt(4.0f) / Unit, 0.25, 0.01);
}

TEST_F(PathTest, SampleStopEndsItsPlaysOnEveryPathOnly) {
  auto S = Load(20000);
  auto Other = Load(20000, {0.25});
  auto A = Out->CreatePath(PathKind::Mono);
  auto B = Out->CreatePath(PathKind::Mono);
  A->Play(*S);
  B->Play(*S);
  // Path B plays S and Other at once, so stopping S must leave Other going; after the 256-frame
  // fade only Other's 0.25 is heard.
  B->Play(*Other);
  Render(*Out, 1000);
  S->Stop();
  EXPECT_FALSE(S->IsPlaying());
  EXPECT_TRUE(Other->IsPlaying());
  const Mix M = Render(*Out, 2000);
  EXPECT_NEAR(M.Level(0, 256, 2000), 0.25, 0.002);
}

TEST_F(PathTest, FreeingASampleOrPathWhileItPlaysIsSafe) {
  auto S = Load(20000, {0.5}, audio::RepeatForever);
  auto P = Ahead();
  P->Play(*S);
  Render(*Out, 500);
  // Freeing a sample that repeats forever silences it after the fade; freeing a path ends what it
  // plays in the same way.
  S.reset();
  EXPECT_EQ(Render(*Out, 2000).Audible(256, 2000), 0);

  auto T = Load(20000);
  P->Play(*T);
  Render(*Out, 500);
  P.reset();
  EXPECT_FALSE(T->IsPlaying());
  EXPECT_EQ(Render(*Out, 2000).Audible(256, 2000), 0);
}

TEST_F(PathTest, BadInputIsAnError) {
  // Both a missing file and a file that is not a sound are refused when loaded.
  EXPECT_THROW(Out->LoadSample(Folder.File("missing.wav")), audio::Error);
  EXPECT_THROW(Out->LoadSample(Folder.Write("text.wav", "not a sound\n")), audio::Error);

  const std::string Name = Folder.File("kept.wav");
  test::WriteSquare(Name, MixRate, 100, {0.5});
  auto NotDownloaded = Out->LoadSample(Name);
  auto P = Ahead();
  // A sample that was loaded but never downloaded cannot be played, and a NaN position is refused.
  EXPECT_THROW(P->Play(*NotDownloaded), audio::Error);
  EXPECT_THROW(P->SetPosition(NAN, 0.0f, 0.0f), audio::Error);
}

TEST(OutputTest, OneOutputAtATimeSharedByAll) {
  auto Loopback = audio::Output::OpenLoopback(MixRate);
  // Opening the loopback makes it the shared output, which runs at the rate it was opened with.
  EXPECT_EQ(audio::Output::Shared(), Loopback);
  EXPECT_THROW(audio::Output::OpenLoopback(MixRate), audio::Error);
  EXPECT_EQ(Loopback->Rate(), MixRate);
}

}  // namespace
}  // namespace zelvo
