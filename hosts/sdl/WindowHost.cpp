#include "hosts/sdl/WindowHost.h"

#include <time.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "driver/Program.h"
#include "hosts/common/VgaColours.h"
#include "hosts/sdl/KeyTranslation.h"
#include "hosts/sdl/TypedAhead.h"
#include "hosts/sdl/WaylandSeat.h"
#include "hosts/sdl/Window.h"
#include "hosts/sdl/WindowLoss.h"
#include "video/PictureResource.h"

namespace endscreen::sdl {

namespace {

// The operating system's interrupt: the handler only notes it, and the event pump acts on it.
volatile std::sig_atomic_t g_interrupt_raised = 0;

// The quit key (Ctrl-\ in the terminal the window was started from) ends the run as the others
// do, with the terminal's settings put back.
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kSignalCount =
    static_cast<int>(sizeof kInterruptSignals / sizeof kInterruptSignals[0]);
struct sigaction g_signals_found[kSignalCount];
// A reader of standard output that went away makes the write fail, not the run end: the status
// stays the program's.
struct sigaction g_pipe_found;

extern "C" void NoteInterrupt(int) { g_interrupt_raised = 1; }

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kInterruptSignals[i], &action, &g_signals_found[i]);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &g_pipe_found);
}

void RestoreSignalHandlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kInterruptSignals[i], &g_signals_found[i], nullptr);
  }
  sigaction(SIGPIPE, &g_pipe_found, nullptr);
}

int64_t SteadyNow() { return MonotonicNanoseconds(); }

// Sleeps until the monotonic clock reads `when`; a signal cuts it short by no more than the rest.
void SleepUntil(int64_t when) {
  timespec until{};
  until.tv_sec = static_cast<time_t>(when / kNanosecondsPerSecond);
  until.tv_nsec = static_cast<long>(when % kNanosecondsPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    if (g_interrupt_raised != 0) return;
  }
}

constexpr uint32_t Rgb(uint8_t red6, uint8_t green6, uint8_t blue6) {
  return uint32_t{kDacTo8Bit[red6 & 63]} << 16 | uint32_t{kDacTo8Bit[green6 & 63]} << 8 |
         kDacTo8Bit[blue6 & 63];
}

void LoadDefaultColours(uint32_t* colours) {
  const Palette palette = DefaultVgaPalette();
  for (int i = 0; i < kPaletteEntries; ++i) {
    colours[i] = Rgb(palette.Bytes[i * 3], palette.Bytes[i * 3 + 1], palette.Bytes[i * 3 + 2]);
  }
}

// How long the window stays with its last picture after a break in the display loop, so that
// the "^C" drawn there is read: about a second, cut short by a key or the close button.
constexpr int64_t kBreakShownNanoseconds = kNanosecondsPerSecond;

bool IsModifierOrLock(SDL_Scancode code) {
  return (code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI) ||
         code == SDL_SCANCODE_CAPSLOCK || code == SDL_SCANCODE_NUMLOCKCLEAR ||
         code == SDL_SCANCODE_SCROLLLOCK || code == SDL_SCANCODE_MODE;
}

bool IsFullscreenKey(const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  return (key.keysym.mod & KMOD_ALT) != 0 &&
         (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER);
}

// The character a text event typed, when it is plain printable ASCII; 0 otherwise.
char TypedCharacter(const char* text) {
  const auto first = static_cast<unsigned char>(text[0]);
  return first >= 0x20 && first < 0x7F && text[1] == '\0' ? static_cast<char>(first) : '\0';
}

// The window's icon: the middle square of the built-in picture, 200x200 averaged down to 50x50
// in its own colours.
void SetIconFromArtwork(SDL_Window* window) {
  constexpr int kIconSize = 50, kSquare = 200, kBlock = kSquare / kIconSize;
  constexpr int kLeft = (kFrameColumns - kSquare) / 2;
  static uint32_t icon[kIconSize * kIconSize];
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      int sum[3] = {};
      for (int dy = 0; dy < kBlock; ++dy) {
        for (int dx = 0; dx < kBlock; ++dx) {
          const uint8_t index =
              StoredPicture.Pixels[(y * kBlock + dy) * kFrameColumns + kLeft + x * kBlock + dx];
          for (int c = 0; c < 3; ++c) sum[c] += kDacTo8Bit[StoredPalette.Bytes[index * 3 + c] & 63];
        }
      }
      constexpr int kCount = kBlock * kBlock;
      icon[y * kIconSize + x] = 0xFF000000u | uint32_t(sum[0] / kCount) << 16 |
                                uint32_t(sum[1] / kCount) << 8 | uint32_t(sum[2] / kCount);
    }
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      icon, kIconSize, kIconSize, 32, kIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace

