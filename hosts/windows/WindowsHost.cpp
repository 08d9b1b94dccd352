// The display and the process: mode sets, frames and text handed to the window or the console,
// the program's heap and its standard output.
#include "hosts/windows/WindowsHost.h"

#include <cstring>

namespace endscreen::windows {

WindowsHost::WindowsHost(HINSTANCE instance, HostObserver* observer)
    : instance_(instance), observer_(observer) {
  DescribePictures();
  StartTimer();
  console_events_.Open();
  if (console_.Attach()) console_events_.Watch();
}

// ---- Display -------------------------------------------------------------------------------

void WindowsHost::SetVideoMode(VideoMode mode) {
  cursor_ = {};
  LoadDefaultColours();
  if (mode == VideoMode::Graphics320x200) {
    std::memset(frame_.Pixels, 0, kFrameBytes);
    OpenWindow();
    screen_ = Screen::WindowGraphics;
    Redraw();
    return;
  }
  for (TextCell& cell : cells_) cell = {};
  if (console_.Attached()) {
    // A program started from a console finds its text screen there; the window is needed no more.
    CloseWindow();
    screen_ = Screen::Console;
    console_.Clear();
    return;
  }
  OpenWindow();
  screen_ = Screen::WindowText;
  text_started_ = SteadyNow();
  UpdateTextRaster();
  Redraw();
}

void WindowsHost::SetDisplayShown(bool shown) {
  const bool was_shown = shown_;
  shown_ = shown;
  // What was written while blanked appears now, in the colours loaded meanwhile.
  if (screen_ == Screen::WindowGraphics && shown != was_shown) Redraw();
}

void WindowsHost::DisplayFrameWritten() {
  ++frames_written_;
  PumpMessages();
  // The display is a 70 Hz VGA: each frame is shown at its tick whatever the monitor does, and
  // the ticks go on while nobody can see the window.
  WaitUntil(clock_.ShowAt(SteadyNow()));
  if (screen_ == Screen::WindowGraphics) Redraw();
}

void WindowsHost::TextWritten() {
  switch (screen_) {
    case Screen::Console:
      console_.Write(cells_, cursor_);
      break;
    case Screen::WindowText:
      UpdateTextRaster();
      Redraw();
      break;
    case Screen::WindowGraphics:
      Redraw();  // text in the graphics mode is drawn into the frame ("^C" after a break)
      break;
    case Screen::Prompt:
      break;
  }
}

// ---- The process ---------------------------------------------------------------------------

void* WindowsHost::AllocateMemory(uint32_t bytes) {
  // Held until the process ends, which gives it back.
  if (bytes > memory_left_) return nullptr;
  void* block = HeapAlloc(GetProcessHeap(), 0, bytes);
  if (block != nullptr) memory_left_ -= bytes;
  return block;
}

void WindowsHost::WriteStandardOutput(const char* text, uint32_t length) {
  // Standard output when the program has one (redirected to a file or a pipe), else the console
  // it was started from, else a message box: the report is never lost.
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) {
    DWORD written = 0;
    if (WriteFile(out, text, length, &written, nullptr) != 0) return;
  }
  if (console_.Attached()) {
    console_.WriteRaw(text, length);
    return;
  }
  wchar_t message[256] = {};
  for (uint32_t i = 0; i < length && i + 1 < 256; ++i) {
    message[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
  }
  MessageBoxW(window_, message, kWindowTitle, MB_ICONERROR | MB_OK);
}

}  // namespace endscreen::windows
