// The end screen's machine as a desktop window through SDL2: the 320x200 display and the 80x25
// text screen drawn at 4:3, the PC keyboard from SDL's key events, and the credits on the
// terminal the program was started from when it has one.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/Host.h"
#include "hosts/sdl/Presentation.h"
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
  void SetTextCursor(TextPosition position) override;
  void TextWritten() override {}  // shown by SetTextCursor, which every write ends with
  bool KeystrokeWaiting() override;
  KeystrokeWord TakeKeystroke() override;
  void HookBreak(Hook hook) override;
  void HookInterrupt(Hook hook) override;
  void* AllocateMemory(uint32_t bytes) override;
  void WriteStandardOutput(const char* text, uint32_t length) override;
  [[noreturn]] void EndProcess(uint8_t status) override;

 private:
  // Where the display is at the moment.
  enum class Screen {
    Prompt,          // before the first mode set: the program's terminal, untouched
    WindowGraphics,  // the 320x200 display in the window
    WindowText,      // the 80x25 text screen drawn in the window
    Terminal,        // the 80x25 text screen on the controlling terminal; no window
  };

  void OpenWindow();
  void CloseWindow();
  bool EnsureSourceTexture(int width, int height);
  void UploadFrame();
  void UploadTextScreen(int64_t now);
  void Show();
  void PumpEvents();
  void HandleEvent(const SDL_Event& event);
  void HandleKeyDown(const SDL_Event& event);
  void ToggleFullscreen();
  void PushKeystroke(KeystrokeWord word);
  void PressBreak();
  void Interrupt();
  void WaitForKeyOnTextScreen();
  bool OpenTerminal();
  void WriteTerminalChanges();
  void WriteTerminal(const char* data, size_t length);

  PresentObserver* observer_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* source_ = nullptr;     // the display at its own size, 320x200 or 720x400
  SDL_Texture* prescaled_ = nullptr;  // the same enlarged by whole numbers, nearest-neighbour
  int source_width_ = 0, source_height_ = 0;
  Prescale prescale_{};
  int max_texture_size_ = 4096;
  bool fullscreen_ = false;

  Screen screen_ = Screen::Prompt;
  bool shown_ = true;
  FrameBuffer frame_{};
  uint32_t colours_[kPaletteEntries] = {};  // 0xAARRGGBB
  TextCell cells_[kTextCells];
  TextPosition cursor_{};
  FrameClock clock_;
  uint32_t frames_written_ = 0;
  int64_t text_clock_origin_ = 0;  // where the text screen's blinking counts from

  // The keyboard BIOS's buffer holds 15 keystrokes; further ones are lost, as on a PC.
  static constexpr int kBufferSlots = 16;
  KeystrokeWord keys_[kBufferSlots] = {};
  int key_head_ = 0, key_tail_ = 0;

  Hook break_hook_{};
  Hook interrupt_hook_{};
  bool break_waiting_ = false;

  int terminal_ = -1;  // the controlling terminal, once text mode is on it
  std::vector<std::unique_ptr<uint8_t[]>> memory_;  // the program's heap, until the process ends
  TextCell terminal_cells_[kTextCells];             // what the terminal shows now
  TextPosition terminal_cursor_{};
};

}  // namespace endscreen::sdl
