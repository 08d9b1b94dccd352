// A machine with no screen and no keyboard: the display, the text screen and the keyboard are
// memory, and keystrokes and breaks arrive at chosen frames. The tests and the headless runner
// drive the whole program on it. The host keeps only the machine's present state, so a run of any
// length takes the same memory; whoever wants the run as it goes (the order of the host calls,
// every frame written or shown) attaches an observer.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/Host.h"
#include "hosts/common/KeyBuffer.h"
#include "wave/FrameBuffer.h"

namespace endscreen {

// Something that happens once a number of frames (calls of RenderFrame) have returned.
struct HeadlessEvent {
  enum class Kind { Keystroke, Break, Interrupt };
  Kind What = Kind::Keystroke;
  uint32_t AfterFrames = 0;
  KeystrokeWord Keystroke = 0;
};

// Watches a headless run as it goes. The host formats a call's line only when an observer is
// attached; each default does nothing.
class HeadlessObserver {
 public:
  // One host call, in the order made: "mode 13", "shown 0", "colours 0 256", "frame 1",
  // "key-test 0", "take 1C0D", "memory 64000", "hook-break on", "hook-interrupt off", "exit 0".
  virtual void HostCall(const char* line) { (void)line; }
  // The display frame has been written whole for the number-th time (counted from 1).
  virtual void FrameWritten(uint32_t number, const uint8_t* pixels) {
    (void)number;
    (void)pixels;
  }
  // The display shows written frame number in these colours. Each frame the display showed is
  // told once, in the order shown. A frame written while the display was blanked is shown when
  // the display is unblanked before the next frame is written, in the colours of that moment;
  // otherwise it is never seen.
  virtual void FrameShown(uint32_t number, const uint8_t* pixels, const Palette& colours) {
    (void)number;
    (void)pixels;
    (void)colours;
  }

 protected:
  ~HeadlessObserver() = default;
};

struct HeadlessSetup {
  std::vector<HeadlessEvent> Events;
  uint32_t HeapBytes = 600000;
  uint8_t StartAttribute = 0x07;
  std::optional<FrameBuffer> Picture;    // in place of the built-in picture
  std::optional<Palette> Colours;        // in place of the built-in palette
  HeadlessObserver* Observer = nullptr;  // told of the run as it goes; not owned
};

// What a run left behind.
struct HeadlessRun {
  int Status = -1;
  std::string StandardOutput;
  uint32_t FramesWritten = 0;
  FrameBuffer FinalFrame{};
  Palette FinalColours{};
  VideoMode Mode = VideoMode::Text80x25;
  bool Shown = true;
  TextCell Text[kTextCells]{};
  TextPosition Cursor{};
  uint32_t FramesShown = 0;
  std::vector<KeystrokeWord> KeystrokesQueued;
  // The frame as the display showed it when it was unblanked, and the colours then.
  std::optional<std::vector<uint8_t>> FirstVisibleFrame;
  std::optional<Palette> FirstVisibleColours;
};

class HeadlessHost final : public Host {
 public:
  explicit HeadlessHost(const HeadlessSetup& setup);
  ~HeadlessHost();

  // Runs the end screen from start to end on this host.
  HeadlessRun Run();

  // For tests that drive parts of the program without a whole run.
  // A keystroke typed: false when the keyboard's buffer is full and it is dropped.
  bool TypeKeystroke(KeystrokeWord word) { return keys_.Type(word); }
  void PressBreak();
  const HeadlessRun& Record() const { return run_; }

  void SetVideoMode(VideoMode mode) override;
  void SetDisplayShown(bool shown) override;
  void SetColours(uint16_t first, uint16_t count, const uint8_t* red_green_blue) override;
  FrameBuffer& DisplayFrame() override { return frame_; }
  void DisplayFrameWritten() override;
  TextCell* TextCells() override { return run_.Text; }
  TextPosition TextCursor() override { return run_.Cursor; }
  void SetTextCursor(TextPosition position) override;
  void TextWritten() override {}  // the cells are the record
  bool KeystrokeWaiting() override;
  KeystrokeWord TakeKeystroke() override;
  void HookBreak(Hook hook) override;
  void HookInterrupt(Hook hook) override;
  void* AllocateMemory(uint32_t bytes) override;
  void WriteStandardOutput(const char* text, uint32_t length) override;
  [[noreturn]] void EndProcess(uint8_t status) override;

 private:
  void Deliver(uint32_t frames);
  void Log(const char* format, unsigned value = 0);
  void Show(uint32_t number, const uint8_t* pixels);

  HeadlessSetup setup_;
  HeadlessRun run_;
  FrameBuffer frame_{};
  KeyBuffer keys_;
  size_t next_event_ = 0;  // the first of setup_.Events, in frame order, not yet delivered
  std::vector<std::unique_ptr<uint8_t[]>> heap_;
  uint32_t heap_used_ = 0;
  bool frame_since_mode_set_ = false;  // the frame memory holds a written frame, not a cleared one
  uint32_t last_shown_ = 0;            // the written frame the display showed last, 0 for none
  FrameBuffer last_written_{};         // for an observer: the frame as written last
  std::jmp_buf end_{};
};

}  // namespace endscreen
