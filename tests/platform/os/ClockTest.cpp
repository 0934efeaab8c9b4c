/*
 * Checks that PerformanceCounter, TickCount and TickCount64 all measure one 30 ms sleep within 2
 * ms of each other, and that the 32-bit count is the low half of the 64-bit count.
 */
#include "platform/os/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace zelvo {
namespace {

TEST(Clock, CounterAndTickCountAdvanceTogether) {
  ASSERT_GT(PerformanceFrequency(), 0);
  const int64_t Start = PerformanceCounter();
  const uint32_t StartMs = TickCount();
  const int64_t StartMs64 = TickCount64();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const double Seconds = static_cast<double>(PerformanceCounter() - Start) / static_cast<double>(PerformanceFrequency());
  // Unsigned subtraction gives the right span even if the 32-bit count wraps between the two
  // reads.
  const uint32_t Ms = TickCount() - StartMs;
  const int64_t Ms64 = TickCount64() - StartMs64;
  EXPECT_GE(Seconds, 0.029);
  EXPECT_LT(Seconds, 5.0);
  EXPECT_GE(Ms, 29u);
  EXPECT_NEAR(Seconds * 1000.0, static_cast<double>(Ms), 2.0);
  EXPECT_NEAR(Seconds * 1000.0, static_cast<double>(Ms64), 2.0);
  // The 32-bit count is the 64-bit one wrapped.
  const uint32_t Low = static_cast<uint32_t>(TickCount64());
  EXPECT_LE(TickCount() - Low, 1u);
}

}  // namespace
}  // namespace zelvo
