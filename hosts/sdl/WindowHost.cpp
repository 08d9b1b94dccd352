#include "hosts/sdl/WindowHost.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "driver/Program.h"
#include "hosts/common/Cp437.h"
#include "hosts/common/Glyphs8x16.h"
#include "hosts/common/VgaColours.h"
#include "hosts/sdl/KeyTranslation.h"

namespace endscreen::sdl {

namespace {

// The operating system's interrupt: the handler only notes it, and the event pump acts on it.
volatile std::sig_atomic_t g_interrupt_raised = 0;

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_signals_found[3];

extern "C" void NoteInterrupt(int) { g_interrupt_raised = 1; }

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) sigaction(kInterruptSignals[i], &action, &g_signals_found[i]);
}

void RestoreSignalHandlers() {
  for (int i = 0; i < 3; ++i) sigaction(kInterruptSignals[i], &g_signals_found[i], nullptr);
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

constexpr uint32_t Argb(uint8_t red6, uint8_t green6, uint8_t blue6) {
  return 0xFF000000u | uint32_t{kDacTo8Bit[red6 & 63]} << 16 |
         uint32_t{kDacTo8Bit[green6 & 63]} << 8 | kDacTo8Bit[blue6 & 63];
}

void LoadDefaultColours(uint32_t* colours) {
  const Palette palette = DefaultVgaPalette();
  for (int i = 0; i < kPaletteEntries; ++i) {
    colours[i] = Argb(palette.Bytes[i * 3], palette.Bytes[i * 3 + 1], palette.Bytes[i * 3 + 2]);
  }
}

// The text screen in the window: 80x25 cells of 9x16 pixels.
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kTextWidth = kTextColumns * kCellWidth;
constexpr int kTextHeight = kTextRows * kCellHeight;
// The VGA's cursor fills scan lines 13 and 14 of its cell and blinks every 8 frames; characters
// with the blink bit blink every 16.
constexpr int kCursorTop = 13, kCursorBottom = 14;
constexpr int64_t kCursorBlinkFrames = 8, kCharacterBlinkFrames = 16;

// The terminal's colour numbers for the VGA's colours 0..7.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendAttribute(uint8_t attribute, std::string& out) {
  // Light grey on black is the start-up attribute: the terminal's own colours stand for it.
  if (attribute == 0x07) {
    out += "\x1b[0m";
    return;
  }
  const int foreground = ((attribute & 0x08) != 0 ? 90 : 30) + kAnsiColour[attribute & 7];
  const int background = 40 + kAnsiColour[(attribute >> 4) & 7];
  out += "\x1b[0;" + std::to_string(foreground) + ";" + std::to_string(background);
  if ((attribute & 0x80) != 0) out += ";5";
  out += "m";
}

bool SameCell(const TextCell& a, const TextCell& b) {
  return a.Character == b.Character && a.Attribute == b.Attribute;
}

bool IsModifierOrLock(SDL_Scancode code) {
  return (code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI) ||
         code == SDL_SCANCODE_CAPSLOCK || code == SDL_SCANCODE_NUMLOCKCLEAR ||
         code == SDL_SCANCODE_SCROLLLOCK || code == SDL_SCANCODE_MODE;
}

}  // namespace

