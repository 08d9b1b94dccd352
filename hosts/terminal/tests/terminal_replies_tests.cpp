// The terminal's replies told from its keys, and the link's measure of the terminal's answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "hosts/terminal/OutputLink.h"
#include "hosts/terminal/TerminalReplies.h"

namespace endscreen {
namespace {

constexpr int64_t kEscapeDelay = 40'000'000;

struct Split {
  std::string Keys;
  std::vector<ReplyKind> Kinds;
  std::vector<TerminalReply> Replies;
};

// Feeds each piece as one read; what is still held at the end is released as the quiet time
// would release it.
Split SplitPieces(const std::vector<std::string>& pieces) {
  ReplySplitter splitter;
  std::vector<uint8_t> keys;
  std::vector<TerminalReply> replies;
  int64_t now = 1'000'000'000;
  for (const std::string& piece : pieces) {
    splitter.Feed(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), now, keys, replies);
    now += 1'000'000;
  }
  if (splitter.Holding()) splitter.Release(keys);
  Split split;
  split.Keys.assign(keys.begin(), keys.end());
  for (const TerminalReply& reply : replies) split.Kinds.push_back(reply.Kind);
  split.Replies = replies;
  return split;
}

TEST(ReplySplitter, TellsRepliesFromKeys) {
  using K = ReplyKind;
  const struct {
    std::vector<std::string> Pieces;
    std::string Keys;
    std::vector<ReplyKind> Kinds;
  } cases[] = {
      {{"ab\x1b[0nc"}, "abc", {K::Status}},
      // A lone Esc just before an answer stays a lone Esc, not Alt with the answer.
      {{"\x1b", "\x1b[0n"}, "\x1b", {K::Status}},
      {{"\x1b\x1b[0n\x1b[0n"}, "\x1b", {K::Status, K::Status}},
      // Answers split over reads.
      {{"\x1b[", "0", "n"}, "", {K::Status}},
      {{"\x1b[?64;1;2", ";22c"}, "", {K::Attributes}},
      {{"\x1b[?0u"}, "", {K::KeyboardFlags}},
      {{"\x1b[?2004;2$y\x1b[?1007;1$y"}, "", {K::ModeReport, K::ModeReport}},
      {{"\x1bP1$r0;38:2::1:2:3m\x1b", "\\x"}, "x", {K::String}},
      {{"\x1bP0+r524742\x1b\\"}, "", {K::String}},
      // Key sequences pass whole to the decoder.
      {{"\x1b[A\x1b[1;5C\x1bOP\x1b[27u"}, "\x1b[A\x1b[1;5C\x1bOP\x1b[27u", {}},
      {{"\x1b[200~pasted\x1b[201~"}, "\x1b[200~pasted\x1b[201~", {}},
      {{"\x1b[<0;3;4M"}, "\x1b[<0;3;4M", {}},
      {{"\x1bx\x1bP"}, "\x1bx\x1bP", {}},  // Alt+x, Alt+P
      {{"\x1b["}, "\x1b[", {}},            // Alt+[, released by the quiet time
  };
  for (const auto& c : cases) {
    const Split split = SplitPieces(c.Pieces);
    std::string input;
    for (const std::string& piece : c.Pieces) input += piece;
    EXPECT_EQ(split.Keys, c.Keys) << testing::PrintToString(input);
    EXPECT_EQ(split.Kinds, c.Kinds) << testing::PrintToString(input);
  }
}

TEST(ReplySplitter, RepliesCarryTheirParameters) {
  const Split split = SplitPieces({"\x1b[?2004;1$y\x1b[?7u\x1bP1+r5463\x1b\\"});
  ASSERT_EQ(split.Replies.size(), 3u);
  EXPECT_EQ(split.Replies[0].First, 2004u);
  EXPECT_EQ(split.Replies[0].Second, 1u);
  EXPECT_EQ(split.Replies[1].First, 7u);
  EXPECT_EQ(std::string(split.Replies[2].Text, split.Replies[2].Length), "1+r5463");
}

TEST(ReplySplitter, ALoneEscapeIsTimedFromItsOwnArrival) {
  ReplySplitter splitter;
  std::vector<uint8_t> keys;
  std::vector<TerminalReply> replies;
  const uint8_t escape = 0x1B;
  splitter.Feed(&escape, 1, 1000, keys, replies);
  ASSERT_TRUE(splitter.Holding());
  EXPECT_EQ(splitter.HeldDeadline(kEscapeDelay), 1000 + kEscapeDelay);
  // An answer arriving later does not move the lone Esc's deadline: the Esc is given to the
  // decoder, which times it from when it came.
  const std::string answer = "\x1b[0n";
  splitter.Feed(reinterpret_cast<const uint8_t*>(answer.data()), answer.size(), 20'000'000, keys,
                replies);
  EXPECT_EQ(keys, std::vector<uint8_t>{0x1B});
  EXPECT_EQ(replies.size(), 1u);
  EXPECT_FALSE(splitter.Holding());
}

TEST(TrueColourAnswer, ReadsCapabilityAndSettingAnswers) {
  const struct {
    std::string Text;
    TrueColourAnswer Answer;
  } cases[] = {
      {"1$r0;38:2::1:2:3m", TrueColourAnswer::Yes},    {"1$r38;2;1;2;3m", TrueColourAnswer::Yes},
      {"1$r0;38;5;16m", TrueColourAnswer::No},         {"0$r", TrueColourAnswer::None},
      {"1+r524742=382F382F38", TrueColourAnswer::Yes}, {"1+r5463", TrueColourAnswer::Yes},
      {"0+r524742", TrueColourAnswer::None},
  };
  for (const auto& c : cases) {
    TerminalReply reply;
    reply.Kind = ReplyKind::String;
    reply.Length = static_cast<uint8_t>(c.Text.size());
    std::copy(c.Text.begin(), c.Text.end(), reply.Text);
    EXPECT_EQ(ReadTrueColourAnswer(reply), c.Answer) << c.Text;
  }
}

// The link on a pty of its own, with the test as the terminal.
class OutputLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&terminal_, &program_, nullptr, nullptr, nullptr), 0);
    fcntl(program_, F_SETFL, fcntl(program_, F_GETFL) | O_NONBLOCK);
  }
  void TearDown() override {
    close(terminal_);
    close(program_);
  }
  std::string ReadTerminal() {
    std::string got;
    char buffer[4096];
    fcntl(terminal_, F_SETFL, fcntl(terminal_, F_GETFL) | O_NONBLOCK);
    ssize_t count;
    while ((count = read(terminal_, buffer, sizeof buffer)) > 0) got.append(buffer, count);
    return got;
  }
  int terminal_ = -1;
  int program_ = -1;
};

