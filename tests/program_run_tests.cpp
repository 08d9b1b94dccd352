// Whole runs of the end screen: the order of the run, keys, breaks, the interrupt and the heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/Glyphs8x8.h"
#include "support/ReferenceModel.h"
#include "support/Runs.h"
#include "video/PictureResource.h"

namespace endscreen {
namespace {

using namespace testing_runs;
using Calls = std::vector<std::string>;

TEST(ProgramRun, GoesThroughStartUpSetUpLoopFlushClosingRunAndCreditsInOrder) {
  // The key arrives after frame 3, so 3 frames and the 20 closing ones make the 23 listed below.
  const RecordedRun run = RunWith({Key(3, 0x1C0D)});
  // The whole list of host calls is compared, so a call that is added, dropped or moved fails the
  // test even if the screen looks the same. A deliberate change to the order of start-up or exit
  // has to be made here as well.
  const Calls expected = {"hook-interrupt on", "hook-break on",
                          "memory 64000",  // runtime, console, picture copy
                          "mode 13",           "memory 64000",
                          "memory 64000",      "shown 0",
                          "colours 0 256",     "frame 1",
                          "shown 1",  // drawn blanked, then shown
                          "frame 2",           "key-test 0",
                          "frame 3",           "key-test 1",  // the display loop
                          "key-test 1",        "take 1C0D",
                          "key-test 0",  // the keyboard flush
                          "frame 4",           "frame 5",
                          "frame 6",           "frame 7",
                          "frame 8",           "frame 9",
                          "frame 10",          "frame 11",
                          "frame 12",          "frame 13",
                          "frame 14",          "frame 15",
                          "frame 16",          "frame 17",
                          "frame 18",          "frame 19",
                          "frame 20",          "frame 21",
                          "frame 22",          "frame 23",  // exactly 20 closing frames
                          "mode 03",           "hook-interrupt off",
                          "hook-break off",    "exit 0"};
  EXPECT_EQ(run.Calls, expected);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.StandardOutput, "");
  EXPECT_EQ(run.Mode, VideoMode::Text80x25);
}

TEST(ProgramRun, TheFirstVisibleFrameIsCompleteAndInTheStoredColours) {
  const RecordedRun run = RunWith({Key(2, 0x1C0D)}, /*telling_picture=*/false);
  ASSERT_TRUE(run.FirstVisibleFrame.has_value());
  // The first frame is drawn while the display is blanked, so what becomes visible first must be
  // that finished frame and not a part of it.
  EXPECT_EQ(*run.FirstVisibleFrame, run.Frames[0]);
  const Palette& stored = StoredPalette;
  EXPECT_TRUE(
      std::equal(stored.Bytes, stored.Bytes + kPaletteBytes, run.FirstVisibleColours->Bytes));
}

class KeyTimes : public ::testing::TestWithParam<uint32_t> {};

TEST_P(KeyTimes, EveryFrameMatchesTheModel) {
  const uint32_t key_after = GetParam();
  const RecordedRun run = RunWith({Key(key_after, 0x3920)});
  // The key test follows the frame, so at least two frames come before the closing run.
  const int before_closing = static_cast<int>(std::max<uint32_t>(key_after, 2));
  const auto expected = model::RunFrames(testing_pictures::TellingPicture(), before_closing);
  // The sizes must agree before the loop, which indexes both lists with the same k.
  ASSERT_EQ(run.Frames.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k)
    ASSERT_EQ(run.Frames[k], expected[k]) << "frame " << k;
  EXPECT_EQ(run.Status, 0);
  // The key that ended the loop must have been taken by the flush, not left in the queue.
  EXPECT_TRUE(run.KeystrokesQueued.empty());
}

// The values 0, 1 and 2 all lead to two frames before the closing run. The values 129 and 200
// carry the run past the point where the waves repeat, after 128 frames.
INSTANTIATE_TEST_SUITE_P(ProgramRun, KeyTimes, ::testing::Values(0u, 1u, 2u, 3u, 129u, 200u));

TEST(ProgramRun, FlushTakesEveryKeyTypedAndLeavesLaterOnesQueued) {
  // An extended key is two codes; keys typed in the closing run and later are never read.
  const RecordedRun run =
      RunWith({Key(0, 0x011B), Key(2, 0x4800), Key(2, 0x1E61), Key(7, 0x3062), Key(22, 0x1C0D)});
  EXPECT_EQ(run.Status, 0);
  // Two frames precede the flush and frames 3 to 22 are the closing run. The keys timed at 7 and
  // 22 therefore arrive after the keyboard was last read.
  EXPECT_EQ(run.Frames.size(), 2u + 20u);
  EXPECT_EQ(
      CountCalls(run, "take 011B") + CountCalls(run, "take 4800") + CountCalls(run, "take 1E61"),
      3);
  EXPECT_EQ(run.KeystrokesQueued, (std::vector<KeystrokeWord>{0x3062, 0x1C0D}));
}

TEST(ProgramRun, AHostWithNoObserverEndsTheSameRunAndCountsTheSameFrames) {
  // The capture counts the frames a run will show from a first pass with nothing attached.
  const RecordedRun recorded = RunWith({Key(9, 0x1C0D), Key(12, 0x3920)});
  // Observer is left unset here. The events and the picture must stay the same as in the recorded
  // run, or the comparisons below mean nothing.
  HeadlessSetup setup;
  setup.Events = {Key(9, 0x1C0D), Key(12, 0x3920)};
  setup.Picture = testing_pictures::ToFrame(testing_pictures::TellingPicture());
  HeadlessHost host(setup);
  const HeadlessRun bare = host.Run();
  EXPECT_EQ(bare.FramesShown, recorded.ShownFrames.size());
  EXPECT_EQ(bare.FramesWritten, recorded.Frames.size());
  EXPECT_EQ(bare.Status, recorded.Status);
  EXPECT_EQ(bare.KeystrokesQueued, recorded.KeystrokesQueued);
  // Equal counts could hide different drawing, so the last picture is compared byte by byte as
  // well.
  EXPECT_EQ(std::memcmp(bare.FinalFrame.Pixels, recorded.FinalFrame.Pixels, kFrameBytes), 0);
}

TEST(ProgramRun, TheKeyboardBufferHoldsFifteenKeystrokesAndDropsTheRest) {
  // Typed during the closing run, after the flush: nobody reads them.
  std::vector<HeadlessEvent> events = {Key(2, 0x1C0D)};
  // Seventeen different words arrive at the same moment, 0x1E61 to 0x1E71, so the two ends of the
  // queue show which ones were kept.
  for (KeystrokeWord k = 0; k < 17; ++k) events.push_back(Key(10, 0x1E61 + k));
  const RecordedRun run = RunWith(events);
  ASSERT_EQ(run.KeystrokesQueued.size(), 15u);
  EXPECT_EQ(run.KeystrokesQueued.front(), 0x1E61);
  // The oldest fifteen stay, up to 0x1E6F; the last two find the buffer full and are lost.
  EXPECT_EQ(run.KeystrokesQueued.back(), 0x1E61 + 14);
}

TEST(ProgramRun, KeyTypedBeforeTheStartStillShowsTwoFrames) {
  const RecordedRun run = RunWith({Key(0, 0x1C0D)});
  // Two frames before the first key test and 20 closing ones.
  EXPECT_EQ(run.Frames.size(), 22u);
  EXPECT_EQ(run.Status, 0);
}

// The "^C" that the BIOS draws at the top-left of the graphics screen, in the attribute's colour.
void ExpectCaretCAtTopLeft(const RecordedRun& run, uint8_t colour) {
  // The last frame written is what the letters were drawn over, so it gives the expected value of
  // each pixel outside them.
  const std::vector<uint8_t>& last = run.Frames.back();
  for (int y = 0; y < kFrameRows; ++y) {
    for (int x = 0; x < kFrameColumns; ++x) {
      const int i = y * kFrameColumns + x;
      if (y < 8 && x < 16) {
        const uint8_t* glyph = Glyph8x8(x < 8 ? '^' : 'C');
        // The highest bit of a glyph row is its leftmost pixel. At x = 10 the column within the
        // "C" is 2, so the mask is 0x80 >> 2 = 0x20.
        const bool on = (glyph[y] & (0x80 >> (x % 8))) != 0;
        // Unlit pixels of the two cells must be 0 and not the frame's own, because the letters
        // replace their whole 8x8 cells.
        ASSERT_EQ(run.FinalFrame.Pixels[i], on ? colour : 0) << x << "," << y;
      } else {
        ASSERT_EQ(run.FinalFrame.Pixels[i], last[i]) << x << "," << y;
      }
    }
  }
}

TEST(CtrlBreak, InTheDisplayLoopEndsWithCaretCOnTheGraphicsScreen) {
  // The break and a key arrive together after frame 5, so the test can see that the waiting key is
  // discarded. The key timed at 9 is never reached, because the run ends first.
  const RecordedRun run = RunWith({Break(5), Key(5, 0x1E61), Key(9, 0x1C0D)}, true, 600000, 0x8E);
  EXPECT_EQ(run.Status, 255);
  EXPECT_EQ(run.Frames.size(), 5u) << "no closing frames";
  EXPECT_EQ(run.Mode, VideoMode::Graphics320x200);
  // The credits are drawn in text mode, so the missing mode switch shows that the run ended before
  // them.
  EXPECT_EQ(CountCalls(run, "mode 03"), 0) << "no credits";
  EXPECT_EQ(run.StandardOutput, "");
  EXPECT_TRUE(run.KeystrokesQueued.empty()) << "a break discards every waiting keystroke";
  ExpectCaretCAtTopLeft(run, 0x0E);  // blink bit cleared
  // A line end follows the "^C", which puts the cursor at the start of the second row.
  EXPECT_EQ(run.Cursor.Row, 1);
  EXPECT_EQ(run.Cursor.Column, 0);
}

TEST(CtrlBreak, BeforeTheStartActsAtTheFlushAfterTwoFrames) {
  // No key is typed, so the break alone must bring the run out of the display loop.
  const RecordedRun run = RunWith({Break(0)});
  EXPECT_EQ(run.Status, 255);
  EXPECT_EQ(run.Frames.size(), 2u);
  ExpectCaretCAtTopLeft(run, 0x07);
}

class BreakInClosingRun : public ::testing::TestWithParam<uint32_t> {};

TEST_P(BreakInClosingRun, ShowsAllTwentyFramesThenTheBannerThenCaretC) {
  const RecordedRun run = RunWith({Key(10, 0x1C0D), Break(GetParam())});
  EXPECT_EQ(run.Status, 255);
  // Ten frames before the key and 20 closing ones: a break during the closing run does not cut it
  // short.
  EXPECT_EQ(run.Frames.size(), 30u);
  EXPECT_EQ(TextRow(run, 0),
            Padded("\xC4\xC4\xC4\xCD\xCD[code/gfx '97 by KELVRA]\xCD\xCD\xC4\xC4\xC4"));
  // The break is acted on only after the first credit line is complete. The "^C" takes the second
  // row, and the remaining lines are not written.
  EXPECT_EQ(TextRow(run, 1), Padded("^C"));
  for (int row = 2; row < kTextRows; ++row) EXPECT_EQ(TextRow(run, row), Padded("")) << row;
  EXPECT_EQ(run.Cursor.Row, 2);
  EXPECT_EQ(run.Cursor.Column, 0);
  EXPECT_EQ(run.StandardOutput, "");
}

// Pressed after the first closing frame, the last one, and in between.
INSTANTIATE_TEST_SUITE_P(CtrlBreak, BreakInClosingRun, ::testing::Values(11u, 20u, 29u, 30u));

TEST(OperatingSystemInterrupt, EndsTheRunWithStatus255AndNoReport) {
  // The key at frame 40 would end the run normally, so a lost interrupt would show as a different
  // status and frame count.
  const RecordedRun run = RunWith({Interrupt(7), Key(40, 0x1C0D)});
  EXPECT_EQ(run.Status, 255);
  EXPECT_EQ(run.Frames.size(), 7u);
  EXPECT_EQ(run.StandardOutput, "");
  // Unlike the normal ending, the interrupt does not return to text mode; the run stops in the
  // mode it was in.
  EXPECT_EQ(run.Mode, VideoMode::Graphics320x200);
  EXPECT_EQ(run.Calls.back(), "exit 255");
  // One unhooking of each kind shows that the exit sequence ran, and that it ran only once.
  EXPECT_EQ(CountCalls(run, "hook-interrupt off"), 1);
  EXPECT_EQ(CountCalls(run, "hook-break off"), 1);
}

TEST(OperatingSystemInterrupt, InTheClosingRunStopsItThere) {
  const RecordedRun run = RunWith({Key(3, 0x1C0D), Interrupt(12)});
  EXPECT_EQ(run.Status, 255);
  // Undisturbed, this run would have 23 frames. The interrupt stops it at 12, whereas a break lets
  // the closing frames finish.
  EXPECT_EQ(run.Frames.size(), 12u);
  EXPECT_EQ(CountCalls(run, "mode 03"), 0);
}

// A heap too small for one of the program's three requests, counted from 0 in the order they are
// made.
struct HeapShortage {
  uint32_t heap_bytes;
  int failing_request;
  // The first request comes before the switch to mode 13 and the other two after it, so only a
  // failure of request 0 leaves the screen in text mode.
  bool graphics_entered;
};

// Each block takes 64,000 bytes, so the sizes lie on both sides of the limits: 63,999 holds no
// block, 64,000 and 127,999 hold one, and 128,000 holds two. The number of blocks that fit is also
// the index of the request that fails.
constexpr HeapShortage kHeapShortages[] = {
    {0, 0, false}, {63999, 0, false}, {64000, 1, true}, {127999, 1, true}, {128000, 2, true}};

class HeapShortages : public ::testing::TestWithParam<HeapShortage> {};

TEST_P(HeapShortages, EndWithStatus203AndAReport) {
  const HeapShortage& h = GetParam();
  // No events are needed, since the failed request ends the run by itself.
  const RecordedRun run = RunWith({}, true, h.heap_bytes);
  EXPECT_EQ(run.Status, 203);
  // The report names where the request was made, as a segment and an offset in hexadecimal.
  EXPECT_TRUE(
      testing::internal::RE::FullMatch(run.StandardOutput,
                                       "Runtime error 203 at [0-9A-F][0-9A-F][0-9A-F][0-9A-F]:"
                                       "[0-9A-F][0-9A-F][0-9A-F][0-9A-F]\\.\r\n"))
      << run.StandardOutput;
  EXPECT_EQ(run.Frames.size(), 0u);
  EXPECT_EQ(CountCalls(run, "mode 13"), h.graphics_entered ? 1 : 0);
  EXPECT_EQ(run.Mode, h.graphics_entered ? VideoMode::Graphics320x200 : VideoMode::Text80x25);
  EXPECT_EQ(CountCalls(run, "shown 0"), 0) << "blanking comes after both requests";
  EXPECT_EQ(run.Calls.back(), "exit 203");
}

INSTANTIATE_TEST_SUITE_P(Runtime, HeapShortages, ::testing::ValuesIn(kHeapShortages),
                         [](const ::testing::TestParamInfo<HeapShortage>& case_info) {
                           // The heap size is different in each case, which keeps the generated
                           // test names unique, as GoogleTest requires.
                           return "Heap" + std::to_string(case_info.param.heap_bytes);
                         });

TEST(Runtime, EachRequestIsReportedAtItsOwnLocation) {
  std::vector<std::string> report_of_request(3);
  for (const HeapShortage& h : kHeapShortages) {
    const std::string report = RunWith({}, true, h.heap_bytes).StandardOutput;
    std::string& known = report_of_request[h.failing_request];
    // The first report for a request becomes its reference. Sizes 0 and 63,999 both fail request
    // 0, and 64,000 and 127,999 both fail request 1, so those pairs must give identical text.
    if (known.empty()) known = report;
    EXPECT_EQ(report, known) << "heap " << h.heap_bytes << ": the same request, another location";
  }
  // The status is 203 in every report, so a difference can only come from the location.
  EXPECT_NE(report_of_request[0], report_of_request[1]);
  EXPECT_NE(report_of_request[0], report_of_request[2]);
  EXPECT_NE(report_of_request[1], report_of_request[2]);
}

TEST(Runtime, ThreeBlocksAreEnough) {
  // Exactly 3 * 64,000 bytes: a fourth block, or any overhead charged to the heap, would end the
  // run with status 203.
  const RecordedRun run = RunWith({Key(2, 0x1C0D)}, true, 192000);
  EXPECT_EQ(run.Status, 0);
  // Every request for memory, of any size, and all of them before the first frame.
  const auto first_frame = std::find(run.Calls.begin(), run.Calls.end(), "frame 1");
  ASSERT_NE(first_frame, run.Calls.end());
  // With a start position of 0, rfind can match only at the beginning, so this is a test for a
  // prefix.
  const auto is_request = [](const std::string& call) { return call.rfind("memory ", 0) == 0; };
  EXPECT_EQ(std::count_if(run.Calls.begin(), run.Calls.end(), is_request), 3);
  EXPECT_EQ(std::count_if(first_frame, run.Calls.end(), is_request), 0)
      << "nothing is allocated per frame";
  // Together with the count of 3 above, this shows that no request had another size.
  EXPECT_EQ(CountCalls(run, "memory 64000"), 3);
}

}  // namespace
}  // namespace endscreen
