// The end screen's machine as a Windows program: the 320x200 display and the 80x25 text screen
// drawn through GDI into a resizable window at 4:3 (an 8-bit DIB whose colour table is the DAC,
// stretched by StretchDIBits), the PC keyboard from the window's key messages into the keyboard
// BIOS's buffer, frames shown at the ticks of a 70 Hz clock, and the credits handed to the console
// the program was started from when it has one (ConsoleCredits).
// The class is defined over several units: WindowsHost.cpp (the display and the process),
// WindowLife.cpp (opening, fullscreen, closing the window), WindowPainting.cpp (the pictures and
// their colours drawn into it), WindowMessages.cpp (the message pump and the keyboard),
// Waiting.cpp (the 70 Hz ticks and every wait), LastScreenHold.cpp (the end of the run as the user
// sees it); ConsoleEvents.cpp takes the console's control events.
#pragma once

#include <windows.h>

#include <cstdint>

#include "host/Host.h"
#include "hosts/common/FrameClock.h"
#include "hosts/common/KeyBuffer.h"
#include "hosts/common/PictureFit.h"
#include "hosts/common/TextRaster.h"
#include "hosts/windows/ConsoleCredits.h"
#include "hosts/windows/ConsoleEvents.h"
#include "hosts/windows/KeyTranslation.h"
#include "wave/FrameBuffer.h"

namespace endscreen::windows {

// Where a 4:3 picture goes in the window's client area.
using endscreen::Area;
using endscreen::FitFourByThree;

// The steady clock (the performance counter), in nanoseconds.
int64_t SteadyNow();

inline constexpr wchar_t kWindowTitle[] = L"endscreen";

// Sees every picture the window shows and every keystroke the keyboard buffers (the probe that
// the tests run).
class HostObserver {
 public:
  struct Present {
    uint32_t FramesWritten = 0;   // whole writes of the display frame so far
    bool PictureVisible = false;  // false while blanked or before the first mode set
    bool TextScreen = false;      // the 80x25 text screen rather than the 320x200 display
    int Width = 0, Height = 0;    // the client area, in pixels
    Area Picture;                 // where the 4:3 picture lies in it
  };
  virtual void Presented(const Present& present) = 0;
  // A key press made this keystroke (0000h: Ctrl-Break), whether the buffer had room or not.
  virtual void KeyTyped(KeystrokeWord word) = 0;

 protected:
  ~HostObserver() = default;
};

class WindowsHost final : public Host {
 public:
  explicit WindowsHost(HINSTANCE instance, HostObserver* observer = nullptr);
  WindowsHost(const WindowsHost&) = delete;
  WindowsHost& operator=(const WindowsHost&) = delete;

  void SetVideoMode(VideoMode mode) override;
  void SetDisplayShown(bool shown) override;
  void SetColours(uint16_t first, uint16_t count, const uint8_t* red_green_blue) override;
  FrameBuffer& DisplayFrame() override { return frame_; }
  void DisplayFrameWritten() override;
  TextCell* TextCells() override { return cells_; }
  TextPosition TextCursor() override { return cursor_; }
  void SetTextCursor(TextPosition position) override { cursor_ = position; }
  void TextWritten() override;
  bool KeystrokeWaiting() override;
  KeystrokeWord TakeKeystroke() override;
  void HookBreak(Hook hook) override { keys_.HookBreak(hook); }
  void HookInterrupt(Hook hook) override { keys_.HookInterrupt(hook); }
  void* AllocateMemory(uint32_t bytes) override;
  void WriteStandardOutput(const char* text, uint32_t length) override;
  [[noreturn]] void EndProcess(uint8_t status) override;

  // The program's heap holds no more than this many bytes from now on (for the probe: a machine
  // short of memory).
  void LimitMemory(uint32_t bytes) { memory_left_ = bytes; }

  // The window keeps what it shows for this long, repainting it as asked, while the run waits (for
  // the probe: a picture held still to be looked at).
  void HoldPicture(int64_t nanoseconds);

 private:
  enum class Screen {
    Prompt,          // before the first mode set: nothing shown
    WindowGraphics,  // the 320x200 display in the window
    WindowText,      // the 80x25 text screen drawn in the window
    Console,         // the 80x25 text screen on the console the program was started from
  };

  // WindowLife.cpp
  void OpenWindow();
  void CloseWindow();
  void TakeKeysTypedAhead();
  void ToggleFullscreen();

  // WindowPainting.cpp
  // The DIBs' headers and the text screen's colours, once.
  void DescribePictures();
  // The display's colours as a mode set leaves them.
  void LoadDefaultColours();
  // The current picture drawn into the window, borders and all (after any change).
  void Redraw();
  void Paint(HDC dc);
  void UpdateTextRaster();

  // WindowMessages.cpp
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void PumpMessages();
  void ActOnConsoleEvents();
  void HandleKeyDown(const MSG& key);
  void HandleKey(const KeyPress& press, bool repeated);
  void PressBreak();
  void Interrupt();

  // Waiting.cpp
  // The millisecond timer resolution and the waitable timer the ticks are waited for with.
  void StartTimer();
  // The timer resolution as it was found (at the end of the run).
  void StopTimer();
  // Messages handled until the clock reads `when` (steady nanoseconds), or a message came when
  // `until_message` is set.
  void WaitUntil(int64_t when, bool until_message = false);

  // LastScreenHold.cpp
  uint8_t HoldLastScreen(uint8_t status);

  HINSTANCE instance_;
  HostObserver* observer_;
  HWND window_ = nullptr;
  HANDLE timer_ = nullptr;
  bool visible_ = true;  // not minimised: what is drawn is seen
  bool fullscreen_ = false;
  WINDOWPLACEMENT placement_{};  // the window's place before fullscreen
  LONG_PTR style_ = 0;

  Screen screen_ = Screen::Prompt;
  bool shown_ = true;
  FrameBuffer frame_{};
  struct {
    BITMAPINFOHEADER Header;
    RGBQUAD Colours[kPaletteEntries];
  } frame_info_{}, text_info_{};
  TextCell cells_[kTextCells];
  TextPosition cursor_{};
  int64_t text_started_ = 0;
  BlinkPhase text_phase_{};
  uint8_t text_raster_[kTextRasterWidth * kTextRasterHeight] = {};
  FrameClock clock_;
  uint32_t frames_written_ = 0;

  KeyBuffer keys_;
  bool break_pressed_ = false;
  bool typed_ahead_taken_ = false;
  // Set where no message gets to: a key of the held last screen, the close button.
  bool key_seen_ = false;
  bool close_seen_ = false;
  bool ending_ = false;
  ConsoleCredits console_;
  ConsoleEvents console_events_;
  uint32_t memory_left_ = UINT32_MAX;
};

}  // namespace endscreen::windows