TEST_F(OutputLinkTest, AFrameIsFollowedByItsQuestionAndBusyUntilAnswered) {
  OutputLink link(program_);
  link.Out() += "frame";
  link.FrameQueued(0, 0);
  link.Drain(0);
  EXPECT_EQ(ReadTerminal(), "frame\x1b[5n");
  EXPECT_TRUE(link.Busy());
  EXPECT_LT(link.UpdateBudget(), SIZE_MAX);  // not measured yet: a modest update
  link.StatusAnswered(1'000'000);
  EXPECT_FALSE(link.Busy());
  EXPECT_EQ(link.UpdateBudget(), SIZE_MAX);  // a quick link is not capped
}

TEST_F(OutputLinkTest, AttributesFirstMeanStatusReportsAreNotAnswered) {
  OutputLink link(program_);
  link.AskFirstRound(0);
  link.Drain(0);
  EXPECT_EQ(ReadTerminal(), "\x1b[5n\x1b[c");
  EXPECT_TRUE(link.Busy());
  link.AttributesAnswered(1'000'000);
  EXPECT_FALSE(link.Asking());
  EXPECT_FALSE(link.Busy());
  EXPECT_FALSE(link.Owed());
}

TEST_F(OutputLinkTest, ASlowLinkCapsUpdatesAtWhatItCarriesInAShortTime) {
  OutputLink link(program_);
  link.AskFirstRound(0);
  link.StatusAnswered(100'000'000);  // a round trip of 100 ms
  link.AttributesAnswered(100'000'000);
  // 20,000 bytes answered 1.1 s later: 1 s of draining, 20,000 bytes a second.
  link.Out().assign(20000, 'x');
  link.FrameQueued(0, 1'000'000'000);
  link.StatusAnswered(2'100'000'000);
  EXPECT_NEAR(link.BytesPerSecond(), 20000, 1);
  EXPECT_NEAR(static_cast<double>(link.UpdateBudget()), 20000 * OutputLink::kUpdateSeconds, 1);
  // Once a frame drains within a frame period again, updates are whole.
  link.Out().assign(100, 'x');
  link.FrameQueued(0, 3'000'000'000);
  link.StatusAnswered(3'105'000'000);
  EXPECT_EQ(link.UpdateBudget(), SIZE_MAX);
}

TEST_F(OutputLinkTest, LeavingThePictureFlushesWhatTheTerminalHasNotTaken) {
  OutputLink link(program_);
  const std::string old = "old frame\x1b[5n";
  link.Out() += "old frame";
  link.FrameQueued(0, 0);
  link.Drain(0);
  link.Flush();
  EXPECT_FALSE(link.Owed());
  link.Queue("\x1b[?1049l");
  link.AskAttributes(0);
  link.Drain(0);
  // What the pty had not passed on yet is gone (how much that is depends on the kernel's timing);
  // what follows comes whole, after whatever of the old frame got through.
  const std::string got = ReadTerminal();
  const std::string tail = "\x1b[?1049l\x1b[c";
  ASSERT_GE(got.size(), tail.size());
  EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
  EXPECT_EQ(old.substr(0, got.size() - tail.size()), got.substr(0, got.size() - tail.size()));
  EXPECT_TRUE(link.Owed());
  link.AttributesAnswered(0);
  EXPECT_FALSE(link.Owed());
}

}  // namespace
}  // namespace endscreen
