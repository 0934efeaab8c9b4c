#pragma once
// The main thread's side of a test's worker threads: their synchronized calls served in turn.
#include <cstdint>

#include "platform/os/Thread.h"

namespace zelvo::test {

// Serves synchronized calls until Done holds, sleeping on the thread signal between rounds.
template <class F>
void ServeUntil(F Done) {
  while (!Done()) {
    const uint64_t Seen = ThreadSignalCount();
    CheckSynchronize();
    if (Done()) break;
    WaitForThreadSignal(Seen);
  }
}

}  // namespace zelvo::test
