// The wave passes against a literal, byte-at-a-time transcription of their rule, at every starting
// phase: the passes are shaped for speed, and this is where their shape is shown to change nothing.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "hosts/headless/HeadlessHost.h"
#include "support/Pictures.h"
#include "wave/ColumnWords.h"
#include "wave/FramePipeline.h"
#include "wave/ReferencePasses.h"

namespace endscreen {
namespace {

struct Picture {
  std::string Name;
  uint8_t (*Index)(int x, int y);
};

// A shift off by one column or one row, a span one pixel short or long, or pixels taken from a
// neighbouring column's source row each show in at least one of these. None uses index 0, so a
// pixel that should have been copied cannot pass for one left cleared.
const Picture kPictures[] = {
    {"ColumnIndex", [](int x, int) { return static_cast<uint8_t>(1 + x % 255); }},
    {"RowIndex", [](int, int y) { return static_cast<uint8_t>(1 + y); }},
    {"BothAxes", testing_pictures::TellingIndex},
    {"Scrambled",
     [](int x, int y) {
       const unsigned mixed = (static_cast<unsigned>(y * kFrameColumns + x) * 2654435761u) >> 24;
       return static_cast<uint8_t>(1 + mixed % 255);
     }},
};

enum class Pass { Row, Column };

void PrintTo(const Picture& picture, std::ostream* out) { *out << picture.Name; }
void PrintTo(Pass pass, std::ostream* out) {
  *out << (pass == Pass::Row ? "row pass" : "column pass");
}

class WavePassEquivalence : public ::testing::TestWithParam<std::tuple<Pass, Picture>> {
 protected:
  void SetUp() override {
    const Picture& picture = std::get<1>(GetParam());
    for (int y = 0; y < kFrameRows; ++y) {
      for (int x = 0; x < kFrameColumns; ++x) {
        source_->Pixels[y * kFrameColumns + x] = picture.Index(x, y);
      }
    }
    state_.SourceBuffer = source_.get();
    state_.TargetBuffer = target_.get();
    state_.RowPhaseStep = 10;
    state_.ColumnPhaseStep = 12;
  }

