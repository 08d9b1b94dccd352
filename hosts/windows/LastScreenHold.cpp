// The end of the run as the user sees it: the credits held in the window until read, the "^C"
// of a break in the display loop kept in view a moment, then the window closed and the console
// put back as it was found.
#include "driver/Program.h"
#include "hosts/windows/WindowsHost.h"

namespace endscreen::windows {

namespace {

// How long the window stays with its last picture after a break in the display loop, so that
// the "^C" drawn there is read: about a second, cut short by a key or the close button.
constexpr int64_t kBreakShownNanoseconds = kNanosecondsPerSecond;

}  // namespace

uint8_t WindowsHost::HoldLastScreen(uint8_t status) {
  ending_ = true;
  key_seen_ = false;
  if (window_ == nullptr || close_seen_) return status;
  if (screen_ == Screen::WindowText) {
    // The window is the only place the credits can be read: it stays until a key or the close
    // button, woken when the cursor's blinking changes what it shows.
    for (;;) {
      const BlinkPhase before = text_phase_;
      UpdateTextRaster();
      if (!(text_phase_ == before)) Redraw();
      WaitUntil(SteadyNow() + kNanosecondsPerSecond * static_cast<int64_t>(kCursorBlinkFrames) /
                                  kTicksPerSecond / 4,
                true);
      if (close_seen_) return kStatusUserBreak;
      if (key_seen_) return status;
    }
  }
  if (screen_ == Screen::WindowGraphics && break_pressed_ && status == kStatusUserBreak) {
    const int64_t until = SteadyNow() + kBreakShownNanoseconds;
    while (SteadyNow() < until && !key_seen_ && !close_seen_) WaitUntil(until, true);
  }
  return status;
}

void WindowsHost::EndProcess(uint8_t status) {
  if (!ending_) status = HoldLastScreen(status);
  ending_ = true;
  CloseWindow();
  console_.Detach();
  StopTimer();
  ExitProcess(status);
}

}  // namespace endscreen::windows
