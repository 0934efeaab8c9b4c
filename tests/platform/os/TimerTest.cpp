/*
 * Tests the SDL-backed timer. Ticks arrive as SDL user events, and the application's message loop
 * turns them into OnTimer calls on the main thread. At most one tick waits in the queue at a time,
 * a disabled timer or an interval of 0 posts none, and a tick still queued for a deleted timer is
 * dropped.
 */
#include "platform/os/Timer.h"

#include <thread>

#include "tests/support/SdlFixture.h"

namespace zelvo {
namespace {

using Timer = SdlTest;

// Pumps the queue for about Ms milliseconds.
void PumpFor(int Ms) {
  const uint32_t End = SDL_GetTicks() + static_cast<uint32_t>(Ms);
  while (SDL_GetTicks() < End) {
    Application().ProcessMessages();
    SDL_Delay(1);
  }
}

// Counts up to 8 queued SDL user events without removing them.
int PendingUserEvents() { return SDL_PeepEvents(nullptr, 8, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT); }

TEST_F(Timer, TicksReachTheMainThroughTheLoop) {
  TComponent Owner(nullptr);
  auto* Ticker = NewComponent<TTimer>(&Owner);
  EXPECT_TRUE(Ticker->Enabled());
  // The defaults: enabled, with an interval of 1000 ms.
  EXPECT_EQ(Ticker->Interval(), 1000u);
  int Ticks = 0;
  const auto Main = std::this_thread::get_id();
  Ticker->SetInterval(5);
  Ticker->OnTimer = [&](TObject* Sender) {
    EXPECT_EQ(Sender, Ticker);
    EXPECT_EQ(std::this_thread::get_id(), Main);
    // Terminate makes Run return, so the loop ends after the third tick.
    if (++Ticks == 3) Application().Terminate();
  };
  Application().Run();
  EXPECT_EQ(Ticks, 3);
}

TEST_F(Timer, ADisabledTimerDoesNotTick) {
  TTimer Ticker(nullptr);
  int Ticks = 0;
  Ticker.OnTimer = [&](TObject*) { ++Ticks; };
  Ticker.SetInterval(2);
  Ticker.SetEnabled(false);
  PumpFor(40);
  EXPECT_EQ(Ticks, 0);
  Ticker.SetEnabled(true);
  PumpFor(40);
  EXPECT_GT(Ticks, 0);
  // An interval of 0 stops the ticks even though the timer stays enabled.
  Ticker.SetInterval(0);
  const int Before = Ticks;
  PumpFor(40);
  EXPECT_EQ(Ticks, Before);
}

TEST_F(Timer, TicksDoNotPileUpWhileTheQueueWaits) {
  TTimer Ticker(nullptr);
  Ticker.SetInterval(1);
  // About 60 one-millisecond intervals pass with no pumping, and exactly one event is queued: no
  // tick is posted while the previous one is still waiting.
  SDL_Delay(60);
  EXPECT_EQ(PendingUserEvents(), 1);
}

TEST_F(Timer, ATickOnItsWayToAFreedTimerIsDropped) {
  int Ticks = 0;
  auto* Ticker = new TTimer(nullptr);
  Ticker->OnTimer = [&](TObject*) { ++Ticks; };
  Ticker->SetInterval(1);
  SDL_Delay(30);
  ASSERT_EQ(PendingUserEvents(), 1);
  // The tick is still in the queue when the timer is freed, and processing it must not reach
  // OnTimer.
  delete Ticker;
  Application().ProcessMessages();
  EXPECT_EQ(Ticks, 0);
}

}  // namespace
}  // namespace zelvo