  HeadlessHost host_{HeadlessSetup{}};
  std::unique_ptr<FrameBuffer> source_ = std::make_unique<FrameBuffer>();
  std::unique_ptr<FrameBuffer> target_ = std::make_unique<FrameBuffer>();
  std::unique_ptr<FrameBuffer> expected_ = std::make_unique<FrameBuffer>();
  FrameState state_{};
  WavePhases phases_{};
  FramePipeline pipeline_{state_, phases_, host_};
};

TEST_P(WavePassEquivalence, EveryStartingPhaseGivesTheReferenceBytesAndPhase) {
  const Pass pass = std::get<0>(GetParam());
  for (int start = 0; start < kWavePhases; ++start) {
    const auto phase = static_cast<uint8_t>(start);
    // The reference's target is cleared before its pass, as in its frame; the pass's own target
    // holds rubbish, since the pass writes every byte, the zeros included.
    __builtin_memset(target_->Pixels, 0xEE, kFrameBytes);
    ClearBuffer(*expected_);
    uint8_t expected_phase = 0;
    uint8_t phase_after = 0;
    if (pass == Pass::Row) {
      expected_phase = ReferenceRowPass(*source_, *expected_, phase, state_.RowPhaseStep);
      phases_.RowPhase = phase;
      pipeline_.RowWavePass();
      phase_after = phases_.RowPhase;
    } else {
      expected_phase = ReferenceColumnPass(*source_, *expected_, phase, state_.ColumnPhaseStep);
      phases_.ColumnPhase = phase;
      pipeline_.ColumnWavePass();
      phase_after = phases_.ColumnPhase;
    }
    ASSERT_EQ(phase_after, expected_phase) << "starting phase " << start;
    for (int i = 0; i < kFrameBytes; ++i) {
      ASSERT_EQ(target_->Pixels[i], expected_->Pixels[i])
          << "starting phase " << start << ", pixel (" << i % kFrameColumns << ", "
          << i / kFrameColumns << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllPictures, WavePassEquivalence,
                         ::testing::Combine(::testing::Values(Pass::Row, Pass::Column),
                                            ::testing::ValuesIn(kPictures)),
                         [](const ::testing::TestParamInfo<WavePassEquivalence::ParamType>& param) {
                           return std::string(std::get<0>(param.param) == Pass::Row ? "Row"
                                                                                    : "Column") +
                                  std::get<1>(param.param).Name;
                         });

// Every word size of the column pass, whichever the build picks for the program: each against
// the reference at every starting phase, into a target of rubbish. The words in AVX2's instructions
// run only on a processor that has AVX2, and say so where it has not.
struct ColumnWords {
  std::string Name;
  void (*Shift)(const uint8_t* source, uint8_t* target, uint8_t first_phase);
  bool NeedsAvx2;
};

const ColumnWords kColumnWords[] = {
    {"FourPixels", ShiftColumnWords4, false},
    {"SixteenPixels", ShiftColumnWords16, false},
#ifdef ENDSCREEN_TEST_AVX2
    {"SixteenPixelsAvx2", ShiftColumnWords16Avx2, true},
#endif
};

void PrintTo(const ColumnWords& words, std::ostream* out) { *out << words.Name; }

class ColumnWordEquivalence : public ::testing::TestWithParam<std::tuple<ColumnWords, Picture>> {};

TEST_P(ColumnWordEquivalence, EveryStartingPhaseGivesTheReferenceBytes) {
  const ColumnWords& words = std::get<0>(GetParam());
#ifdef ENDSCREEN_TEST_AVX2
  if (words.NeedsAvx2 && !__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 here";
#endif
  auto source = std::make_unique<FrameBuffer>();
  auto target = std::make_unique<FrameBuffer>();
  auto expected = std::make_unique<FrameBuffer>();
  for (int y = 0; y < kFrameRows; ++y) {
    for (int x = 0; x < kFrameColumns; ++x) {
      source->Pixels[y * kFrameColumns + x] = std::get<1>(GetParam()).Index(x, y);
    }
  }
  for (int start = 0; start < kWavePhases; ++start) {
    const auto phase = static_cast<uint8_t>(start);
    __builtin_memset(target->Pixels, 0xEE, kFrameBytes);
    ClearBuffer(*expected);
    ReferenceColumnPass(*source, *expected, phase, 12);
    // Column x takes phase start - (319 - x).
    words.Shift(source->Pixels, target->Pixels, static_cast<uint8_t>(phase - (kFrameColumns - 1)));
    for (int i = 0; i < kFrameBytes; ++i) {
      ASSERT_EQ(target->Pixels[i], expected->Pixels[i])
          << "starting phase " << start << ", pixel (" << i % kFrameColumns << ", "
          << i / kFrameColumns << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllWordSizes, ColumnWordEquivalence,
                         ::testing::Combine(::testing::ValuesIn(kColumnWords),
                                            ::testing::ValuesIn(kPictures)),
                         [](const ::testing::TestParamInfo<ColumnWordEquivalence::ParamType>& p) {
                           return std::get<0>(p.param).Name + std::get<1>(p.param).Name;
                         });

// Whole frames, three moves against the reference's seven: through two wave periods from the
// picture and then a closing run in feedback mode, every buffer the pipeline writes and both
// phases stay as the seven steps leave them. The work buffers start with different rubbish.
class FrameEquivalence : public ::testing::TestWithParam<Picture> {
 protected:
  struct Run {
    explicit Run(uint8_t rubbish) {
      __builtin_memset(target->Pixels, rubbish, kFrameBytes);
      __builtin_memset(source->Pixels, rubbish ^ 0x5A, kFrameBytes);
      state.TargetBuffer = target.get();
      state.SourceBuffer = source.get();
      state.Screen = screen.get();
      state.RowPhaseStep = 10;
      state.ColumnPhaseStep = 12;
    }
    std::unique_ptr<FrameBuffer> target = std::make_unique<FrameBuffer>();
    std::unique_ptr<FrameBuffer> source = std::make_unique<FrameBuffer>();
    std::unique_ptr<FrameBuffer> screen = std::make_unique<FrameBuffer>();
    FrameState state{};
    WavePhases phases{};
  };

  static void ExpectSame(const FrameBuffer& got, const FrameBuffer& want, const char* what,
                         int frame) {
    for (int i = 0; i < kFrameBytes; ++i) {
      ASSERT_EQ(got.Pixels[i], want.Pixels[i])
          << what << " of frame " << frame << ", pixel (" << i % kFrameColumns << ", "
          << i / kFrameColumns << ")";
    }
  }
};

TEST_P(FrameEquivalence, EveryFrameLeavesTheBuffersAndPhasesTheSevenStepsLeave) {
  auto picture = std::make_unique<FrameBuffer>();
  for (int y = 0; y < kFrameRows; ++y) {
    for (int x = 0; x < kFrameColumns; ++x) {
      picture->Pixels[y * kFrameColumns + x] = GetParam().Index(x, y);
    }
  }
  HeadlessHost host{HeadlessSetup{}};
  Run fast(0xEE), reference(0x11);
  fast.state.PictureSource = reference.state.PictureSource = picture.get();
  FramePipeline pipeline{fast.state, fast.phases, host};
  for (int k = 0; k < 150; ++k) {
    if (k == 130) {
      fast.state.PictureSource = fast.state.SourceBuffer;
      reference.state.PictureSource = reference.state.SourceBuffer;
    }
    pipeline.RenderFrame();
    ReferenceRenderFrame(reference.state, reference.phases);
    ASSERT_NO_FATAL_FAILURE(ExpectSame(*fast.screen, *reference.screen, "screen", k));
    ASSERT_NO_FATAL_FAILURE(ExpectSame(*fast.target, *reference.target, "target", k));
    ASSERT_NO_FATAL_FAILURE(ExpectSame(*fast.source, *reference.source, "intermediate", k));
    ASSERT_EQ(fast.phases.RowPhase, reference.phases.RowPhase) << "frame " << k;
    ASSERT_EQ(fast.phases.ColumnPhase, reference.phases.ColumnPhase) << "frame " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(AllPictures, FrameEquivalence, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& param) {
                           return param.param.Name;
                         });

// Each pass reads only the source and writes only the target, and leaves the other wave's phase
// alone, whatever the step.
TEST(WavePassPhases, EachPassMovesOnlyItsOwnPhaseByItsOwnStep) {
  HeadlessHost host{HeadlessSetup{}};
  auto source =
      std::make_unique<FrameBuffer>(testing_pictures::ToFrame(testing_pictures::TellingPicture()));
  auto target = std::make_unique<FrameBuffer>();
  FrameState state{};
  state.SourceBuffer = source.get();
  state.TargetBuffer = target.get();
  WavePhases phases{};
  FramePipeline pipeline{state, phases, host};
  for (const uint8_t step : {uint8_t{0}, uint8_t{1}, uint8_t{12}, uint8_t{255}}) {
    state.RowPhaseStep = step;
    state.ColumnPhaseStep = static_cast<uint8_t>(step + 3);
    phases = {7, 200};
    pipeline.RowWavePass();
    EXPECT_EQ(phases.RowPhase, static_cast<uint8_t>(7 - step));
    EXPECT_EQ(phases.ColumnPhase, 200);
    pipeline.ColumnWavePass();
    EXPECT_EQ(phases.RowPhase, static_cast<uint8_t>(7 - step));
    EXPECT_EQ(phases.ColumnPhase, static_cast<uint8_t>(200 - step - 3));
  }
  EXPECT_EQ(std::vector<uint8_t>(source->Pixels, source->Pixels + kFrameBytes),
            testing_pictures::TellingPicture());
}

}  // namespace
}  // namespace endscreen