bool DisplayReachable(std::string& missing) {
  // SDL would turn SIGINT and SIGTERM into a quit event; the host handles them itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  const bool driver_chosen = chosen != nullptr && *chosen != '\0';
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool desktop_named =
      (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
  if (!desktop_named && !driver_chosen) {
    missing = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  // The desktop named is the one tried: no falling back to another kind of display, nor to SDL's
  // stand-ins that show nothing to anyone (dummy, offscreen), which are taken only when asked for.
  bool wayland_named = wayland != nullptr && *wayland != '\0';
  const bool x11_named = display != nullptr && *display != '\0';
  // A Wayland compositor is asked first whether it has a seat: SDL would crash on one without.
  // Lacking it, X (XWayland, when DISPLAY is set) is the desktop; else there is none.
  std::string wayland_lacks;
  const bool wayland_wanted =
      driver_chosen ? std::strstr(chosen, "wayland") != nullptr : wayland_named;
  if (wayland_named && wayland_wanted) {
    const WaylandOffer offer = AskWaylandCompositor();
    if (offer == WaylandOffer::NoCompositor) {
      wayland_lacks =
          std::string("the Wayland display WAYLAND_DISPLAY=") + wayland + " does not answer";
    } else if (offer == WaylandOffer::NoSeat) {
      wayland_lacks = std::string("the Wayland compositor WAYLAND_DISPLAY=") + wayland +
                      " has no seat (no keyboard)";
    }
    if (!wayland_lacks.empty()) {
      if (driver_chosen || !x11_named) {
        missing = wayland_lacks;
        return false;
      }
      wayland_named = false;
    }
  }
  if (!driver_chosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland_named ? "wayland,x11" : "x11");
  TakeOverDisplayErrors();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (!driver_chosen && !wayland_named) {
      missing = (wayland_lacks.empty() ? "" : wayland_lacks + ", and ") +
                "the X display DISPLAY=" + display + " does not answer (" + SDL_GetError() + ")";
    } else {
      missing = std::string("no display can be opened: ") + SDL_GetError();
    }
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver_chosen && driver != nullptr &&
      (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    missing = std::string("no display can be opened (only SDL's ") + driver + " driver)";
    return false;
  }
  return true;
}

void RunInWindow(const WindowOptions& options) {
  static WindowHost host;
  if (options.Fullscreen) host.StartFullscreen();
  static ProgramOnStandInBios program(host);
  program.Run();
}

WindowHost::WindowHost(PresentObserver* observer) : observer_(observer) {
  LoadDefaultColours(colours_);
  InstallSignalHandlers();
}

// ---- Display -------------------------------------------------------------------------------

void WindowHost::SetVideoMode(VideoMode mode) {
  cursor_ = {};
  LoadDefaultColours(colours_);
  if (mode == VideoMode::Graphics320x200) {
    std::memset(frame_.Pixels, 0, kFrameBytes);
    if (screen_ == Screen::Terminal || screen_ == Screen::Prompt) OpenWindow();
    screen_ = Screen::WindowGraphics;
    Redraw();
    return;
  }
  for (TextCell& cell : cells_) cell = {};
  if (screen_ == Screen::Terminal) {
    // A mode set clears the screen: the terminal too, and the painter starts again at its top.
    terminal_.Clear();
    terminal_.Write(cells_, cursor_);
    return;
  }
  // A program with a terminal finds its text screen there; the window is needed no more.
  if (terminal_.Open()) {
    CloseWindow();
    screen_ = Screen::Terminal;
    terminal_.Clear();
    return;
  }
  if (screen_ == Screen::Prompt) OpenWindow();
  screen_ = Screen::WindowText;
  text_screen_.Start(SteadyNow());
  Redraw();
}

void WindowHost::SetDisplayShown(bool shown) {
  const bool was_shown = shown_;
  shown_ = shown;
  // What was written while blanked appears now, in the colours loaded meanwhile.
  if (screen_ == Screen::WindowGraphics && shown != was_shown) Redraw();
}

void WindowHost::SetColours(uint16_t first, uint16_t count, const uint8_t* red_green_blue) {
  for (int i = 0; i < count && first + i < kPaletteEntries; ++i) {
    const uint8_t* entry = red_green_blue + i * 3;
    colours_[first + i] = Rgb(entry[0], entry[1], entry[2]);
  }
}

void WindowHost::DisplayFrameWritten() {
  ++frames_written_;
  PumpEvents();
  // The frame is converted and uploaded as soon as it is written, and shown at its tick: a slow
  // conversion then delays no frame but its own. The display is a 70 Hz VGA: each frame waits for
  // its tick whatever the monitor does, and goes on doing so while nobody can see the window.
  const bool drawn = screen_ == Screen::WindowGraphics && visible_ && presenter_ != nullptr;
  if (drawn) DrawFrame();
  SleepUntil(clock_.ShowAt(SteadyNow()));
  if (drawn) Present();
  PumpEvents();
}

void WindowHost::TextWritten() {
  // The console has finished a write: show it.
  switch (screen_) {
    case Screen::Terminal:
      terminal_.Write(cells_, cursor_);
      break;
    case Screen::WindowText:
      ShowTextChanges(false);
      break;
    case Screen::WindowGraphics:
      // Text in the graphics mode is drawn into the frame ("^C" after a break).
      if (visible_ && presenter_ != nullptr) {
        DrawFrame();
        Present();
      }
      break;
    case Screen::Prompt:
      break;
  }
}

void WindowHost::OpenWindow() {
  if (window_ != nullptr) return;
  if (!path_chosen_) {
    if (!ForcedPath(path_)) path_ = ChoosePath();
    crt_look_ = CrtLookAsked();
    path_chosen_ = true;
  }
  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int scale = InitialWindowScale(usable.w, usable.h);
  // SDL's renderers draw through OpenGL: a window made without it would be destroyed and made
  // again by the renderer, a second window coming up in place of the first.
  const uint32_t drawn_by = path_ == PresentationPath::Accelerated ? SDL_WINDOW_OPENGL : 0;
  const uint32_t size = fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
  window_ = SDL_CreateWindow("endscreen", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             320 * scale, 240 * scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | drawn_by | size);
  if (window_ == nullptr) {
    std::fprintf(stderr, "endscreen: cannot open a window: %s\n", SDL_GetError());
    EndProcess(1);
  }
  SDL_SetWindowMinimumSize(window_, 320, 240);
  if (fullscreen_) SDL_ShowCursor(SDL_DISABLE);
  SetIconFromArtwork(window_);
  WatchForWindowLoss(window_);
  presenter_ = MakePresenter(path_, window_, crt_look_);
  if (presenter_ == nullptr) {
    // The other way, before giving up.
    path_ = path_ == PresentationPath::Software ? PresentationPath::Accelerated
                                                : PresentationPath::Software;
    presenter_ = MakePresenter(path_, window_, crt_look_);
  }
  if (presenter_ == nullptr) {
    std::fprintf(stderr, "endscreen: cannot draw in the window: %s\n", SDL_GetError());
    EndProcess(1);
  }
  const uint32_t flags = SDL_GetWindowFlags(window_);
  visible_ = (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
  SDL_StartTextInput();
  if (!typed_ahead_taken_) TakeKeysTypedAhead();
}

void WindowHost::TakeKeysTypedAhead() {
  // Once: from now on the keys go to the window, and a later opening finds the terminal's queue
  // as the user left it.
  typed_ahead_taken_ = true;
  for (const DecodedKey& key : KeysTyped(TakeTypedAhead())) {
    if (key.Break) {
      PressBreak();
    } else {
      keys_.Type(key.Word);  // beyond 15: dropped, as the PC drops them
    }
  }
}

void WindowHost::CloseWindow() {
  presenter_.reset();
  WatchForWindowLoss(nullptr);
  if (window_ != nullptr) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
  }
  window_ = nullptr;
  SDL_ShowCursor(SDL_ENABLE);
}

void WindowHost::Redraw() {
  if (presenter_ == nullptr || !visible_) return;
  presenter_->Invalidate();
  if (screen_ == Screen::WindowText) {
    ShowTextChanges(true);
    return;
  }
  DrawFrame();
  Present();
}

void WindowHost::DrawFrame() {
  if (!shown_) {
    presenter_->DrawBlack();
    return;
  }
  presenter_->Draw({frame_.Pixels, kFrameColumns, kFrameRows, colours_},
                   {0, 0, kFrameColumns, kFrameRows});
}

void WindowHost::ShowTextChanges(bool whole) {
  const PictureArea changed = text_screen_.Update(cells_, cursor_, SteadyNow(), whole);
  if (presenter_ == nullptr || !visible_ || changed.Empty()) return;
  presenter_->Draw(text_screen_.Picture(), changed);
  Present();
}

void WindowHost::Present() {
  if (observer_ == nullptr) {
    presenter_->Show();
    return;
  }
  PresentObserver::Present present;
  present.FramesWritten = frames_written_;
  present.PictureVisible =
      screen_ == Screen::WindowText || (screen_ == Screen::WindowGraphics && shown_);
  present.TextScreen = screen_ == Screen::WindowText;
  presenter_->DrawableSize(present.Width, present.Height);
  present.Picture = FitFourByThree(present.Width, present.Height);
  present.Path = path_;
  if (observer_->WantsPixels(present)) {
    int width = 0, height = 0;
    if (presenter_->ReadPixels(observed_pixels_, width, height) && width == present.Width &&
        height == present.Height) {
      observer_->Pixels(present, observed_pixels_.data(), width * 3);
    }
  }
  presenter_->Show();
  present.SteadyNanoseconds = SteadyNow();
  observer_->Presented(present);
}

// ---- Events and the keyboard -----------------------------------------------------------------

void WindowHost::PumpEvents() {
  // A window destroyed from outside ends the run as its close button does.
  if (g_interrupt_raised != 0) Interrupt();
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
  if (g_interrupt_raised != 0) Interrupt();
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

void WindowHost::ToggleFullscreen() {
  if (window_ == nullptr) return;
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
  Redraw();
}

void WindowHost::PressBreak() {
  break_pressed_ = true;
  keys_.PressBreak();
}

void WindowHost::Interrupt() {
  g_interrupt_raised = 0;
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
      SleepUntil(SteadyNow() + kNanosecondsPerSecond / 20);
    }
  }
}

// ---- The process ---------------------------------------------------------------------------

void* WindowHost::AllocateMemory(uint32_t bytes) {
  memory_.emplace_back(new (std::nothrow) uint8_t[bytes]);
  return memory_.back().get();
}

void WindowHost::WriteStandardOutput(const char* text, uint32_t length) {
  std::fwrite(text, 1, length, stdout);
  std::fflush(stdout);
}

uint8_t WindowHost::HoldLastScreen(uint8_t status) {
  if (screen_ == Screen::WindowText) return HoldTextScreen(status);
  if (screen_ == Screen::WindowGraphics && break_pressed_ && status == kStatusUserBreak) {
    HoldGraphicsScreen(SteadyNow() + kBreakShownNanoseconds);
  }
  return status;
}

uint8_t WindowHost::HoldTextScreen(uint8_t status) {
  // The window is the only place the credits can be read: it stays until a key or the close
  // button, woken only when the blinking changes what it shows.
  for (;;) {
    ShowTextChanges(false);
    const int64_t now = SteadyNow();
    const int64_t wait = text_screen_.NextBlink(now) - now;
    SDL_Event event;
    const int timeout = static_cast<int>(std::max<int64_t>(1, (wait + 999'999) / 1'000'000));
    if (g_interrupt_raised != 0) return kStatusUserBreak;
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
  for (int64_t now = SteadyNow(); now < until; now = SteadyNow()) {
    if (g_interrupt_raised != 0) return;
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

void WindowHost::EndProcess(uint8_t status) {
  status = HoldLastScreen(status);
  CloseWindow();
  SDL_Quit();
  terminal_.Close();
  RestoreSignalHandlers();
  std::fflush(stdout);
  memory_.clear();  // exit runs no destructors of the frames the program is still in
  std::exit(status);
}

}  // namespace endscreen::sdl
