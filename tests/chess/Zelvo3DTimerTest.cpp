#include "chess/Zelvo3DTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/os/Forms.h"

namespace zelvo {
namespace {

// A clock that moves only when told.
struct FakeClock {
  int64_t Ticks = 0;
  int64_t Frequency = 0;
  uint32_t Milliseconds = 0;

  TTimerClock Clock() {
    return TTimerClock{[this] { return Ticks; }, [this] { return Frequency; }, [this] { return Milliseconds; }};
  }
};

class FrameTimer : public ::testing::Test {
protected:
  void SetUp() override { Application().OnIdle = nullptr; }
  void TearDown() override { Application().OnIdle = nullptr; }

  // A timer on the fake clock whose OnTimer counts its calls and records the frame time.
  std::unique_ptr<TZelvo3DTimer> MakeTimer(int64_t Frequency) {
    Clock.Frequency = Frequency;
    auto Timer = std::make_unique<TZelvo3DTimer>(nullptr, Clock.Clock());
    Timer->OnTimer = [this, T = Timer.get()](TObject* Sender) {
      EXPECT_EQ(Sender, T);
      ++Frames;
      LastDelta = T->DeltaTime;
    };
    return Timer;
  }

  // One pass of the application's idle handler; returns its Done.
  bool Idle() {
    bool Done = true;
    auto Handler = Application().OnIdle;
    if (Handler) Handler(nullptr, Done);
    return Done;
  }

