// The clock of a 70 Hz VGA display, for the hosts that show frames to people: a frame written
// whole is shown at the next tick, so the wave travels at the same speed on every machine.
#pragma once

#include <cstdint>
#include <ctime>

namespace endscreen {

// The VGA's refresh: a new frame is shown at each tick of a 70 Hz clock.
inline constexpr int64_t kTicksPerSecond = 70;
inline constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;

// Ticks fall at Origin + n / 70 s, computed from n rather than summed, so that they never drift.
class FrameClock {
 public:
  // When the frame written at `now` is to be shown: at the next tick when it is still ahead;
  // at once, keeping to the ticks, when that tick has just passed; and after a stall of a whole
  // tick or more the ticks start again from now instead of racing to catch up.
  int64_t ShowAt(int64_t now) {
    if (!started_) {
      StartAt(now);
      return now;
    }
    const int64_t next = TickTime(tick_ + 1);
    if (now <= next) {
      ++tick_;
      return next;
    }
    if (now < TickTime(tick_ + 2)) {
      ++tick_;
      return now;
    }
    StartAt(now);
    return now;
  }

  // Ticks from now on: the next frame is shown one tick after `now`.
  void StartAt(int64_t now) {
    started_ = true;
    origin_ = now;
    tick_ = 0;
  }
  // The next frame is shown at once, and the ticks count from there.
  void Restart() { started_ = false; }

 private:
  int64_t TickTime(int64_t tick) const {
    return origin_ + tick * kNanosecondsPerSecond / kTicksPerSecond;
  }

  bool started_ = false;
  int64_t origin_ = 0;
  int64_t tick_ = 0;
};

// The monotonic clock, in nanoseconds.
inline int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

}  // namespace endscreen
