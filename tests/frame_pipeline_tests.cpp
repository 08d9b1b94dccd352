// The frame pipeline and the wave passes, driven directly, against the independent model.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hosts/headless/HeadlessHost.h"
#include "support/Pictures.h"
#include "support/ReferenceModel.h"
#include "wave/FramePipeline.h"

namespace endscreen {
namespace {

using testing_pictures::TellingPicture;

std::vector<uint8_t> Bytes(const FrameBuffer& frame) {
  return {frame.Pixels, frame.Pixels + kFrameBytes};
}

// Given the frame state as the driver leaves it before the first frame.
class FramePipelineTest : public ::testing::Test {
 protected:
  // A test may call this again to replace the picture that SetUp loaded. The phases are not reset,
  // so the call must come before the first RenderFrame if the test expects frame 0.
  void SetUpPicture(const std::vector<uint8_t>& picture) {
    for (int i = 0; i < kFrameBytes; ++i) picture_->Pixels[i] = picture[i];
    // Work buffers start with rubbish: the pipeline must write them before it reads them.
    for (int i = 0; i < kFrameBytes; ++i) {
      target_->Pixels[i] = 0xEE;
      source_->Pixels[i] = 0xDD;
    }
    state_.PictureSource = picture_.get();
    state_.TargetBuffer = target_.get();
    state_.SourceBuffer = source_.get();
    state_.Screen = &host_.DisplayFrame();
    state_.RowPhaseStep = 10;
    state_.ColumnPhaseStep = 12;
  }
  void SetUp() override { SetUpPicture(TellingPicture()); }

  std::vector<uint8_t> Screen() { return Bytes(host_.DisplayFrame()); }

