#pragma once
// The frame timer: ticks from the application's idle event, so the message loop never waits, and
// calls OnTimer at most MaxRate times a second with the time since the last call.
#include <cstdint>
#include <functional>

#include "platform/os/Classes.h"
#include "platform/os/Clock.h"

namespace zelvo {

// Where the timer reads the time: the performance counter, or the millisecond reading where the
// counter's frequency is 0 (there is no counter). Tests put their own clock here.
struct TTimerClock {
  std::function<int64_t()> Counter = PerformanceCounter;
  std::function<int64_t()> Frequency = PerformanceFrequency;
  std::function<uint32_t()> Milliseconds = TickCount;
};

class TZelvo3DTimer : public TComponent {
public:
  explicit TZelvo3DTimer(TComponent* AOwner, TTimerClock AClock = {});
  // Takes the idle handler away, whatever it is.
  ~TZelvo3DTimer() override;

  bool Enabled() const { return FEnabled; }
  // Enabling starts the clock and the frame count afresh and installs the idle tick (when OnTimer
  // is set); disabling removes the application's idle handler.
  void SetEnabled(bool Value);
  // The cap on OnTimer calls per second; 0 lifts it.
  void SetMaxRate(int32_t Rate);
  int32_t MaxRate() const { return FMaxRate; }
  // The least number of clock ticks between two OnTimer calls.
  int32_t MinTicks() const { return FMinTicks; }
  // The application's idle handler while the timer runs: at most one OnTimer call, then the
  // handler that was installed when the timer was made.
  void Tick(TObject* Sender, bool& Done);

  // The frame callback.
  std::function<void(TObject* Sender)> OnTimer;

  // Seconds between the last two OnTimer calls: the frame time.
  float DeltaTime = 0.0f;
  // OnTimer calls counted in the last completed second.
  int32_t FramesPerSecond = 0;
  // The clock is the performance counter.
  bool HighResolution = false;
  // Clock ticks per second.
  int64_t TickFrequency = 0;

private:
  void UpdateTimer();
  int64_t Now();

  TTimerClock FClock;
  std::function<void(TObject* Sender, bool& Done)> PreviousIdle;
  int64_t LastTick = 0;
  int64_t CurrentTick = 0;
  int64_t FpsStart = 0;
  int32_t FrameCount = 0;
  bool FEnabled = false;
  int32_t FMaxRate = 0;
  int32_t FMinTicks = 0;
  // The millisecond reading widened to 64 bits by its differences, so that its wrap after
  // 49.7 days of uptime does not stop the frames.
  uint32_t FLastReading = 0;
  int64_t FMilliseconds = 0;
};

}  // namespace zelvo
