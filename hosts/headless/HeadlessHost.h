// A machine with no screen and no keyboard: the display, the text screen and the keyboard are
// memory, keystrokes and breaks arrive at chosen frames, and every frame written is kept. The tests
// and the headless runner drive the whole program on it.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/Host.h"
#include "wave/FrameBuffer.h"

namespace endscreen {

// Something that happens once a number of frames (calls of RenderFrame) have returned.
struct HeadlessEvent {
  enum class Kind { Keystroke, Break, Interrupt };
  Kind What = Kind::Keystroke;
  uint32_t AfterFrames = 0;
  KeystrokeWord Keystroke = 0;
};

struct HeadlessSetup {
  std::vector<HeadlessEvent> Events;
  uint32_t HeapBytes = 600000;
  uint8_t StartAttribute = 0x07;
  std::optional<FrameBuffer> Picture;  // in place of the built-in picture
  std::optional<Palette> Colours;      // in place of the built-in palette
  bool KeepFrames = true;
};

// One frame as the display showed it: which of the kept frames, and the colours it was shown in.
struct ShownFrame {
  uint32_t Frame = 0;  // index into HeadlessRun::Frames
  Palette Colours{};
};

// What a run left behind.
struct HeadlessRun {
  int Status = -1;
  std::string StandardOutput;
  std::vector<std::vector<uint8_t>> Frames;  // every whole write of the display frame
  uint32_t FramesWritten = 0;
  FrameBuffer FinalFrame{};
  Palette FinalColours{};
  VideoMode Mode = VideoMode::Text80x25;
  bool Shown = true;
  TextCell Text[kTextCells]{};
  TextPosition Cursor{};
  std::vector<KeystrokeWord> KeystrokesQueued;
  // The host calls in order, one line each: "mode 13", "shown 0", "colours 0 256", "frame 1",
  // "key-test 0", "take 1C0D", "memory 64000", "hook-break on", "hook-interrupt off", "exit 0".
  std::vector<std::string> Calls;
  // The frame as the display showed it when it was unblanked, and the colours then.
  std::optional<std::vector<uint8_t>> FirstVisibleFrame;
  std::optional<Palette> FirstVisibleColours;
  // With KeepFrames, every frame the display showed, in the order shown, each once. A frame
  // written while the display was blanked is shown when the display is unblanked before the next
  // frame is written, in the colours of that moment; otherwise it is never seen.
  std::vector<ShownFrame> ShownFrames;
};

class HeadlessHost final : public Host {
 public:
  explicit HeadlessHost(const HeadlessSetup& setup);
  ~HeadlessHost();

  // Runs the end screen from start to end on this host.
  HeadlessRun Run();

  // For tests that drive parts of the program without a whole run.
  void TypeKeystroke(KeystrokeWord word) { keys_.push_back(word); }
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
  void Log(std::string line);

  HeadlessSetup setup_;
  HeadlessRun run_;
  FrameBuffer frame_{};
  std::deque<KeystrokeWord> keys_;
  std::vector<std::unique_ptr<uint8_t[]>> heap_;
  uint32_t heap_used_ = 0;
  Hook break_hook_{};
  Hook interrupt_hook_{};
  bool break_waiting_ = false;         // pressed before the hook was installed
  bool interrupt_waiting_ = false;     // raised before the hook was installed
  bool frame_since_mode_set_ = false;  // the frame memory holds a written frame, not a cleared one
  std::jmp_buf end_{};
};

}  // namespace endscreen
