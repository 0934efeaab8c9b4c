#include "platform/os/Thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <mutex>
#include <vector>

namespace zelvo {

namespace {

struct TSyncCall {
  const TThread::TThreadMethod* Method;
  bool Done = false;
  std::exception_ptr Error;
};

// One queue for the process, as the main thread is one; its lock also guards the workers' states.
struct TSyncQueue {
  std::mutex Lock;
  std::condition_variable CallDone;
  std::condition_variable Signal;
  std::vector<TSyncCall*> Calls;
  uint64_t Signals = 0;
  std::function<void()> Wake;
  std::function<void()> Pump;
};

TSyncQueue& Queue() {
  static TSyncQueue Instance;
  return Instance;
}

// Static initialisation runs on the main thread.
const std::thread::id MainThreadId = std::this_thread::get_id();

void RaiseSignal(std::unique_lock<std::mutex>&) {
  ++Queue().Signals;
  Queue().Signal.notify_all();
}

int NiceOffset(TThreadPriority Priority) {
  switch (Priority) {
    case TThreadPriority::tpIdle: return 19;
    case TThreadPriority::tpLowest: return 10;
    case TThreadPriority::tpLower: return 5;
    default: return 0;
  }
}

}  // namespace

bool IsMainThread() { return std::this_thread::get_id() == MainThreadId; }

TThread::TThread() {
  errno = 0;
  int Nice = getpriority(PRIO_PROCESS, 0);
  FBaseNice = errno == 0 ? Nice : 0;
}

TThread::~TThread() {
  Terminate();
  Resume();
  WaitFor();
}

void TThread::Resume() {
  std::unique_lock<std::mutex> Guard(Queue().Lock);
  FSuspendRequested = false;
  if (FState == TState::NotStarted) {
    if (Terminated()) return;  // ended before it began: nothing to run
    FState = TState::Running;
    FThread = std::thread([this] { Run(); });
  } else if (FState == TState::Parked) {
    FState = TState::Running;
    FRelease.notify_all();
  }
}

void TThread::Suspend() {
  std::unique_lock<std::mutex> Guard(Queue().Lock);
  if (FState != TState::Finished) FSuspendRequested = true;
}

bool TThread::Suspended() const {
  std::unique_lock<std::mutex> Guard(Queue().Lock);
  return FState == TState::NotStarted || FState == TState::Parked;
}

bool TThread::Finished() const {
  std::unique_lock<std::mutex> Guard(Queue().Lock);
  return FState == TState::Finished;
}

void TThread::WaitFor() {
  if (!FThread.joinable()) return;
  if (IsMainThread()) {
    for (;;) {
      uint64_t Seen;
      {
        std::unique_lock<std::mutex> Guard(Queue().Lock);
        if (FState == TState::Finished) break;
        Seen = Queue().Signals;
      }
      CheckSynchronize();
      std::unique_lock<std::mutex> Guard(Queue().Lock);
      Queue().Signal.wait(Guard, [&] { return FState == TState::Finished || Queue().Signals != Seen; });
    }
  }
  FThread.join();
}

void TThread::SetPriority(TThreadPriority Value) {
  FPriority.store(Value);
  ApplyPriority();
}

void TThread::ApplyPriority() {
  int Tid = FTid.load();
  if (Tid == 0) return;  // applied when the body starts
  int Target = std::min(19, FBaseNice + NiceOffset(FPriority.load()));
  errno = 0;
  int Current = getpriority(PRIO_PROCESS, static_cast<id_t>(Tid));
  // Raising a thread's priority again needs a privilege we do not ask for.
  if (errno == 0 && Target > Current) setpriority(PRIO_PROCESS, static_cast<id_t>(Tid), Target);
}

void TThread::Synchronize(const TThreadMethod& Method) {
  if (IsMainThread()) {
    Method();
    return;
  }
  TSyncQueue& Q = Queue();
  TSyncCall Call{&Method, false, nullptr};
  std::function<void()> Wake;
  {
    std::unique_lock<std::mutex> Guard(Q.Lock);
    Q.Calls.push_back(&Call);
    Wake = Q.Wake;
  }
  // Wake the main thread before signalling, so that a waiter that sees the signal finds the call posted.
  if (Wake) Wake();
  std::unique_lock<std::mutex> Guard(Q.Lock);
  RaiseSignal(Guard);
  Q.CallDone.wait(Guard, [&] { return Call.Done; });
  if (FSuspendRequested && !Terminated()) {
    FState = TState::Parked;
    RaiseSignal(Guard);
    FRelease.wait(Guard, [&] { return FState != TState::Parked; });
  }
  Guard.unlock();
  if (Call.Error) std::rethrow_exception(Call.Error);
}

void TThread::Run() {
  FTid.store(static_cast<int>(gettid()));
  ApplyPriority();
  try {
    Execute();
  } catch (...) {
    // As with the toolkit's thread class, an exception ends the body and nothing else.
  }
  std::unique_lock<std::mutex> Guard(Queue().Lock);
  FState = TState::Finished;
  RaiseSignal(Guard);
}

bool CheckSynchronize() {
  TSyncQueue& Q = Queue();
  std::vector<TSyncCall*> Calls;
  {
    std::unique_lock<std::mutex> Guard(Q.Lock);
    Calls.swap(Q.Calls);
  }
  // Only the calls queued now: an idle worker queues its next one at once.
  for (TSyncCall* Call : Calls) {
    try {
      (*Call->Method)();
    } catch (...) {
      Call->Error = std::current_exception();
    }
    std::unique_lock<std::mutex> Guard(Q.Lock);
    Call->Done = true;  // the worker may free Call from here on
    Q.CallDone.notify_all();
  }
  return !Calls.empty();
}

void SetWakeMainThreadHook(std::function<void()> Hook) {
  std::unique_lock<std::mutex> Guard(Queue().Lock);
  Queue().Wake = std::move(Hook);
}

void SetProcessMessagesHook(std::function<void()> Hook) {
  std::unique_lock<std::mutex> Guard(Queue().Lock);
  Queue().Pump = std::move(Hook);
}

void ProcessMessages() {
  std::function<void()> Pump;
  {
    std::unique_lock<std::mutex> Guard(Queue().Lock);
    Pump = Queue().Pump;
  }
  if (Pump)
    Pump();
  else
    CheckSynchronize();
}

uint64_t ThreadSignalCount() {
  std::unique_lock<std::mutex> Guard(Queue().Lock);
  return Queue().Signals;
}

void WaitForThreadSignal(uint64_t Seen) {
  std::unique_lock<std::mutex> Guard(Queue().Lock);
  Queue().Signal.wait(Guard, [&] { return Queue().Signals != Seen; });
}

}  // namespace zelvo
