#pragma once
// Worker threads and the calls they hand to the main thread, as the toolkit's thread class has them.
// A worker's synchronized call waits in a queue until the main thread runs it through
// CheckSynchronize; the application loop learns of new calls through the wake hook.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/os/Classes.h"
#include "platform/os/ThreadPriority.h"

namespace zelvo {

class TThread : public TObject {
public:
  using TThreadMethod = std::function<void()>;

  // Always created suspended: the body starts with the first Resume.
  TThread();
  // Ends the thread as a last resort; a derived class must end it in its own destructor.
  ~TThread() override;

  // Starts the body, or releases a suspension.
  void Resume();
  // Asks for a suspension; it takes effect when the worker's next synchronized call returns.
  void Suspend();
  // True while the body has not started or the worker is parked in a suspension.
  bool Suspended() const;
  // True once the body has returned.
  bool Finished() const;
  void Terminate() { FTerminated.store(true); }
  bool Terminated() const { return FTerminated.load(); }
  // Waits until the body has returned; on the main thread it keeps running synchronized calls.
  void WaitFor();

  TThreadPriority Priority() const { return FPriority.load(); }
  // Maps to the thread's nice value; only ever lowers it (tpNormal and above leave it unchanged).
  void SetPriority(TThreadPriority Value);

protected:
  virtual void Execute() = 0;
  // Runs Method on the main thread and waits for it (at once when called on the main thread).
  void Synchronize(const TThreadMethod& Method);

private:
  enum class TState { NotStarted, Running, Parked, Finished };
  void Run();
  void ApplyPriority();

  std::thread FThread;
  TState FState = TState::NotStarted;   // guarded by the queue's lock
  bool FSuspendRequested = false;       // guarded by the queue's lock
  std::condition_variable FRelease;
  std::atomic<bool> FTerminated{false};
  std::atomic<TThreadPriority> FPriority{TThreadPriority::tpNormal};
  std::atomic<int> FTid{0};
  int FBaseNice = 0;
};

// Runs the synchronized calls queued when it starts; returns whether it ran any.
bool CheckSynchronize();
// Installs the function a worker calls after queuing a synchronized call (nullptr: none).
void SetWakeMainThreadHook(std::function<void()> Hook);
// Installs the application's message pump for ProcessMessages (nullptr: CheckSynchronize alone).
void SetProcessMessagesHook(std::function<void()> Hook);
// Dispatches the application's pending messages, synchronized calls among them.
void ProcessMessages();
// Counts the arrivals of synchronized calls and the parking and ending of workers.
uint64_t ThreadSignalCount();
// Blocks until ThreadSignalCount differs from Seen.
void WaitForThreadSignal(uint64_t Seen);
// Whether the caller is the main thread.
bool IsMainThread();

}  // namespace zelvo
