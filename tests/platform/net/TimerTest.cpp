/*
 * Checks that a TNetTimer calls OnTimer only while enabled, with ticks driven by PumpFor and
 * PumpUntil, and that a handler may disable its own timer.
 */
#include <gtest/gtest.h>

#include "tests/support/NetTestKit.h"

namespace zelvo::net::test {
namespace {

TEST(NetTimer, TicksOnlyWhileEnabled) {
  TNetTimer Timer;
  int Ticks = 0;
  Timer.OnTimer = [&] { ++Ticks; };
  Timer.SetInterval(5);
  PumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(Ticks, 0) << "a new timer is disabled";
  Timer.SetEnabled(true);
  // Waiting for three ticks shows the timer repeats rather than firing once.
  EXPECT_TRUE(PumpUntil([&] { return Ticks >= 3; }));
  Timer.SetEnabled(false);
  const int Seen = Ticks;
  PumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(Ticks, Seen);
}

TEST(NetTimer, AHandlerMayStopItsTimer) {
  TNetTimer Timer;
  int Ticks = 0;
  Timer.OnTimer = [&] {
    ++Ticks;
    Timer.SetEnabled(false);
  };
  Timer.SetInterval(2);
  Timer.SetEnabled(true);
  EXPECT_TRUE(PumpUntil([&] { return Ticks > 0; }));
  PumpFor(std::chrono::milliseconds(20));
  // Exactly one tick: disabling inside the handler stops every later tick.
  EXPECT_EQ(Ticks, 1);
}

}  // namespace
}  // namespace zelvo::net::test
