#include "platform/os/Timer.h"

#include <SDL2/SDL.h>

#include <mutex>
#include <unordered_map>

#include "platform/os/Forms.h"

namespace zelvo {

namespace {

// Live timers by serial number. SDL's timer thread and the posted ticks reach a timer only through
// this table, so a timer may go away while a tick is on its way.
struct TTimerEntry {
  TTimer* Timer = nullptr;
  bool TickPending = false;
};

struct TTimerTable {
  std::mutex Mutex;
  std::unordered_map<uint64_t, TTimerEntry> Entries;
  uint64_t NextSerial = 1;
};

TTimerTable& Timers() {
  static TTimerTable Table;
  return Table;
}

void* SerialToParam(uint64_t Serial) { return reinterpret_cast<void*>(static_cast<uintptr_t>(Serial)); }
uint64_t ParamToSerial(void* Param) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(Param)); }

}  // namespace

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  TTimerTable& Table = Timers();
  std::lock_guard<std::mutex> Lock(Table.Mutex);
  FSerial = Table.NextSerial++;
  Table.Entries[FSerial].Timer = this;
  // The table lock is held, so the first tick cannot find a half-made timer.
  FSdlTimer = SDL_AddTimer(FInterval, &TTimer::TimerCallback, SerialToParam(FSerial));
}

TTimer::~TTimer() {
  StopTimer();
  TTimerTable& Table = Timers();
  std::lock_guard<std::mutex> Lock(Table.Mutex);
  Table.Entries.erase(FSerial);
}

void TTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateTimer();
}

void TTimer::SetInterval(uint32_t Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  UpdateTimer();
}

void TTimer::StopTimer() {
  if (FSdlTimer) SDL_RemoveTimer(FSdlTimer);
  FSdlTimer = 0;
}

void TTimer::UpdateTimer() {
  StopTimer();
  if (FEnabled && FInterval > 0)
    FSdlTimer = SDL_AddTimer(FInterval, &TTimer::TimerCallback, SerialToParam(FSerial));
}

uint32_t TTimer::TimerCallback(uint32_t Interval, void* Param) {
  // SDL's timer thread: post a tick unless one is still waiting.
  TTimerTable& Table = Timers();
  std::lock_guard<std::mutex> Lock(Table.Mutex);
  auto It = Table.Entries.find(ParamToSerial(Param));
  if (It == Table.Entries.end()) return 0;
  if (!It->second.TickPending) It->second.TickPending = PostCall(&TTimer::Tick, Param);
  return Interval;
}

void TTimer::Tick(void* Param) {
  TTimer* Timer = nullptr;
  {
    TTimerTable& Table = Timers();
    std::lock_guard<std::mutex> Lock(Table.Mutex);
    auto It = Table.Entries.find(ParamToSerial(Param));
    if (It == Table.Entries.end()) return;
    It->second.TickPending = false;
    Timer = It->second.Timer;
  }
  // A tick posted before the timer was stopped is not delivered.
  if (Timer->FEnabled && Timer->FSdlTimer && Timer->OnTimer) Timer->OnTimer(Timer);
}

}  // namespace zelvo
