// Whole runs of the end screen on the headless host, as the tests describe them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hosts/headless/HeadlessRecord.h"
#include "support/Pictures.h"

namespace endscreen::testing_runs {

inline HeadlessEvent Key(uint32_t after_frames, KeystrokeWord word) {
  return {HeadlessEvent::Kind::Keystroke, after_frames, word};
}
inline HeadlessEvent Break(uint32_t after_frames) {
  return {HeadlessEvent::Kind::Break, after_frames, 0};
}
inline HeadlessEvent Interrupt(uint32_t after_frames) {
  return {HeadlessEvent::Kind::Interrupt, after_frames, 0};
}

// A run on the telling picture (or the built-in one) with these events.
inline RecordedRun RunWith(std::vector<HeadlessEvent> events, bool telling_picture = true,
                           uint32_t heap_bytes = 600000, uint8_t attribute = 0x07) {
  HeadlessSetup setup;
  setup.Events = std::move(events);
  setup.HeapBytes = heap_bytes;
  setup.StartAttribute = attribute;
  if (telling_picture)
    setup.Picture = testing_pictures::ToFrame(testing_pictures::TellingPicture());
  return RunRecorded(std::move(setup));
}

// The characters of one text row, as bytes of code page 437.
inline std::string TextRow(const HeadlessRun& run, int row) {
  std::string text;
  for (int column = 0; column < kTextColumns; ++column) {
    text += static_cast<char>(run.Text[row * kTextColumns + column].Character);
  }
  return text;
}

inline std::string Padded(std::string text) {
  text.resize(kTextColumns, ' ');
  return text;
}

inline int CountCalls(const RecordedRun& run, const std::string& call) {
  int n = 0;
  for (const std::string& c : run.Calls) n += c == call;
  return n;
}

}  // namespace endscreen::testing_runs
