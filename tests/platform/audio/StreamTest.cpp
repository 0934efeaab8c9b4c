/*
 * Tests that stream a square-wave file to a loopback output, rendering a tenth of a second at a
 * time and checking the level heard and the position in seconds. Songs default to half the mix
 * rate, so the position counts the file's seconds rather than mix frames. Stop, Run and
 * SetPosition are checked for holding, resuming and moving the position, including moves past the
 * end. The last test uses the shared real-time output and waits for its thread to finish a song
 * alone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/platform/audio/AudioTestKit.h"

namespace zelvo {
namespace {

using test::Mix;
using test::MixRate;
using test::Render;

// The frames in one tenth of a second of mix, the step that most renders take.
constexpr int Tenth = MixRate / 10;

class StreamTest : public ::testing::Test {
protected:
  // Two seconds at half the mix rate: longer than what the stream keeps queued.
  std::unique_ptr<audio::Stream> Song(int Rate = MixRate / 2, double Seconds = 2.0,
                                      std::vector<double> Amplitudes = {0.5}) {
    const std::string Name = Folder.File("song.wav");
    test::WriteSquare(Name, Rate, static_cast<int>(Rate * Seconds), std::move(Amplitudes));
    return Out->OpenStream(Name);
  }

  test::TempFolder Folder;
  std::shared_ptr<audio::Output> Out = audio::Output::OpenLoopback(MixRate);
};

TEST_F(StreamTest, PlaysThroughWithoutGapsAndEndsExactlyAtItsDuration) {
  auto S = Song();
  EXPECT_EQ(S->Duration(), 2.0);
  EXPECT_EQ(S->Position(), 0.0);
  S->Run();
  // 19 tenths keep the position below the 2.0 s duration; each tenth moves it 0.1 s and stays at
  // full level, so refilling leaves no gap.
  for (int Block = 1; Block <= 19; ++Block) {
    SCOPED_TRACE(Block);
    const Mix M = Render(*Out, Tenth);
    EXPECT_GT(M.Level(0), 0.45);
    EXPECT_GT(M.Level(1), 0.45);
    EXPECT_NEAR(S->Position(), Block / 10.0, 0.005);
    EXPECT_LT(S->Position(), S->Duration());
  }
  // Two more tenths pass the end: the position stops at exactly the duration, and the next tenth
  // is silent.
  Render(*Out, 2 * Tenth);
  EXPECT_EQ(S->Position(), S->Duration());
  EXPECT_LT(Render(*Out, Tenth).Level(0), 1e-4);
  EXPECT_EQ(S->Position(), S->Duration());
}

TEST_F(StreamTest, RewindAfterTheEndPlaysAgain) {
  auto S = Song(MixRate, 0.5);
  S->Run();
  Render(*Out, 6 * Tenth);
  ASSERT_EQ(S->Position(), S->Duration());
  // A stream at its end plays again once it is rewound and Run again.
  S->SetPosition(0.0);
  EXPECT_EQ(S->Position(), 0.0);
  S->Run();
  EXPECT_GT(Render(*Out, Tenth).Level(0), 0.45);
  EXPECT_NEAR(S->Position(), 0.1, 0.005);
}

TEST_F(StreamTest, StopHoldsThePositionAndRunGoesOn) {
  auto S = Song();
  S->Run();
  Render(*Out, 5 * Tenth);
  S->Stop();
  const double Held = S->Position();
  EXPECT_NEAR(Held, 0.5, 0.005);
  // Frames are measured from 512 on, after the stop's fade.
  EXPECT_LT(Render(*Out, 3 * Tenth).Level(0, 512, 3 * Tenth), 1e-4);
  EXPECT_EQ(S->Position(), Held);
  S->Run();
  Render(*Out, Tenth);
  EXPECT_NEAR(S->Position(), Held + 0.1, 0.005);
}

TEST_F(StreamTest, SeekingPlaysFromThere) {
  auto S = Song();
  // A seek before Run sets the position, so from 1.5 s, four tenths of rendering reach 1.9 s.
  S->SetPosition(1.5);
  EXPECT_EQ(S->Position(), 1.5);
  S->Run();
  Render(*Out, 4 * Tenth);
  EXPECT_NEAR(S->Position(), 1.9, 0.005);
  Render(*Out, 2 * Tenth);
  EXPECT_EQ(S->Position(), S->Duration());
  S->SetPosition(99.0);  // past the end: at the end
  EXPECT_EQ(S->Position(), S->Duration());
}

TEST_F(StreamTest, ChannelsReachTheSpeakersUnchanged) {
  // A two-channel file at the mix rate reaches left and right unmixed, at 0.6 and 0.2.
  auto S = Song(MixRate, 0.5, {0.6, 0.2});
  S->Run();
  const Mix M = Render(*Out, Tenth);
  EXPECT_NEAR(M.Level(0), 0.6, 0.002);
  EXPECT_NEAR(M.Level(1), 0.2, 0.002);
}

TEST_F(StreamTest, MissingFileIsAnError) {
  EXPECT_THROW(Out->OpenStream(Folder.File("missing.ogg")), audio::Error);
}

// On a device that plays in real time nobody but the output's thread feeds the song.
TEST(StreamFeedTest, TheOutputsThreadKeepsASongGoingAlone) {
  test::TempFolder Folder;
  const std::string Name = Folder.File("song.wav");
  test::WriteSquare(Name, 96000, 57600, {0.5});  // 0.6 s, twice what the stream queues at once
  auto Out = audio::Output::Shared();
  auto S = Out->OpenStream(Name);
  S->Run();
  // Polls every 20 ms for up to five seconds; the position must reach the duration with no Render
  // call at all.
  const auto Give = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (S->Position() < S->Duration() && std::chrono::steady_clock::now() < Give)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(S->Position(), S->Duration());
}

}  // namespace
}  // namespace zelvo
