#pragma once
// The periodic timer component, served on the main thread through the message queue.
#include <cstdint>
#include <functional>

#include "platform/os/Classes.h"

namespace zelvo {

// Calls OnTimer every Interval milliseconds while Enabled, from whichever pump runs the queue.
// Ticks do not pile up: while one waits in the queue no other is posted.
class TTimer : public TComponent {
public:
  // Enabled, 1000 ms, as the toolkit's timer starts.
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  // Whether the timer runs.
  bool Enabled() const { return FEnabled; }
  // Starts or stops it; starting again counts the interval from now.
  void SetEnabled(bool Value);
  // Milliseconds between ticks; 0 stops the ticks.
  uint32_t Interval() const { return FInterval; }
  // Sets the interval and counts it from now.
  void SetInterval(uint32_t Value);

  // The tick handler; a tick without one does nothing.
  std::function<void(TObject* Sender)> OnTimer;

private:
  void UpdateTimer();
  void StopTimer();
  static uint32_t TimerCallback(uint32_t Interval, void* Param);
  static void Tick(void* Param);

  bool FEnabled = true;
  uint32_t FInterval = 1000;
  int FSdlTimer = 0;
  uint64_t FSerial = 0;
};

}  // namespace zelvo
