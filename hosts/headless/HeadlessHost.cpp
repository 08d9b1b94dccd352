#include "hosts/headless/HeadlessHost.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "driver/Program.h"
#include "hosts/common/VgaColours.h"

namespace endscreen {

HeadlessHost::HeadlessHost(const HeadlessSetup& setup) : setup_(setup) {
  // DOS leaves a cleared text screen in the attribute the user had, cursor at the top-left.
  for (TextCell& cell : run_.Text) cell = {0x20, setup_.StartAttribute};
  // In frame order, those of one frame in the order given, so that each frame looks at its own.
  std::stable_sort(
      setup_.Events.begin(), setup_.Events.end(),
      [](const HeadlessEvent& a, const HeadlessEvent& b) { return a.AfterFrames < b.AfterFrames; });
  run_.FinalColours = DefaultVgaPalette();
}

HeadlessHost::~HeadlessHost() = default;

HeadlessRun HeadlessHost::Run() {
  // The program never returns: every ending goes through EndProcess, which comes back here. Its
  // frames hold nothing that needs destroying, so leaving them this way is sound.
  Artwork artwork;
  if (setup_.Picture) artwork.Picture = &*setup_.Picture;
  if (setup_.Colours) artwork.Colours = &*setup_.Colours;
  auto program = std::make_unique<ProgramOnStandInBios>(*this, artwork);
  Deliver(0);
  if (setjmp(end_) == 0) program->Run();
  std::memcpy(run_.FinalFrame.Pixels, frame_.Pixels, kFrameBytes);
  while (keys_.Waiting()) run_.KeystrokesQueued.push_back(keys_.Take());
  return std::move(run_);
}

void HeadlessHost::Log(const char* format, unsigned value) {
  if (setup_.Observer == nullptr) return;
  char line[48];
  std::snprintf(line, sizeof line, format, value);
  setup_.Observer->HostCall(line);
}

void HeadlessHost::Show(uint32_t number, const uint8_t* pixels) {
  last_shown_ = number;
  ++run_.FramesShown;
  if (setup_.Observer != nullptr) setup_.Observer->FrameShown(number, pixels, run_.FinalColours);
}

void HeadlessHost::Deliver(uint32_t frames) {
  const std::vector<HeadlessEvent>& events = setup_.Events;
  while (next_event_ < events.size() && events[next_event_].AfterFrames == frames) {
    const HeadlessEvent& event = events[next_event_++];
    switch (event.What) {
      case HeadlessEvent::Kind::Keystroke:
        keys_.Type(event.Keystroke);  // into a full buffer it is dropped, as the PC drops it
        break;
      case HeadlessEvent::Kind::Break:
        keys_.PressBreak();
        break;
      case HeadlessEvent::Kind::Interrupt:
        keys_.RaiseInterrupt();
        break;
    }
  }
}

void HeadlessHost::PressBreak() { keys_.PressBreak(); }

void HeadlessHost::SetVideoMode(VideoMode mode) {
  Log(mode == VideoMode::Graphics320x200 ? "mode 13" : "mode 03");
  run_.Mode = mode;
  run_.Cursor = {};
  run_.FinalColours = DefaultVgaPalette();
  frame_since_mode_set_ = false;
  if (mode == VideoMode::Graphics320x200) {
    std::memset(frame_.Pixels, 0, kFrameBytes);
  } else {
    for (TextCell& cell : run_.Text) cell = {};
  }
}

void HeadlessHost::SetDisplayShown(bool shown) {
  Log(shown ? "shown 1" : "shown 0");
  if (shown && !run_.Shown) {
    run_.FirstVisibleFrame.emplace(frame_.Pixels, frame_.Pixels + kFrameBytes);
    run_.FirstVisibleColours = run_.FinalColours;
    // The display shows again the frame written last, unless it showed that one already.
    const bool frame_showing = run_.Mode == VideoMode::Graphics320x200 && frame_since_mode_set_;
    if (frame_showing && last_shown_ != run_.FramesWritten) {
      Show(run_.FramesWritten, last_written_.Pixels);
    }
  }
  run_.Shown = shown;
}

void HeadlessHost::SetColours(uint16_t first, uint16_t count, const uint8_t* red_green_blue) {
  if (setup_.Observer != nullptr) {
    char line[32];
    std::snprintf(line, sizeof line, "colours %u %u", first, count);
    setup_.Observer->HostCall(line);
  }
  // A block that runs past the last register loads only what fits, as the other hosts do.
  for (int i = 0; i < count * 3 && first * 3 + i < kPaletteBytes; ++i)
    run_.FinalColours.Bytes[first * 3 + i] = red_green_blue[i] & 63;
}

void HeadlessHost::DisplayFrameWritten() {
  const uint32_t frames = ++run_.FramesWritten;
  Log("frame %u", frames);
  if (setup_.Observer != nullptr) {
    // Kept for an unblanking that shows it later: the program may write the frame memory again
    // before it tells the host.
    std::memcpy(last_written_.Pixels, frame_.Pixels, kFrameBytes);
    setup_.Observer->FrameWritten(frames, frame_.Pixels);
  }
  frame_since_mode_set_ = true;
  if (run_.Shown && run_.Mode == VideoMode::Graphics320x200) Show(frames, frame_.Pixels);
  Deliver(frames);
}

void HeadlessHost::SetTextCursor(TextPosition position) { run_.Cursor = position; }

bool HeadlessHost::KeystrokeWaiting() {
  const bool waiting = keys_.Waiting();
  Log(waiting ? "key-test 1" : "key-test 0");
  return waiting;
}

KeystrokeWord HeadlessHost::TakeKeystroke() {
  if (!keys_.Waiting()) {
    // A real keyboard would wait for the user; here nobody will ever type.
    Log("take with no keystroke");
    std::fputs("endscreen-headless: the program waits for a keystroke that will never come\n",
               stderr);
    EndProcess(1);
  }
  const KeystrokeWord word = keys_.Take();
  Log("take %04X", word);
  return word;
}

void HeadlessHost::HookBreak(Hook hook) {
  Log(hook.Handler != nullptr ? "hook-break on" : "hook-break off");
  keys_.HookBreak(hook);
}

void HeadlessHost::HookInterrupt(Hook hook) {
  Log(hook.Handler != nullptr ? "hook-interrupt on" : "hook-interrupt off");
  keys_.HookInterrupt(hook);
}

void* HeadlessHost::AllocateMemory(uint32_t bytes) {
  Log("memory %u", bytes);
  if (bytes > setup_.HeapBytes - heap_used_) return nullptr;
  heap_used_ += bytes;
  // Each block its own allocation, so that an overrun shows under AddressSanitizer. Its contents
  // are undefined to the program; filling them with a pattern makes a read-before-write visible.
  heap_.emplace_back(new uint8_t[bytes]);
  std::memset(heap_.back().get(), 0xA5, bytes);
  return heap_.back().get();
}

void HeadlessHost::WriteStandardOutput(const char* text, uint32_t length) {
  run_.StandardOutput.append(text, length);
}

void HeadlessHost::EndProcess(uint8_t status) {
  Log("exit %u", status);
  run_.Status = status;
  std::longjmp(end_, 1);
}

}  // namespace endscreen
