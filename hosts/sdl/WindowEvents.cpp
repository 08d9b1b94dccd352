// The event pump: SDL's events and the noted interrupts into the keyboard buffer, the break and
// the end of the run.
#include <cstring>

#include "driver/Program.h"
#include "hosts/sdl/KeyTranslation.h"
#include "hosts/sdl/WindowHost.h"
#include "hosts/sdl/WindowLoss.h"

namespace endscreen::sdl {

namespace {

// The character a text event typed, when it is plain printable ASCII; 0 otherwise.
char TypedCharacter(const char* text) {
  const auto first = static_cast<unsigned char>(text[0]);
  return first >= 0x20 && first < 0x7F && text[1] == '\0' ? static_cast<char>(first) : '\0';
}

}  // namespace

void WindowHost::PumpEvents() {
  // An interrupt its handler noted ends the run here, outside the handler.
  if (signals_.Raised()) Interrupt();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        Interrupt();  // the window's close button
        break;
      case SDL_SYSWMEVENT:
        if (IsWindowLoss(event, window_))
          Interrupt();  // destroyed from outside: as the close button
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) Interrupt();
        HandleWindowEvent(event.window);
        break;
      case SDL_KEYDOWN: {
        // The character a key types comes as the text event right behind it, and only there:
        // a text event further on belongs to a later key.
        SDL_Event next;
        char typed[sizeof next.text.text] = {};
        if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
            next.type == SDL_TEXTINPUT) {
          SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
          std::memcpy(typed, next.text.text, sizeof typed);
        }
        HandleKeyDown(event.key, typed);
        break;
      }
      default:
        break;  // a text event with no key before it types nothing
    }
  }
  if (signals_.Raised()) Interrupt();
}

void WindowHost::HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      visible_ = false;  // frames go on at 70 Hz; nothing is drawn or sent to the display
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // Seen again, or changed: the current picture at once, borders and all.
      visible_ = (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
      Redraw();
      break;
    default:
      break;
  }
}

void WindowHost::HandleKeyDown(const SDL_KeyboardEvent& key, const char* typed) {
  KeyPress press;
  press.Scancode = key.keysym.scancode;
  press.Modifiers = key.keysym.mod;
  press.LayoutKey = key.keysym.sym;
  press.Typed = TypedCharacter(typed);
  const KeyMeaning meaning = TranslateKey(press);
  switch (meaning.What) {
    case KeyMeaning::Kind::Keystroke:
      keys_.Type(meaning.Word);  // into a full buffer: dropped, as the PC beeps and drops it
      break;
    case KeyMeaning::Kind::Break:
      if (key.repeat == 0) PressBreak();
      break;
    case KeyMeaning::Kind::Fullscreen:
      if (key.repeat == 0) ToggleFullscreen();
      break;
    case KeyMeaning::Kind::None:
      break;
  }
}

void WindowHost::PressBreak() {
  break_pressed_ = true;
  keys_.PressBreak();
}

void WindowHost::Interrupt() {
  signals_.Clear();
  // The program's hook ends the run; before the hook is installed the interrupt is held for it.
  // Once the program has taken its hooks down (its exit sequence), the run ends here.
  const bool hooked = keys_.RaiseInterrupt();
  if (hooked || screen_ != Screen::Prompt) EndProcess(kStatusUserBreak);
}

void WindowHost::HookInterrupt(Hook hook) { keys_.HookInterrupt(hook); }

bool WindowHost::KeystrokeWaiting() {
  PumpEvents();
  return keys_.Waiting();
}

KeystrokeWord WindowHost::TakeKeystroke() {
  for (;;) {
    PumpEvents();
    if (keys_.Waiting()) return keys_.Take();
    if (window_ != nullptr) {
      SDL_WaitEventTimeout(nullptr, 50);
    } else {
      signals_.SleepUntil(MonotonicNanoseconds() + kNanosecondsPerSecond / 20);
    }
  }
}

}  // namespace endscreen::sdl
