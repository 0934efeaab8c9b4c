#pragma once
// Serving the network events in tests: bounded waits on loopback connections.
#include <chrono>
#include <functional>
#include <thread>

#include "platform/net/Net.h"

namespace zelvo::net::test {

// Serves events until Done holds; false when it still does not after a few seconds.
inline bool PumpUntil(const std::function<bool()>& Done) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < Deadline) {
    ProcessEvents();
    if (Done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Serves events for a while, for what must not happen.
inline void PumpFor(std::chrono::milliseconds Time) {
  const auto Deadline = std::chrono::steady_clock::now() + Time;
  while (std::chrono::steady_clock::now() < Deadline) {
    ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace zelvo::net::test