bool DisplayReachable(std::string& missing) {
  // SDL would turn SIGINT and SIGTERM into a quit event; the host handles them itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool desktop_named =
      (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
  if (!desktop_named && (chosen == nullptr || *chosen == '\0')) {
    missing = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    missing = std::string("no display can be opened: ") + SDL_GetError();
    return false;
  }
  return true;
}

void RunInWindow() {
  static WindowHost host;
  static ProgramOnStandInBios program(host);
  program.Run();
}

WindowHost::WindowHost(PresentObserver* observer) : observer_(observer) {
  LoadDefaultColours(colours_);
  for (TextCell& cell : terminal_cells_) cell = {};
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
    if (shown_) UploadFrame();
    Show();
    return;
  }
  for (TextCell& cell : cells_) cell = {};
  if (screen_ == Screen::Terminal) {
    WriteTerminalChanges();
    return;
  }
  // A program with a terminal finds its text screen there; the window is needed no more.
  if (OpenTerminal()) {
    CloseWindow();
    screen_ = Screen::Terminal;
    const char kClear[] = "\x1b[0m\x1b[H\x1b[2J";
    WriteTerminal(kClear, sizeof kClear - 1);
    for (TextCell& cell : terminal_cells_) cell = {};
    terminal_cursor_ = {};
    return;
  }
  if (screen_ == Screen::Prompt) OpenWindow();
  screen_ = Screen::WindowText;
  text_clock_origin_ = SteadyNow();
  UploadTextScreen(text_clock_origin_);
  Show();
}

void WindowHost::SetDisplayShown(bool shown) {
  const bool was_shown = shown_;
  shown_ = shown;
  if (screen_ != Screen::WindowGraphics || shown == was_shown) return;
  // What was written while blanked appears now, in the colours loaded meanwhile.
  if (shown) UploadFrame();
  Show();
}

void WindowHost::SetColours(uint16_t first, uint16_t count, const uint8_t* red_green_blue) {
  for (int i = 0; i < count && first + i < kPaletteEntries; ++i) {
    const uint8_t* entry = red_green_blue + i * 3;
    colours_[first + i] = Argb(entry[0], entry[1], entry[2]);
  }
}

void WindowHost::DisplayFrameWritten() {
  ++frames_written_;
  PumpEvents();
  // The display is a 70 Hz VGA: each frame waits for its tick, whatever the monitor does.
  SleepUntil(clock_.ShowAt(SteadyNow()));
  if (screen_ == Screen::WindowGraphics && shown_) {
    UploadFrame();
    Show();
  }
  PumpEvents();
}

void WindowHost::SetTextCursor(TextPosition position) {
  cursor_ = position;
  // The console has finished a write: show it.
  switch (screen_) {
    case Screen::Terminal:
      WriteTerminalChanges();
      break;
    case Screen::WindowText:
      UploadTextScreen(SteadyNow());
      Show();
      break;
    case Screen::WindowGraphics:
      if (shown_) {
        UploadFrame();
        Show();
      }
      break;
    case Screen::Prompt:
      break;
  }
}

void WindowHost::OpenWindow() {
  if (window_ != nullptr) return;
  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int scale = InitialWindowScale(usable.w, usable.h);
  window_ =
      SDL_CreateWindow("endscreen", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                       240 * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    std::fprintf(stderr, "endscreen: cannot open a window: %s\n", SDL_GetError());
    EndProcess(1);
  }
  SDL_SetWindowMinimumSize(window_, 320, 240);
  // Presenting never waits for the monitor: the 70 Hz clock paces the frames, and a compositor
  // that holds a vsynced present back would make the picture stutter.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  renderer_ =
      SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    std::fprintf(stderr, "endscreen: cannot draw in the window: %s\n", SDL_GetError());
    EndProcess(1);
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0) {
    max_texture_size_ = std::min(info.max_texture_width, info.max_texture_height);
  }
  SDL_StartTextInput();
}

void WindowHost::CloseWindow() {
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  if (source_ != nullptr) SDL_DestroyTexture(source_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
  }
  prescaled_ = source_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  source_width_ = source_height_ = 0;
  SDL_ShowCursor(SDL_ENABLE);
}

bool WindowHost::EnsureSourceTexture(int width, int height) {
  if (renderer_ == nullptr) return false;
  if (source_ != nullptr && source_width_ == width && source_height_ == height) return true;
  if (source_ != nullptr) SDL_DestroyTexture(source_);
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  prescaled_ = nullptr;
  prescale_ = {};
  // The display's own pixels are only ever enlarged by nearest-neighbour sampling.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              width, height);
  if (source_ == nullptr) return false;
  SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
  source_width_ = width;
  source_height_ = height;
  return true;
}