  FakeClock Clock;
  int Frames = 0;
  float LastDelta = -1.0f;
};

TEST_F(FrameTimer, CapIs999PerSecondOnEveryClock) {
  struct Case {
    int64_t Frequency;
    bool HighResolution;
    int64_t TickFrequency;
    int32_t MinTicks;
  };
  const Case Cases[] = {
      {3579545, true, 3579545, 3583},
      {1000000000, true, 1000000000, 1001001},
      {0, false, 1000, 1},  // no performance counter: the millisecond reading
  };
  for (const Case& C : Cases) {
    auto Timer = MakeTimer(C.Frequency);
    EXPECT_EQ(Timer->HighResolution, C.HighResolution) << C.Frequency;
    EXPECT_EQ(Timer->TickFrequency, C.TickFrequency) << C.Frequency;
    EXPECT_EQ(Timer->MaxRate(), 999) << C.Frequency;
    EXPECT_EQ(Timer->MinTicks(), C.MinTicks) << C.Frequency;
    EXPECT_FALSE(Timer->Enabled());
  }
}

TEST_F(FrameTimer, ATickShortOfTheCapMakesNoFrameButCallsThePreviousIdleHandler) {
  int Previous = 0;
  Application().OnIdle = [&](TObject*, bool& Done) {
    ++Previous;
    EXPECT_FALSE(Done);
  };
  auto Timer = MakeTimer(3579545);
  Timer->SetEnabled(true);
  Clock.Ticks = 3582;
  EXPECT_FALSE(Idle());
  EXPECT_EQ(Frames, 0);
  EXPECT_EQ(Previous, 1);
  Clock.Ticks = 3583;
  EXPECT_FALSE(Idle());
  EXPECT_EQ(Frames, 1);
  EXPECT_EQ(Previous, 2);
  EXPECT_FLOAT_EQ(LastDelta, 3583.0f / 3579545.0f);
}

TEST_F(FrameTimer, CountsAtMost999FramesASecond) {
  // 999000 ticks a second make the cap exactly 1000 ticks; the idle loop comes every tick.
  auto Timer = MakeTimer(999000);
  Timer->SetEnabled(true);
  int FramesInFirstSecond = 0;
  for (Clock.Ticks = 1; Clock.Ticks < 999000; ++Clock.Ticks) {
    Idle();
    EXPECT_EQ(Timer->FramesPerSecond, 0) << "before one full second, at " << Clock.Ticks;
  }
  FramesInFirstSecond = Frames;
  EXPECT_EQ(FramesInFirstSecond, 998);  // none at the moment of enabling
  for (; Clock.Ticks <= 3 * 999000; ++Clock.Ticks) Idle();
  EXPECT_EQ(Timer->FramesPerSecond, 999);
  EXPECT_EQ(Frames, 3 * 999);
  EXPECT_FLOAT_EQ(LastDelta, 1000.0f / 999000.0f);
}

TEST_F(FrameTimer, FrameTimeCountsFromEnablingAndIncludesTheTimeSpentInTheFrame) {
  Clock.Ticks = 5000000;
  auto Timer = MakeTimer(1000000);
  Timer->SetEnabled(true);
  Clock.Ticks += 250000;
  Timer->SetEnabled(true);  // already on: the clock is not started again
  Clock.Ticks += 250000;
  // The first frame takes two seconds.
  Timer->OnTimer = [&](TObject*) {
    ++Frames;
    LastDelta = Timer->DeltaTime;
    if (Frames == 1) Clock.Ticks += 2000000;
  };
  Idle();
  EXPECT_FLOAT_EQ(LastDelta, 0.5f);
  Clock.Ticks += 1000;
  Idle();
  EXPECT_EQ(Frames, 2);
  EXPECT_FLOAT_EQ(LastDelta, 2.001f);  // not clamped
}

TEST_F(FrameTimer, AFrameThatRaisesLeavesTheClockAndCountAsTheyWere) {
  auto Timer = MakeTimer(1000000);
  Timer->SetEnabled(true);
  bool Raise = true;
  Timer->OnTimer = [&](TObject*) {
    if (Raise) throw std::runtime_error("frame");
    ++Frames;
    LastDelta = Timer->DeltaTime;
  };
  Clock.Ticks = 2000;
  EXPECT_THROW(Idle(), std::runtime_error);
  Raise = false;
  Clock.Ticks = 5000;
  Idle();
  EXPECT_FLOAT_EQ(LastDelta, 0.005f);  // from the enabling, not from the failed frame
  Clock.Ticks = 1000000;
  Idle();
  EXPECT_EQ(Timer->FramesPerSecond, 1);  // the failed frame is not counted
}

TEST_F(FrameTimer, MillisecondClockGoesOnOverItsWrap) {
  Clock.Milliseconds = 0xFFFFFFF0u;
  auto Timer = MakeTimer(0);
  Timer->SetEnabled(true);
  Clock.Milliseconds = 0x00000010u;  // 32 ms later, past the wrap
  Idle();
  EXPECT_EQ(Frames, 1);
  EXPECT_FLOAT_EQ(LastDelta, 0.032f);
  Clock.Milliseconds += 1;
  Idle();
  EXPECT_EQ(Frames, 2);
  EXPECT_FLOAT_EQ(LastDelta, 0.001f);
}

TEST_F(FrameTimer, DisablingOrFreeingRemovesTheIdleHandlerWhateverWasThereBefore) {
  int Previous = 0;
  Application().OnIdle = [&](TObject*, bool&) { ++Previous; };
  auto Timer = MakeTimer(1000000);
  Timer->SetEnabled(true);
  Clock.Ticks = 10000;
  EXPECT_FALSE(Idle());
  EXPECT_EQ(Frames, 1);
  EXPECT_EQ(Previous, 1);

  // A tick of a disabled timer touches nothing.
  auto Tick = Application().OnIdle;
  Timer->SetEnabled(false);
  EXPECT_FALSE(Application().OnIdle);
  bool Done = true;
  Clock.Ticks = 20000;
  Tick(nullptr, Done);
  EXPECT_TRUE(Done);
  EXPECT_EQ(Frames, 1);
  EXPECT_EQ(Previous, 1);

  // Enabled again: the previous handler is called again after each tick; freed: nothing is left.
  Timer->SetEnabled(true);
  Clock.Ticks = 30000;
  Idle();
  EXPECT_EQ(Frames, 2);
  EXPECT_EQ(Previous, 2);
  Application().OnIdle = [&](TObject*, bool&) { ++Previous; };
  Timer.reset();
  EXPECT_FALSE(Application().OnIdle);
}

TEST_F(FrameTimer, WithoutOnTimerNoIdleHandlerIsInstalled) {
  auto Timer = std::make_unique<TZelvo3DTimer>(nullptr, Clock.Clock());
  Timer->SetEnabled(true);
  EXPECT_TRUE(Timer->Enabled());
  EXPECT_FALSE(Application().OnIdle);
}

// The application's loop with the real clock: the tick keeps it from waiting for messages, so
// frames follow one another with no event in the queue.
TEST_F(FrameTimer, TheMessageLoopNeverWaitsWhileTheTimerRuns) {
  Application().Initialize();
  TZelvo3DTimer Timer(nullptr);
  int Count = 0;
  Timer.OnTimer = [&](TObject*) {
    if (++Count == 20) Application().Terminate();
  };
  Timer.SetEnabled(true);
  // A loop that waited would sit still until this watchdog's quit message.
  std::mutex Lock;
  std::condition_variable Over;
  bool Ended = false;
  std::thread Watchdog([&] {
    std::unique_lock<std::mutex> Guard(Lock);
    if (!Over.wait_for(Guard, std::chrono::seconds(5), [&] { return Ended; })) PostQuitMessage();
  });
  Application().Run();
  {
    std::lock_guard<std::mutex> Guard(Lock);
    Ended = true;
  }
  Over.notify_all();
  Watchdog.join();
  EXPECT_EQ(Count, 20);
  Timer.SetEnabled(false);
  Application().Finalize();
}

}  // namespace
}  // namespace zelvo
