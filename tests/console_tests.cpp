// The console facility over the BIOS stand-in: key codes, and line output on the text screen.
#include <gtest/gtest.h>

#include <string>

#include "bios/PcBios.h"
#include "console/Console.h"
#include "hosts/headless/HeadlessRecord.h"
#include "runtime/Runtime.h"

namespace endscreen {
namespace {

// Given a console started on a fresh machine (nothing here ends the process).
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { console_.Start(); }
  std::string Row(int row) {
    std::string text;
    for (int c = 0; c < kTextColumns; ++c) {
      text += static_cast<char>(host_.TextCells()[row * kTextColumns + c].Character);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  HeadlessRecord record_;
  HeadlessHost host_{[this] {
    HeadlessSetup setup;
    setup.StartAttribute = 0x9F;
    setup.Observer = &record_;
    return setup;
  }()};
  PcBios bios_{host_};
  Runtime runtime_{host_};
  Console console_{host_, bios_, runtime_};
};

TEST_F(ConsoleTest, TurnsKeystrokesIntoKeyCodes) {
  struct Case {
    KeystrokeWord word;
    std::vector<uint8_t> codes;
  };
  const Case cases[] = {
      {0x1C0D, {0x0D}},        // Enter
      {0x2E03, {0x03}},        // Ctrl+C is an ordinary key
      {0x4800, {0x00, 0x48}},  // Up: extended, 0 then the scan code
      {0x3B00, {0x00, 0x3B}},  // F1
      {0x0000, {0x03}},        // Ctrl-Break's keystroke
      {0x00E0, {0xE0}},        // a non-zero ASCII code wins over the scan code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    host_.TypeKeystroke(c.word);
    for (uint8_t code : c.codes) {
      ASSERT_TRUE(console_.KeyWaiting());
      EXPECT_EQ(console_.TakeKeyCode(), code);
    }
    EXPECT_FALSE(console_.KeyWaiting());
  }
}

TEST_F(ConsoleTest, ScanCodeOfAnExtendedKeyIsGivenWithoutReadingTheKeyboard) {
  host_.TypeKeystroke(0x4B00);
  host_.TypeKeystroke(0x1C0D);
  EXPECT_EQ(console_.TakeKeyCode(), 0);
  EXPECT_EQ(console_.TakeKeyCode(), 0x4B);
  EXPECT_EQ(console_.TakeKeyCode(), 0x0D);
  EXPECT_EQ(std::count(record_.Calls.begin(), record_.Calls.end(), "take 4B00"), 1);
}

TEST_F(ConsoleTest, RecordsTheStartUpAttributeWithoutTheBlinkBit) {
  EXPECT_EQ(console_.TextAttribute(), 0x1F);
}

TEST_F(ConsoleTest, WritesLinesWrapsPastColumn80AndScrollsOnTheLastRow) {
  console_.EnterTextMode();
  const std::string eighty(80, 'x');
  console_.ConsoleWriteLine("first");
  console_.ConsoleWriteLine((eighty + "y").c_str());
  EXPECT_EQ(Row(0), "first");
  EXPECT_EQ(Row(1), eighty);
  EXPECT_EQ(Row(2), "y");
  EXPECT_EQ(host_.TextCursor().Row, 3);
  // A line of exactly 80 characters: the wrap and the line end each move one row down.
  console_.ConsoleWriteLine(eighty.c_str());
  EXPECT_EQ(Row(3), eighty);
  EXPECT_EQ(Row(4), "");
  EXPECT_EQ(host_.TextCursor().Row, 5);
  EXPECT_EQ(host_.TextCursor().Column, 0);
  for (int n = 5; n < 25; ++n) console_.ConsoleWriteLine(std::to_string(n).c_str());
  // Row 24 was reached and the line end scrolled the screen up one row.
  EXPECT_EQ(Row(0), eighty);
  EXPECT_EQ(Row(23), "24");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(host_.TextCursor().Row, 24);
}

TEST_F(ConsoleTest, CharactersTakeTheAttributeAndUntouchedCellsKeepTheClearedScreens) {
  console_.EnterTextMode();
  console_.ConsoleWriteLine("ab");
  const TextCell* cells = host_.TextCells();
  EXPECT_EQ(cells[0].Attribute, 0x1F);
  EXPECT_EQ(cells[1].Attribute, 0x1F);
  EXPECT_EQ(cells[2].Attribute, 0x07);
  EXPECT_EQ(cells[kTextColumns].Attribute, 0x07);
  EXPECT_EQ(host_.Record().StandardOutput, "");
}

TEST_F(ConsoleTest, ABreakStillPendingWhenTheConsoleClosesIsActedOnThere) {
  console_.EnterTextMode();
  console_.ConsoleWriteLine("last line");
  // Pressed after the last write: only the exit sequence's flush can see it.
  host_.TypeKeystroke(0x1E61);
  host_.PressBreak();
  EXPECT_TRUE(console_.BreakPending());
  EXPECT_TRUE(console_.CloseConsoleFiles()) << "the ending becomes a user break";
  EXPECT_EQ(Row(1), "^C");
  EXPECT_FALSE(host_.KeystrokeWaiting()) << "waiting keystrokes are discarded";
  EXPECT_FALSE(console_.BreakPending());
  EXPECT_FALSE(console_.CloseConsoleFiles()) << "closed once";
}

TEST_F(ConsoleTest, WithNoBreakPendingClosingWritesNothing) {
  console_.EnterTextMode();
  host_.TypeKeystroke(0x1E61);
  EXPECT_FALSE(console_.CloseConsoleFiles());
  EXPECT_EQ(Row(0), "");
  EXPECT_TRUE(host_.KeystrokeWaiting()) << "the exit sequence does not read the keyboard";
}

}  // namespace
}  // namespace endscreen
