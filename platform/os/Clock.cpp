/*
 * Reads the steady clock in nanoseconds for the performance counter and in milliseconds for the
 * tick counts.
 */
#include "platform/os/Clock.h"

#include <chrono>

namespace zelvo {

namespace {
using Steady = std::chrono::steady_clock;
}

int64_t PerformanceCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
}

// Matches the nanosecond units that PerformanceCounter returns.
int64_t PerformanceFrequency() { return 1000000000; }

uint32_t TickCount() {
  const auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch());
  // The cast keeps the low 32 bits, so the count wraps after 2^32 ms.
  return static_cast<uint32_t>(Ms.count());
}

int64_t TickCount64() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch()).count();
}

}  // namespace zelvo
