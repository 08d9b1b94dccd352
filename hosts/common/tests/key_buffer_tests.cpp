// The keyboard buffer: the BIOS's 15-keystroke ring and the break and interrupt latches.
#include <gtest/gtest.h>

#include <vector>

#include "hosts/common/KeyBuffer.h"

namespace endscreen {
namespace {

// Counts the calls of a hook, and what the buffer held when it was called.
struct HookProbe {
  int Calls = 0;
  int WaitingAtCall = -1;
  KeyBuffer* Buffer = nullptr;
  static void Note(void* context) {
    auto* probe = static_cast<HookProbe*>(context);
    ++probe->Calls;
    probe->WaitingAtCall = probe->Buffer->Count();
  }
  Hook AsHook() { return {&HookProbe::Note, this}; }
};

std::vector<KeystrokeWord> TakeAll(KeyBuffer& buffer) {
  std::vector<KeystrokeWord> words;
  while (buffer.Waiting()) words.push_back(buffer.Take());
  return words;
}

TEST(KeyBuffer, HoldsFifteenKeystrokesInOrderAndDropsTheSixteenth) {
  KeyBuffer buffer;
  for (KeystrokeWord w = 1; w <= 15; ++w) EXPECT_TRUE(buffer.Type(w)) << w;
  EXPECT_FALSE(buffer.Type(16));  // the PC beeps and drops it
  EXPECT_EQ(buffer.Count(), 15);
  const std::vector<KeystrokeWord> words = TakeAll(buffer);
  ASSERT_EQ(words.size(), 15u);
  for (KeystrokeWord w = 1; w <= 15; ++w) EXPECT_EQ(words[w - 1], w);
  EXPECT_EQ(buffer.Take(), 0x0000);  // nothing waiting
}

TEST(KeyBuffer, WrapsAroundTheRingWithoutLosingOrder) {
  KeyBuffer buffer;
  KeystrokeWord next_in = 1, next_out = 1;
  // Uneven batches move the ring's start through every slot.
  for (int round = 0; round < 40; ++round) {
    const int in = 1 + round % 7;
    for (int i = 0; i < in; ++i) ASSERT_TRUE(buffer.Type(next_in++));
    const int out = buffer.Count() > 10 ? buffer.Count() : in;
    for (int i = 0; i < out; ++i) ASSERT_EQ(buffer.Take(), next_out++);
  }
  EXPECT_EQ(TakeAll(buffer).size(), static_cast<size_t>(next_in - next_out));
}

TEST(KeyBuffer, BreakBuffersZeroThenCallsItsHook) {
  KeyBuffer buffer;
  HookProbe probe{.Buffer = &buffer};
  buffer.HookBreak(probe.AsHook());
  buffer.Type(0x1E61);
  buffer.PressBreak();
  EXPECT_EQ(probe.Calls, 1);
  EXPECT_EQ(probe.WaitingAtCall, 2);  // the hook sees the 0000h already buffered
  EXPECT_EQ(TakeAll(buffer), (std::vector<KeystrokeWord>{0x1E61, 0x0000}));
  EXPECT_FALSE(buffer.BreakHeld());
}

TEST(KeyBuffer, BreakIntoAFullRingStillCallsTheHook) {
  KeyBuffer buffer;
  HookProbe probe{.Buffer = &buffer};
  buffer.HookBreak(probe.AsHook());
  for (int i = 0; i < KeyBuffer::kCapacity; ++i) buffer.Type(0x3920);
  buffer.PressBreak();
  EXPECT_EQ(probe.Calls, 1);
  const std::vector<KeystrokeWord> words = TakeAll(buffer);
  EXPECT_EQ(words, std::vector<KeystrokeWord>(KeyBuffer::kCapacity, 0x3920));
}

// An event before its hook is held, once, and delivered when a hook is installed; an uninstalled
// hook is never called.
struct LatchCase {
  const char* Name;
  bool Interrupt;  // the interrupt latch, else the break latch
  int Raises;
  bool InstallAfter;
  int ExpectedCalls;
};

class KeyBufferLatch : public testing::TestWithParam<LatchCase> {};

TEST_P(KeyBufferLatch, HeldUntilAHookIsInstalled) {
  const LatchCase& c = GetParam();
  KeyBuffer buffer;
  HookProbe probe{.Buffer = &buffer};
  // A hook installed and removed again, as at the end of a run: events go back to being held.
  const auto install = [&](Hook hook) {
    if (c.Interrupt) {
      buffer.HookInterrupt(hook);
    } else {
      buffer.HookBreak(hook);
    }
  };
  install(probe.AsHook());
  install({});
  for (int i = 0; i < c.Raises; ++i) {
    if (c.Interrupt) {
      EXPECT_FALSE(buffer.RaiseInterrupt());
    } else {
      buffer.PressBreak();
    }
  }
  EXPECT_EQ(probe.Calls, 0);
  EXPECT_EQ(c.Interrupt ? buffer.InterruptHeld() : buffer.BreakHeld(), c.Raises > 0);
  if (c.InstallAfter) install(probe.AsHook());
  EXPECT_EQ(probe.Calls, c.ExpectedCalls);
  if (c.InstallAfter) {
    EXPECT_FALSE(buffer.InterruptHeld());
    EXPECT_FALSE(buffer.BreakHeld());
    // Once delivered it is gone: installing again calls nothing.
    install(probe.AsHook());
    EXPECT_EQ(probe.Calls, c.ExpectedCalls);
  }
  // Each break buffers its 0000h whether or not a hook took it; an interrupt buffers nothing.
  EXPECT_EQ(buffer.Count(), c.Interrupt ? 0 : c.Raises);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyBufferLatch,
                         testing::Values(LatchCase{"BreakHeldThenDelivered", false, 1, true, 1},
                                         LatchCase{"TwoBreaksHeldAsOne", false, 2, true, 1},
                                         LatchCase{"BreakHeldWithNoHook", false, 1, false, 0},
                                         LatchCase{"NothingToDeliver", false, 0, true, 0},
                                         LatchCase{"InterruptHeldThenDelivered", true, 1, true, 1},
                                         LatchCase{"TwoInterruptsHeldAsOne", true, 2, true, 1},
                                         LatchCase{"InterruptHeldWithNoHook", true, 1, false, 0}),
                         [](const testing::TestParamInfo<LatchCase>& param) {
                           return std::string(param.param.Name);
                         });

TEST(KeyBuffer, InterruptWithAHookIsDeliveredAtOnce) {
  KeyBuffer buffer;
  HookProbe probe{.Buffer = &buffer};
  buffer.HookInterrupt(probe.AsHook());
  EXPECT_TRUE(buffer.RaiseInterrupt());
  EXPECT_TRUE(buffer.RaiseInterrupt());
  EXPECT_EQ(probe.Calls, 2);
  EXPECT_FALSE(buffer.InterruptHeld());
  EXPECT_FALSE(buffer.Waiting());
}

// A hook that presses Break again while it is delivered a held break: the second is not lost.
TEST(KeyBuffer, AHookThatBreaksAgainIsCalledAgain) {
  struct Again {
    KeyBuffer* Buffer;
    int Calls = 0;
    static void Note(void* context) {
      auto* again = static_cast<Again*>(context);
      if (++again->Calls == 1) again->Buffer->PressBreak();
    }
  };
  KeyBuffer buffer;
  Again again{&buffer};
  buffer.PressBreak();
  buffer.HookBreak({&Again::Note, &again});
  EXPECT_EQ(again.Calls, 2);
  EXPECT_EQ(TakeAll(buffer), (std::vector<KeystrokeWord>{0x0000, 0x0000}));
}

}  // namespace
}  // namespace endscreen