  HeadlessHost host_{HeadlessSetup{}};
  std::unique_ptr<FrameBuffer> picture_ = std::make_unique<FrameBuffer>();
  std::unique_ptr<FrameBuffer> target_ = std::make_unique<FrameBuffer>();
  std::unique_ptr<FrameBuffer> source_ = std::make_unique<FrameBuffer>();
  // These two must stay declared before pipeline_, which is constructed from them, since members
  // are initialised in the order of their declaration. The tests change state_ afterwards and
  // expect the pipeline to follow.
  FrameState state_{};
  WavePhases phases_{};
  FramePipeline pipeline_{state_, phases_, host_};
};

TEST(WholeBufferMoves, CopyOntoItselfChangesNothingAndClearZeroesAll) {
  auto buffer = std::make_unique<FrameBuffer>(testing_pictures::ToFrame(TellingPicture()));
  CopyBuffer(*buffer, *buffer);
  EXPECT_EQ(Bytes(*buffer), TellingPicture());
  ClearBuffer(*buffer);
  EXPECT_EQ(Bytes(*buffer), std::vector<uint8_t>(kFrameBytes, 0));
}

TEST_F(FramePipelineTest, EveryFrameOfTwoWavePeriodsMatchesTheModel) {
  const std::vector<uint8_t> picture = TellingPicture();
  std::vector<std::vector<uint8_t>> frames;
  // Two periods of 128 frames plus 4, enough for the comparison of frame 257 below.
  for (int k = 0; k < 260; ++k) {
    pipeline_.RenderFrame();
    // Each frame is checked in two stages: the shifted rows are left in source_, and the column
    // shift of those rows ends up in target_ and on the screen. The model starts from the
    // untouched picture every time, so an error carried over from an earlier frame would show.
    const std::vector<uint8_t> intermediate = model::ShiftRows(picture, k);
    ASSERT_EQ(Bytes(*source_), intermediate) << "intermediate of frame " << k;
    ASSERT_EQ(Screen(), model::ShiftColumns(intermediate, k)) << "frame " << k;
    ASSERT_EQ(Bytes(*target_), Screen());
    frames.push_back(Screen());
  }
  // The waves repeat after 128 frames, no sooner.
  EXPECT_EQ(frames[128], frames[0]);
  EXPECT_EQ(frames[129 + 128], frames[129]);
  // A shorter period that divides 128 also divides 64, so this one comparison rules out all of
  // them.
  EXPECT_NE(frames[64], frames[0]);
  EXPECT_EQ(Bytes(*picture_), picture) << "the picture copy is never written";
}

TEST_F(FramePipelineTest, PhasesDropOneFramesStepPerFrameAndRepeatAfter128) {
  pipeline_.RenderFrame();
  // The phases are bytes that count down from 255: 255 - 10 = 245 and 255 - 12 = 243.
  EXPECT_EQ(phases_.RowPhase, 245);
  EXPECT_EQ(phases_.ColumnPhase, 243);
  for (int k = 1; k < 64; ++k) {
    // At the start of a frame the row phase is odd and the column phase is 4m + 3.
    EXPECT_EQ(phases_.RowPhase % 2, 1);
    // A step of 10 keeps the row phase odd, and a step of 12 keeps the column phase's remainder by
    // 4. Wrapping at 256 disturbs neither.
    EXPECT_EQ(phases_.ColumnPhase % 4, 3);
    pipeline_.RenderFrame();
  }
  // After 64 frames the column phase has dropped 64 * 12 = 768, three full turns of 256, and is
  // back at its start. The row phase has dropped 640, two turns and a half, so it stands at 127
  // and needs another 64 frames.
  EXPECT_EQ(phases_.ColumnPhase, 255);
  EXPECT_EQ(phases_.RowPhase, 127);
  for (int k = 64; k < 128; ++k) pipeline_.RenderFrame();
  EXPECT_EQ(phases_.RowPhase, 255);
  EXPECT_EQ(phases_.ColumnPhase, 255);
}

TEST_F(FramePipelineTest, OneColourRowsShowTheirCopyAndTheClearedEnds) {
  // With a single non-zero colour, every pixel tells whether it was copied (9) or cleared (0),
  // whichever column it came from.
  SetUpPicture(std::vector<uint8_t>(kFrameBytes, 9));
  pipeline_.RenderFrame();
  for (int y = 0; y < kFrameRows; ++y) {
    const auto p = static_cast<uint8_t>(model::RowPhaseOf(y, 0));
    for (int x = 0; x < kFrameColumns; ++x) {
      const bool copied =
          y >= 1 && x >= RowTargetOffset[p] && x < RowTargetOffset[p] + RowSpanLength[p];
      ASSERT_EQ(source_->Pixels[y * kFrameColumns + x], copied ? 9 : 0) << x << "," << y;
    }
  }
}

TEST_F(FramePipelineTest, AnAllZeroPictureGivesAnAllZeroFrame) {
  SetUpPicture(std::vector<uint8_t>(kFrameBytes, 0));
  pipeline_.RenderFrame();
  EXPECT_EQ(Screen(), std::vector<uint8_t>(kFrameBytes, 0));
}

TEST_F(FramePipelineTest, FirstFrameShiftsTheRowsAndColumnsItShould) {
  pipeline_.RenderFrame();
  const std::vector<uint8_t> picture = TellingPicture();
  auto at = [](const std::vector<uint8_t>& image, int x, int y) { return image[y * 320 + x]; };
  const std::vector<uint8_t> rows = Bytes(*source_);
  // Rows 199 and 198 unshifted, 197 one to the left, 1 to 5 forty-nine to the right.
  for (int x = 0; x < 320; ++x) {
    EXPECT_EQ(at(rows, x, 199), at(picture, x, 199));
    EXPECT_EQ(at(rows, x, 198), at(picture, x, 198));
  }
  // A shift to the left takes each pixel from one column further right, which leaves column 319
  // without a source, so it is 0.
  EXPECT_EQ(at(rows, 10, 197), at(picture, 11, 197));
  EXPECT_EQ(at(rows, 319, 197), 0);
  for (int y = 1; y <= 5; ++y) {
    // Column 48 is the last cleared one and column 49 the first to show the picture, which pins
    // the shift at exactly 49.
    EXPECT_EQ(at(rows, 48, y), 0);
    EXPECT_EQ(at(rows, 49, y), at(picture, 0, y));
  }
  // Columns 319 to 317 unshifted; 1 to 5 twenty-four rows up.
  const std::vector<uint8_t> screen = Screen();
  for (int y = 0; y < 200; ++y) {
    for (int x = 317; x <= 319; ++x) EXPECT_EQ(at(screen, x, y), at(rows, x, y));
    EXPECT_EQ(at(screen, 0, y), 0);
  }
  for (int x = 1; x <= 5; ++x) {
    // Screen row y shows row y + 24, so row 175 takes the last row, 199, and row 176 is the first
    // cleared one.
    EXPECT_EQ(at(screen, x, 0), at(rows, x, 24));
    EXPECT_EQ(at(screen, x, 175), at(rows, x, 199));
    EXPECT_EQ(at(screen, x, 176), 0);
  }
}

TEST_F(FramePipelineTest, FeedbackModeTearsTheRowsApartButNotTheColumns) {
  const std::vector<uint8_t> picture = TellingPicture();
  for (int k = 0; k < 37; ++k) pipeline_.RenderFrame();
  // From here the picture and the intermediate are the same buffer, so each frame shifts rows that
  // the frame before has already shifted.
  state_.PictureSource = state_.SourceBuffer;
  // Frames 0 to 36 all started from the untouched picture, so the intermediate left behind is
  // simply that of frame 36.
  std::vector<uint8_t> intermediate = model::ShiftRows(picture, 36);
  std::vector<int> zeros_before(kFrameRows, 0);
  // The frame number runs on from 37 because the phases are not restarted when the source changes.
  for (int k = 37; k < 57; ++k) {
    pipeline_.RenderFrame();
    intermediate = model::ShiftRows(intermediate, k);
    ASSERT_EQ(Bytes(*source_), intermediate) << "closing frame " << k;
    // The column shift writes to target_, which is not fed back, so each screen is only one column
    // shift away from its intermediate.
    ASSERT_EQ(Screen(), model::ShiftColumns(intermediate, k)) << "closing frame " << k;
    for (int y = 0; y < kFrameRows; ++y) {
      int zeros = 0;
      for (int x = 0; x < kFrameColumns; ++x) zeros += source_->Pixels[y * kFrameColumns + x] == 0;
      // Pixels pushed off one end of a row are lost and zeros come in at the other, so the number
      // of zeros in a row can grow but not fall.
      EXPECT_GE(zeros, zeros_before[y]) << "row " << y << " in frame " << k;
      zeros_before[y] = zeros;
    }
    EXPECT_EQ(zeros_before[0], kFrameColumns);
  }
  EXPECT_EQ(Bytes(*picture_), picture);
}

}  // namespace
}  // namespace endscreen
