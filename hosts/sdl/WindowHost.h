// The end screen's machine as a desktop window through SDL2: the 320x200 display and the 80x25
// text screen drawn at 4:3 (Presenter, WindowTextScreen), the PC keyboard from SDL's key events
// and the keys typed in the terminal before the window opened (TypedAhead) into the keyboard
// BIOS's buffer, and the credits handed to the terminal the program was started from when it has
// one (TerminalCredits).
// The class is defined over several units: WindowHost.cpp (the display and the process),
// WindowLife.cpp (opening, drawing, closing the window), WindowEvents.cpp (the event pump and
// the keyboard), LastScreenHold.cpp (the credits held at the end); DisplayReachable.cpp chooses
// the display before the host exists.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/Host.h"
#include "hosts/common/FrameClock.h"
#include "hosts/common/KeyBuffer.h"
#include "hosts/sdl/InterruptSignals.h"
#include "hosts/sdl/Presentation.h"
#include "hosts/sdl/Presenter.h"
#include "hosts/sdl/TerminalCredits.h"
#include "hosts/sdl/WindowTextScreen.h"
#include "wave/FrameBuffer.h"

namespace endscreen::sdl {

// Sees every picture the window shows; the tests and the measurement use it.
class PresentObserver {
 public:
  struct Present {
    int64_t SteadyNanoseconds = 0;  // when it was handed to the display
    uint32_t FramesWritten = 0;     // whole writes of the display frame so far
    bool PictureVisible = false;    // false while blanked or before the first mode set
    bool TextScreen = false;        // the 80x25 text screen rather than the 320x200 display
    int Width = 0, Height = 0;      // the drawable, in pixels
    Area Picture;                   // where the 4:3 picture lies in it
    PresentationPath Path = PresentationPath::Software;
  };
  // Asked before each present: true to be handed the pixels about to be shown.
  virtual bool WantsPixels(const Present& present) = 0;
  // Rows of Width pixels of red, green and blue, `pitch` bytes apart.
  virtual void Pixels(const Present& present, const uint8_t* rgb, int pitch) = 0;
  virtual void Presented(const Present& present) = 0;

 protected:
  ~PresentObserver() = default;
};

class WindowHost final : public Host {
 public:
  // Expects SDL's video subsystem to be running (DisplayReachable). Installs the handlers of
  // SIGINT, SIGTERM and SIGHUP; EndProcess puts back what it found.
  explicit WindowHost(PresentObserver* observer = nullptr);
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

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
  void HookInterrupt(Hook hook) override;
  void* AllocateMemory(uint32_t bytes) override;
  void WriteStandardOutput(const char* text, uint32_t length) override;
  [[noreturn]] void EndProcess(uint8_t status) override;

  // The window opens on the whole screen.
  void StartFullscreen() { fullscreen_ = true; }
  // The monitor look, whatever ENDSCREEN_CRT says.
  void ShowCrtLook(CrtLook look) {
    crt_look_ = look;
    crt_look_given_ = true;
  }

  // The way the window is drawn, once it is open.
  PresentationPath Path() const { return path_; }

 private:
  // Where the display is at the moment.
  enum class Screen {
    Prompt,          // before the first mode set: the program's terminal, untouched
    WindowGraphics,  // the 320x200 display in the window
    WindowText,      // the 80x25 text screen drawn in the window
    Terminal,        // the 80x25 text screen on the controlling terminal; no window
  };

  void OpenWindow();
  // The keys typed in the program's terminal before the window opened, into the keyboard buffer.
  void TakeKeysTypedAhead();
  void CloseWindow();
  // The whole picture of the current screen drawn and shown (after a change of mode, size or
  // visibility).
  void Redraw();
  void DrawFrame();
  void ShowTextChanges(bool whole);
  void Present();
  void PumpEvents();
  // Window events, the same in the display loop and while the credits are held.
  void HandleWindowEvent(const SDL_WindowEvent& event);
  void HandleKeyDown(const SDL_KeyboardEvent& key, const char* typed);
  void ToggleFullscreen();
  void PressBreak();
  void Interrupt();
  // The end of the run, as the user sees it: the credits held in the window until read, or the
  // window kept a moment after a break so that its "^C" is seen. The new status.
  uint8_t HoldLastScreen(uint8_t status);
  uint8_t HoldTextScreen(uint8_t status);
  void HoldGraphicsScreen(int64_t until);

  PresentObserver* observer_;
  InterruptSignals signals_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  PresentationPath path_ = PresentationPath::Software;
  bool path_chosen_ = false;
  CrtLook crt_look_{};           // the monitor look, asked for once with the path
  bool crt_look_given_ = false;  // by the command line: ENDSCREEN_CRT is not read
  bool fullscreen_ = false;
  bool visible_ = true;  // not minimised nor hidden: what is drawn is seen

  Screen screen_ = Screen::Prompt;
  bool shown_ = true;
  FrameBuffer frame_{};
  uint32_t colours_[kPaletteEntries] = {};  // 0xRRGGBB
  TextCell cells_[kTextCells];
  TextPosition cursor_{};
  WindowTextScreen text_screen_;
  FrameClock clock_;
  uint32_t frames_written_ = 0;
  std::vector<uint8_t> observed_pixels_;

  KeyBuffer keys_;
  bool break_pressed_ = false;
  bool typed_ahead_taken_ = false;
  TerminalCredits terminal_;
  std::vector<std::unique_ptr<uint8_t[]>> memory_;  // the program's heap, until the process ends
};

}  // namespace endscreen::sdl
