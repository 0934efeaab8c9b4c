/*
 * Tests the worker thread class against the main thread's message loop. Synchronize on a worker
 * queues a call and blocks until the main thread runs it through CheckSynchronize, ProcessMessages
 * or WaitFor. ThreadSignalCount and WaitForThreadSignal let the main thread sleep until a worker
 * posts. The count is always read before the step that may trigger the signal, so a signal
 * arriving before the wait is not missed. The hooks and the nice values set by SetPriority are
 * checked as well.
 */
#include "platform/os/Thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "tests/support/ServeThreads.h"

namespace zelvo {
namespace {

// Runs Body on the worker and records its kernel thread id, which getpriority needs to read the
// worker's nice value.
class TTestThread : public TThread {
public:
  std::function<void(TTestThread&)> Body;
  std::atomic<int> Tid{0};
  // Terminate then Resume means a thread still suspended, either never started or parked, runs to
  // its end, so WaitFor cannot block forever. Bodies that loop on Terminated() leave their loop.
  ~TTestThread() override {
    Terminate();
    Resume();
    WaitFor();
  }
  using TThread::Synchronize;

protected:
  void Execute() override {
    Tid = static_cast<int>(gettid());
    Body(*this);
  }
};

using test::ServeUntil;

// Clears both hooks at scope end, even when an assertion returns early, so later tests run without
// them.
struct THooks {
  ~THooks() {
    SetWakeMainThreadHook(nullptr);
    SetProcessMessagesHook(nullptr);
  }
};

TEST(Thread, SynchronizedCallRunsOnTheMainThreadWhileTheWorkerWaits) {
  std::thread::id RanOn;
  std::atomic<bool> After{false};
  TTestThread T;
  T.Body = [&](TTestThread& Self) {
    Self.Synchronize([&] { RanOn = std::this_thread::get_id(); });
    After = true;
  };
  // A new thread starts suspended, and Body does not run before Resume.
  EXPECT_TRUE(T.Suspended());
  const uint64_t Seen = ThreadSignalCount();
  T.Resume();
  WaitForThreadSignal(Seen);  // the call has arrived
  // The worker is still blocked inside Synchronize until the main thread runs the call.
  EXPECT_FALSE(After);
  EXPECT_TRUE(CheckSynchronize());
  T.WaitFor();
  EXPECT_EQ(RanOn, std::this_thread::get_id());
  EXPECT_TRUE(After);
  EXPECT_TRUE(T.Finished());
  // A false result means no call was waiting.
  EXPECT_FALSE(CheckSynchronize());
}

TEST(Thread, HooksWakeTheMainThreadAndPumpItsMessages) {
  THooks Restore;
  std::atomic<int> Wakes{0};
  int Pumps = 0, Calls = 0;
  SetWakeMainThreadHook([&] { ++Wakes; });
  SetProcessMessagesHook([&] {
    ++Pumps;
    CheckSynchronize();
  });
  TTestThread T;
  T.Body = [&](TTestThread& Self) {
    for (int i = 0; i < 3; ++i) Self.Synchronize([&] { ++Calls; });
  };
  T.Resume();
  // Each pass pumps once, then sleeps until the next post unless the worker is done. Reading Seen
  // before the pump means a call posted during the pump ends the wait at once.
  while (!T.Finished()) {
    const uint64_t Seen = ThreadSignalCount();
    ProcessMessages();
    if (!T.Finished()) WaitForThreadSignal(Seen);
  }
  T.WaitFor();
  EXPECT_EQ(Calls, 3);
  // The wake hook fires once for each of the three Synchronize calls.
  EXPECT_EQ(Wakes, 3);
  EXPECT_GE(Pumps, 3);
}

TEST(Thread, SuspensionTakesEffectWhenTheSynchronizedCallReturns) {
  int Count = 0;
  TTestThread T;
  T.Body = [&](TTestThread& Self) {
    while (!Self.Terminated())
      Self.Synchronize([&] {
        // A Suspend made inside the call takes effect only when Synchronize returns, so Count
        // stops at exactly 2.
        if (++Count == 2) Self.Suspend();
      });
  };
  T.Resume();
  ServeUntil([&] { return T.Suspended(); });
  EXPECT_EQ(Count, 2);
  EXPECT_FALSE(CheckSynchronize());  // parked: nothing more arrives
  T.Resume();
  ServeUntil([&] { return Count >= 4; });
  EXPECT_FALSE(T.Suspended());
}

TEST(Thread, CheckSynchronizeRunsOnlyTheCallsQueuedWhenItStarted) {
  bool Second = false;
  TTestThread Late;
  Late.Body = [&](TTestThread& Self) { Self.Synchronize([&] { Second = true; }); };
  TTestThread Early;
  Early.Body = [&](TTestThread& Self) {
    Self.Synchronize([&] {
      // Runs on the main thread: let the other call arrive before this round ends.
      const uint64_t Seen = ThreadSignalCount();
      Late.Resume();
      WaitForThreadSignal(Seen);
    });
  };
  const uint64_t Seen = ThreadSignalCount();
  Early.Resume();
  WaitForThreadSignal(Seen);
  // The first round runs only Early's call. Late's call arrives during that round and waits for
  // the next one.
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_FALSE(Second);
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_TRUE(Second);
}

TEST(Thread, WaitForKeepsServingSynchronizedCalls) {
  int Calls = 0;
  TTestThread T;
  T.Body = [&](TTestThread& Self) {
    for (int i = 0; i < 5; ++i) Self.Synchronize([&] { ++Calls; });
  };
  T.Resume();
  // WaitFor runs the queued calls itself; without that, the worker would stay blocked in
  // Synchronize.
  T.WaitFor();
  EXPECT_EQ(Calls, 5);
}

TEST(Thread, ExceptionOfASynchronizedCallReachesTheWorker) {
  bool Caught = false;
  TTestThread T;
  T.Body = [&](TTestThread& Self) {
    try {
      // The exception is thrown on the main thread and rethrown to the worker from Synchronize.
      Self.Synchronize([] { throw std::runtime_error("refused"); });
    } catch (const std::runtime_error&) {
      Caught = true;
    }
  };
  T.Resume();
  T.WaitFor();
  EXPECT_TRUE(Caught);
}

TEST(Thread, PriorityOnlyEverLowersTheNiceValue) {
  // errno is cleared because -1 is a valid nice value as well as the error result of getpriority.
  errno = 0;
  const int Base = getpriority(PRIO_PROCESS, 0);
  TTestThread T;
  T.Body = [&](TTestThread& Self) {
    while (!Self.Terminated()) Self.Synchronize([] {});
  };
  auto Nice = [&] { return getpriority(PRIO_PROCESS, static_cast<id_t>(T.Tid.load())); };
  T.SetPriority(TThreadPriority::tpLower);  // applied when the body starts
  T.Resume();
  ServeUntil([&] { return T.Tid != 0; });
  CheckSynchronize();
  // Starting from a nice value of 0: tpLower gives 5, tpLowest gives 10, tpNormal leaves 10 while
  // Priority() reports tpNormal, and tpIdle gives 19, the cap.
  EXPECT_EQ(Nice(), std::min(19, Base + 5));
  T.SetPriority(TThreadPriority::tpLowest);
  EXPECT_EQ(Nice(), std::min(19, Base + 10));
  T.SetPriority(TThreadPriority::tpNormal);
  EXPECT_EQ(Nice(), std::min(19, Base + 10));
  EXPECT_EQ(T.Priority(), TThreadPriority::tpNormal);
  T.SetPriority(TThreadPriority::tpIdle);
  EXPECT_EQ(Nice(), 19);
}

}  // namespace
}  // namespace zelvo
