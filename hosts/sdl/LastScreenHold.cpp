// The end of the run as the user sees it: the credits held in the window until read, the "^C"
// of a break in the display loop kept in view a moment.
#include <algorithm>

#include "driver/Program.h"
#include "hosts/sdl/KeyTranslation.h"
#include "hosts/sdl/WindowHost.h"
#include "hosts/sdl/WindowLoss.h"

namespace endscreen::sdl {

namespace {

// How long the window stays with its last picture after a break in the display loop, so that
// the "^C" drawn there is read: about a second, cut short by a key or the close button.
constexpr int64_t kBreakShownNanoseconds = kNanosecondsPerSecond;

}  // namespace

uint8_t WindowHost::HoldLastScreen(uint8_t status) {
  if (screen_ == Screen::WindowText) return HoldTextScreen(status);
  if (screen_ == Screen::WindowGraphics && break_pressed_ && status == kStatusUserBreak) {
    HoldGraphicsScreen(MonotonicNanoseconds() + kBreakShownNanoseconds);
  }
  return status;
}

uint8_t WindowHost::HoldTextScreen(uint8_t status) {
  // The window is the only place the credits can be read: it stays until a key or the close
  // button, woken only when the blinking changes what it shows.
  for (;;) {
    ShowTextChanges(false);
    const int64_t now = MonotonicNanoseconds();
    const int64_t wait = text_screen_.NextBlink(now) - now;
    SDL_Event event;
    const int timeout = static_cast<int>(std::max<int64_t>(1, (wait + 999'999) / 1'000'000));
    if (signals_.Raised()) return kStatusUserBreak;
    if (SDL_WaitEventTimeout(&event, timeout) == 0) continue;
    do {
      switch (event.type) {
        case SDL_QUIT:
          return kStatusUserBreak;
        case SDL_SYSWMEVENT:
          if (IsWindowLoss(event, window_)) return kStatusUserBreak;
          break;
        case SDL_WINDOWEVENT:
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) return kStatusUserBreak;
          HandleWindowEvent(event.window);
          break;
        case SDL_KEYDOWN:
          if (IsFullscreenKey(event.key)) {
            if (event.key.repeat == 0) ToggleFullscreen();
          } else if (!IsModifierOrLock(event.key.keysym.scancode)) {
            return status;
          }
          break;
        default:
          break;
      }
    } while (SDL_PollEvent(&event) != 0);
  }
}

void WindowHost::HoldGraphicsScreen(int64_t until) {
  for (int64_t now = MonotonicNanoseconds(); now < until; now = MonotonicNanoseconds()) {
    if (signals_.Raised()) return;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>((until - now) / 1'000'000) + 1) == 0) {
      continue;
    }
    switch (event.type) {
      case SDL_QUIT:
        return;
      case SDL_SYSWMEVENT:
        if (IsWindowLoss(event, window_)) return;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return;
        HandleWindowEvent(event.window);
        break;
      case SDL_KEYDOWN:
        if (!IsModifierOrLock(event.key.keysym.scancode) && !IsFullscreenKey(event.key)) return;
        break;
      default:
        break;
    }
  }
}

}  // namespace endscreen::sdl
