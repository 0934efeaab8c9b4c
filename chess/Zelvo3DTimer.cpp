/*
 * Drives frames from the application's idle event. The constructor picks the performance counter,
 * or milliseconds when it has no frequency. OnTimer must be set before SetEnabled(true), or no
 * idle handler is installed.
 */
#include "chess/Zelvo3DTimer.h"

#include <utility>

#include "platform/os/Forms.h"

namespace zelvo {

TZelvo3DTimer::TZelvo3DTimer(TComponent* AOwner, TTimerClock AClock) : TComponent(AOwner), FClock(std::move(AClock)) {
  TickFrequency = FClock.Frequency();
  HighResolution = TickFrequency > 0;
  if (!HighResolution) {
    // The millisecond reading has 1 ms resolution already: there is no timer period to raise.
    TickFrequency = 1000;
    FLastReading = FClock.Milliseconds();
  }
  // The last call sets the cap: with the millisecond clock, 1000 / 999 gives MinTicks 1.
  SetMaxRate(10);
  SetMaxRate(999);
  PreviousIdle = Application().OnIdle;
}

TZelvo3DTimer::~TZelvo3DTimer() { Application().OnIdle = nullptr; }

void TZelvo3DTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (Value) {
    LastTick = Now();
    FpsStart = LastTick;
    FrameCount = 0;
    FramesPerSecond = 0;
  }
  UpdateTimer();
}

void TZelvo3DTimer::SetMaxRate(int32_t Rate) {
  if (Rate == FMaxRate) return;
  FMaxRate = Rate;
  if (Rate > 0) FMinTicks = static_cast<int32_t>(TickFrequency / Rate);
}

void TZelvo3DTimer::UpdateTimer() {
  if (FEnabled && OnTimer) {
    Application().OnIdle = [this](TObject* Sender, bool& Done) { Tick(Sender, Done); };
  } else {
    Application().OnIdle = nullptr;
  }
}

int64_t TZelvo3DTimer::Now() {
  if (HighResolution) return FClock.Counter();
  const uint32_t Reading = FClock.Milliseconds();
  // Unsigned subtraction survives the wrap: a reading of 5 after 4294967290 adds 11.
  FMilliseconds += static_cast<uint32_t>(Reading - FLastReading);
  FLastReading = Reading;
  return FMilliseconds;
}

void TZelvo3DTimer::Tick(TObject* Sender, bool& Done) {
  if (!FEnabled) return;
  Done = false;
  CurrentTick = Now();
  // Once a full second of ticks has passed, the frames counted in it become FramesPerSecond.
  if (CurrentTick - FpsStart >= TickFrequency) {
    FramesPerSecond = FrameCount;
    FrameCount = 0;
    FpsStart = CurrentTick;
  }
  const int64_t Elapsed = CurrentTick - LastTick;
  if (FMaxRate == 0 || Elapsed >= FMinTicks) {
    // For example, 16 ticks at 1000 ticks a second give 0.016 s.
    DeltaTime = static_cast<float>(static_cast<double>(Elapsed) / static_cast<double>(TickFrequency));
    if (OnTimer) OnTimer(this);
    // The reading from before the call: the time spent in OnTimer counts toward the next frame.
    LastTick = CurrentTick;
    ++FrameCount;
  }
  // Done stays false, so the loop keeps calling idle instead of waiting.
  if (PreviousIdle) PreviousIdle(Sender, Done);
}

}  // namespace zelvo
