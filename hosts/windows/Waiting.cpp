// Waiting: each frame shown at the next tick of the 70 Hz clock, and every wait of the run spent
// handling the window's messages and the console's events.
// mmsystem.h stands on windows.h's types, so it comes second, out of the sorted order.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <algorithm>

#include "hosts/windows/WindowsHost.h"

namespace endscreen::windows {

namespace {

// Windows 10 1803's flag for a timer that keeps to its due time without a raised timer resolution;
// older headers lack it, and older systems refuse it (then the plain timer serves).
constexpr DWORD kHighResolutionTimer = 0x00000002;

}  // namespace

int64_t SteadyNow() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const int64_t ticks = now.QuadPart;
  return ticks / frequency * kNanosecondsPerSecond +
         ticks % frequency * kNanosecondsPerSecond / frequency;
}

void WindowsHost::StartTimer() {
  // Sleeps and timers to the millisecond, for the 70 Hz ticks; a high-resolution timer where the
  // system has one.
  timeBeginPeriod(1);
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
  if (timer_ == nullptr) timer_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
}

void WindowsHost::StopTimer() { timeEndPeriod(1); }

void WindowsHost::HoldPicture(int64_t nanoseconds) { WaitUntil(SteadyNow() + nanoseconds); }

void WindowsHost::WaitUntil(int64_t when, bool until_message) {
  for (;;) {
    PumpMessages();
    const int64_t now = SteadyNow();
    if (now >= when) return;
    // The timer counts in 100 ns units; a negative due time is relative.
    LARGE_INTEGER due;
    due.QuadPart = -std::max<int64_t>(1, (when - now) / 100);
    HANDLE handles[] = {timer_, console_events_.Wake()};
    if (timer_ != nullptr && SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE) != 0) {
      MsgWaitForMultipleObjectsEx(2, handles, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    } else {
      MsgWaitForMultipleObjectsEx(1, handles + 1,
                                  static_cast<DWORD>((when - now + 999'999) / 1'000'000),
                                  QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    if (until_message) {
      PumpMessages();
      return;
    }
  }
}

bool WindowsHost::KeystrokeWaiting() {
  PumpMessages();
  return keys_.Waiting();
}

KeystrokeWord WindowsHost::TakeKeystroke() {
  for (;;) {
    PumpMessages();
    if (keys_.Waiting()) return keys_.Take();
    WaitUntil(SteadyNow() + kNanosecondsPerSecond / 20, true);
  }
}

}  // namespace endscreen::windows
