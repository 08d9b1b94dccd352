// An observer that keeps the whole of a headless run: every host call, every frame written and
// every frame shown. For tests of short runs: it grows with the run.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hosts/headless/HeadlessHost.h"

namespace endscreen {

// One frame as the display showed it: which of the written frames, and the colours it was shown
// in.
struct ShownFrame {
  uint32_t Frame = 0;  // index into HeadlessRecord::Frames
  Palette Colours{};
};

class HeadlessRecord final : public HeadlessObserver {
 public:
  std::vector<std::string> Calls;            // one line per host call, in order
  std::vector<std::vector<uint8_t>> Frames;  // every whole write of the display frame
  std::vector<ShownFrame> ShownFrames;       // every frame the display showed, in order

  void HostCall(const char* line) override { Calls.emplace_back(line); }
  void FrameWritten(uint32_t number, const uint8_t* pixels) override {
    (void)number;
    Frames.emplace_back(pixels, pixels + kFrameBytes);
  }
  void FrameShown(uint32_t number, const uint8_t* pixels, const Palette& colours) override {
    (void)pixels;
    ShownFrames.push_back({number - 1, colours});
  }
};

// A run with the whole of it kept: what the host leaves, and the record.
struct RecordedRun : HeadlessRun {
  std::vector<std::string> Calls;
  std::vector<std::vector<uint8_t>> Frames;
  std::vector<ShownFrame> ShownFrames;
};

// Runs setup on a fresh host with a record attached.
inline RecordedRun RunRecorded(HeadlessSetup setup) {
  HeadlessRecord record;
  setup.Observer = &record;
  HeadlessHost host(setup);
  RecordedRun run{host.Run(), std::move(record.Calls), std::move(record.Frames),
                  std::move(record.ShownFrames)};
  return run;
}

}  // namespace endscreen
