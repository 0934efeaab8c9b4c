#pragma once
// The system clocks: the high-resolution performance counter and the millisecond tick count.
#include <cstdint>

namespace zelvo {

// Ticks of the performance counter; steady, never goes back.
int64_t PerformanceCounter();
// Performance-counter ticks per second; 0 would mean there is no such counter (never here).
int64_t PerformanceFrequency();
// Milliseconds of the steady clock as a 32-bit count that wraps after about 49.7 days; stands in
// for both the system tick count and the multimedia timer's reading.
uint32_t TickCount();
// Milliseconds of the steady clock as a 64-bit count, which never wraps.
int64_t TickCount64();

}  // namespace zelvo
