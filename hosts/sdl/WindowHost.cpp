#include "hosts/sdl/WindowHost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "driver/Program.h"
#include "hosts/common/VgaColours.h"
#include "hosts/sdl/Window.h"

namespace endscreen::sdl {

namespace {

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

}  // namespace

void RunInWindow(const WindowOptions& options) {
  static WindowHost host;
  if (options.Fullscreen) host.StartFullscreen();
  if (options.Crt) host.ShowCrtLook({true, options.CrtSoft});
  static ProgramOnStandInBios program(host);
  program.Run();
}

WindowHost::WindowHost(PresentObserver* observer) : observer_(observer) {
  LoadDefaultColours(colours_);
  signals_.Install();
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
  signals_.EndingAtOnceOver();  // the terminal is changed from here on
  if (terminal_.Open()) {
    CloseWindow();
    screen_ = Screen::Terminal;
    terminal_.Clear();
    return;
  }
  if (screen_ == Screen::Prompt) OpenWindow();
  screen_ = Screen::WindowText;
  text_screen_.Start(MonotonicNanoseconds());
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
  signals_.SleepUntil(clock_.ShowAt(MonotonicNanoseconds()));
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

// ---- The process ---------------------------------------------------------------------------

void* WindowHost::AllocateMemory(uint32_t bytes) {
  memory_.emplace_back(new (std::nothrow) uint8_t[bytes]);
  return memory_.back().get();
}

void WindowHost::WriteStandardOutput(const char* text, uint32_t length) {
  std::fwrite(text, 1, length, stdout);
  std::fflush(stdout);
}

void WindowHost::EndProcess(uint8_t status) {
  signals_.OpeningWatched();
  status = HoldLastScreen(status);
  CloseWindow();
  SDL_Quit();
  terminal_.Close();
  signals_.Restore();
  std::fflush(stdout);
  memory_.clear();  // exit runs no destructors of the frames the program is still in
  std::exit(status);
}

}  // namespace endscreen::sdl