void WindowHost::UploadFrame() {
  if (!EnsureSourceTexture(kFrameColumns, kFrameRows)) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(source_, nullptr, &pixels, &pitch) != 0) return;
  for (int y = 0; y < kFrameRows; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
    const uint8_t* indices = frame_.Pixels + y * kFrameColumns;
    for (int x = 0; x < kFrameColumns; ++x) row[x] = colours_[indices[x]];
  }
  SDL_UnlockTexture(source_);
}

void WindowHost::UploadTextScreen(int64_t now) {
  if (!EnsureSourceTexture(kTextWidth, kTextHeight)) return;
  uint32_t text_colours[16];
  const auto colours = TextModeColours();
  for (int i = 0; i < 16; ++i) text_colours[i] = Argb(colours[i][0], colours[i][1], colours[i][2]);
  const int64_t frame = (now - text_clock_origin_) * kTicksPerSecond / kNanosecondsPerSecond;
  const bool cursor_on = (frame / kCursorBlinkFrames) % 2 == 0;
  const bool blinking_on = (frame / kCharacterBlinkFrames) % 2 == 0;

  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(source_, nullptr, &pixels, &pitch) != 0) return;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const TextCell cell = cells_[row * kTextColumns + column];
      const uint32_t background = text_colours[(cell.Attribute >> 4) & 7];
      uint32_t foreground = text_colours[cell.Attribute & 15];
      if ((cell.Attribute & 0x80) != 0 && !blinking_on) foreground = background;
      const uint8_t* glyph = Glyph8x16(cell.Character);
      const bool ninth = ExtendsToNinthColumn(cell.Character);
      const bool cursor_here = cursor_on && cursor_.Row == row && cursor_.Column == column;
      for (int y = 0; y < kCellHeight; ++y) {
        uint32_t* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                                    (row * kCellHeight + y) * pitch) +
                        column * kCellWidth;
        uint16_t bits = static_cast<uint16_t>(glyph[y] << 1);
        if (ninth && (glyph[y] & 1) != 0) bits |= 1;
        if (cursor_here && y >= kCursorTop && y <= kCursorBottom) bits = 0x1FF;
        for (int x = 0; x < kCellWidth; ++x) {
          out[x] = (bits & (0x100 >> x)) != 0 ? foreground : background;
        }
      }
    }
  }
  SDL_UnlockTexture(source_);
}

void WindowHost::Show() {
  if (renderer_ == nullptr) return;
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);  // pixels, not points, on HiDPI
  const Area area = FitFourByThree(width, height);
  const bool visible = source_ != nullptr && ((screen_ == Screen::WindowGraphics && shown_) ||
                                              screen_ == Screen::WindowText);

  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (visible && area.Width > 0) {
    const SDL_Rect target{area.X, area.Y, area.Width, area.Height};
    const Prescale wanted = PrescaleFor(source_width_, source_height_, area, max_texture_size_);
    if (prescaled_ == nullptr || !(wanted == prescale_)) {
      if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
      // The enlarged picture is scaled to fit smoothly: it only shrinks by less than one of its
      // own pixels, so edges stay sharp while every source pixel keeps an even size.
      SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
      prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     source_width_ * wanted.X, source_height_ * wanted.Y);
      if (prescaled_ != nullptr) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
      prescale_ = wanted;
    }
    if (prescaled_ != nullptr && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
      SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, prescaled_, nullptr, &target);
    } else {
      SDL_RenderCopy(renderer_, source_, nullptr, &target);
    }
  }
  if (observer_ != nullptr) {
    PresentObserver::Present present;
    present.FramesWritten = frames_written_;
    present.PictureVisible = visible;
    present.TextScreen = screen_ == Screen::WindowText;
    present.Width = width;
    present.Height = height;
    present.Picture = area;
    if (observer_->WantsPixels(present)) {
      std::string rgb(static_cast<size_t>(width) * height * 3, '\0');
      if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3) ==
          0) {
        observer_->Pixels(present, reinterpret_cast<const uint8_t*>(rgb.data()), width * 3);
      }
    }
    SDL_RenderPresent(renderer_);
    present.SteadyNanoseconds = SteadyNow();
    observer_->Presented(present);
    return;
  }
  SDL_RenderPresent(renderer_);
}

// ---- Events and the keyboard -----------------------------------------------------------------

void WindowHost::PumpEvents() {
  if (g_interrupt_raised != 0) Interrupt();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(event);
  if (g_interrupt_raised != 0) Interrupt();
}

void WindowHost::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      Interrupt();  // the window's close button
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        Interrupt();
      } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        Show();
      }
      break;
    case SDL_KEYDOWN:
      HandleKeyDown(event);
      break;
    default:
      break;
  }
}

void WindowHost::HandleKeyDown(const SDL_Event& event) {
  KeyPress press;
  press.Scancode = event.key.keysym.scancode;
  press.Modifiers = event.key.keysym.mod;
  press.LayoutKey = event.key.keysym.sym;
  // The character typed comes as a text event right behind its key; take it with the key.
  SDL_Event text;
  if (SDL_PeepEvents(&text, 1, SDL_PEEKEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) {
    SDL_PeepEvents(&text, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
    const unsigned char first = static_cast<unsigned char>(text.text.text[0]);
    if (first >= 0x20 && first < 0x7F && text.text.text[1] == '\0')
      press.Typed = static_cast<char>(first);
  }
  const KeyMeaning meaning = TranslateKey(press);
  switch (meaning.What) {
    case KeyMeaning::Kind::Keystroke:
      PushKeystroke(meaning.Word);
      break;
    case KeyMeaning::Kind::Break:
      if (event.key.repeat == 0) PressBreak();
      break;
    case KeyMeaning::Kind::Fullscreen:
      if (event.key.repeat == 0) ToggleFullscreen();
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
  Show();
}

void WindowHost::PushKeystroke(KeystrokeWord word) {
  const int next = (key_tail_ + 1) % kBufferSlots;
  if (next == key_head_) return;  // the buffer is full: the PC beeps and drops the key
  keys_[key_tail_] = word;
  key_tail_ = next;
}

void WindowHost::PressBreak() {
  PushKeystroke(0x0000);
  if (break_hook_.Handler != nullptr) {
    break_hook_.Handler(break_hook_.Context);
  } else {
    break_waiting_ = true;
  }
}

void WindowHost::Interrupt() {
  g_interrupt_raised = 0;
  if (interrupt_hook_.Handler != nullptr) interrupt_hook_.Handler(interrupt_hook_.Context);
  EndProcess(kStatusUserBreak);
}

bool WindowHost::KeystrokeWaiting() {
  PumpEvents();
  return key_head_ != key_tail_;
}

KeystrokeWord WindowHost::TakeKeystroke() {
  for (;;) {
    PumpEvents();
    if (key_head_ != key_tail_) break;
    if (window_ != nullptr) {
      SDL_WaitEventTimeout(nullptr, 50);
    } else {
      SleepUntil(SteadyNow() + kNanosecondsPerSecond / 20);
    }
  }
  const KeystrokeWord word = keys_[key_head_];
  key_head_ = (key_head_ + 1) % kBufferSlots;
  return word;
}

void WindowHost::HookBreak(Hook hook) {
  break_hook_ = hook;
  if (hook.Handler != nullptr && break_waiting_) {
    break_waiting_ = false;
    hook.Handler(hook.Context);
  }
}

void WindowHost::HookInterrupt(Hook hook) { interrupt_hook_ = hook; }

// ---- The process ---------------------------------------------------------------------------

void* WindowHost::AllocateMemory(uint32_t bytes) {
  memory_.emplace_back(new (std::nothrow) uint8_t[bytes]);
  return memory_.back().get();
}

void WindowHost::WriteStandardOutput(const char* text, uint32_t length) {
  std::fwrite(text, 1, length, stdout);
  std::fflush(stdout);
}

void WindowHost::WaitForKeyOnTextScreen() {
  // The window is the only place the credits can be read: it stays until a key or the close
  // button, redrawn only when the cursor's blinking changes.
  const int64_t blink = kCursorBlinkFrames * kNanosecondsPerSecond / kTicksPerSecond;
  for (;;) {
    const int64_t now = SteadyNow();
    UploadTextScreen(now);
    Show();
    const int64_t next = now + blink - (now - text_clock_origin_) % blink;
    SDL_Event event;
    while (SteadyNow() < next) {
      if (g_interrupt_raised != 0) return;
      if (SDL_WaitEventTimeout(&event, 20) == 0) continue;
      switch (event.type) {
        case SDL_QUIT:
          return;
        case SDL_WINDOWEVENT:
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) return;
          if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
              event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            Show();
          }
          break;
        case SDL_KEYDOWN: {
          const SDL_Scancode code = event.key.keysym.scancode;
          const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
          if (alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER)) {
            if (event.key.repeat == 0) ToggleFullscreen();
          } else if (!IsModifierOrLock(code)) {
            return;
          }
          break;
        }
        default:
          break;
      }
    }
  }
}

void WindowHost::EndProcess(uint8_t status) {
  if (screen_ == Screen::WindowText) {
    WaitForKeyOnTextScreen();
    if (g_interrupt_raised != 0) status = kStatusUserBreak;
  }
  CloseWindow();
  SDL_Quit();
  if (terminal_ >= 0) {
    close(terminal_);
    terminal_ = -1;
  }
  RestoreSignalHandlers();
  std::fflush(stdout);
  memory_.clear();  // exit runs no destructors of the frames the program is still in
  std::exit(status);
}

// ---- The text screen on the terminal -----------------------------------------------------

bool WindowHost::OpenTerminal() {
  if (terminal_ >= 0) return true;
  terminal_ = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  return terminal_ >= 0;
}

void WindowHost::WriteTerminal(const char* data, size_t length) {
  while (length > 0) {
    const ssize_t written = write(terminal_, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
}

void WindowHost::WriteTerminalChanges() {
  // Rows that changed are written whole, from column 1, in the terminal's own character set;
  // what lies right of the last character that is not a plain blank is erased.
  std::string out;
  const TextCell blank{};
  for (int row = 0; row < kTextRows; ++row) {
    const TextCell* cells = cells_ + row * kTextColumns;
    TextCell* shown = terminal_cells_ + row * kTextColumns;
    bool changed = false;
    for (int column = 0; column < kTextColumns && !changed; ++column) {
      changed = !SameCell(cells[column], shown[column]);
    }
    if (!changed) continue;
    int end = kTextColumns;
    while (end > 0 && SameCell(cells[end - 1], blank)) --end;
    out += "\x1b[" + std::to_string(row + 1) + ";1H";
    int attribute = -1;
    for (int column = 0; column < end; ++column) {
      if (cells[column].Attribute != attribute) {
        attribute = cells[column].Attribute;
        AppendAttribute(cells[column].Attribute, out);
      }
      const uint8_t character = cells[column].Character;
      // Code 0 shows as a blank on the VGA; the terminal would show nothing at all.
      AppendCp437AsUtf8(character == 0 ? 0x20 : character, out);
    }
    out += "\x1b[0m\x1b[K";
    std::memcpy(shown, cells, sizeof(TextCell) * kTextColumns);
  }
  out += "\x1b[" + std::to_string(cursor_.Row + 1) + ";" + std::to_string(cursor_.Column + 1) + "H";
  terminal_cursor_ = cursor_;
  WriteTerminal(out.data(), out.size());
}

}  // namespace endscreen::sdl
