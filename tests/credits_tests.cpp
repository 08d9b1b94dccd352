// The closing credits on the text screen, cell by cell.
#include <gtest/gtest.h>

#include "driver/Credits.h"
#include "support/Runs.h"

namespace endscreen {
namespace {

using namespace testing_runs;

TEST(Credits, NineLinesFromTheTopWithTheCursorInColumn1OfRow10) {
  // The start-up attribute 0x9E has the blink bit 0x80 set; without it, 0x1E is left for the text.
  const RecordedRun run = RunWith({Key(2, 0x1C0D)}, false, 600000, 0x9E);
  ASSERT_EQ(run.Status, 0);
  const std::string expected[9] = {
      "\xC4\xC4\xC4\xCD\xCD[code/gfx '97 by KELVRA]\xCD\xCD\xC4\xC4\xC4",
      "",
      "",
      " Check the QUILBOR TEAM internet sites:",
      "",
      std::string("   WWW #1: http://") + SiteHost1 + "/quilbor-team/",
      std::string("   WWW #2: http://") + SiteHost2 + "/home/qlbteam/qlbteam.htm",
      std::string("   FTP   : ftp://") + SiteHost1 + "/pub/music/groups/QUILBOR-TEAM/",
      ""};
  EXPECT_EQ(expected[0].size(), 34u);
  EXPECT_EQ(expected[3].size(), 39u);
  for (int row = 0; row < kTextRows; ++row) {
    // Rows after the ninth are expected blank, so stray output lower on the screen fails too.
    const std::string line = row < 9 ? expected[row] : "";
    EXPECT_EQ(TextRow(run, row), Padded(line)) << "row " << row + 1;
    // Spaces inside a line were written and carry 0x1E, while the padding after its end keeps
    // 0x07. An empty line therefore keeps 0x07 in all its cells.
    for (int column = 0; column < kTextColumns; ++column) {
      // Characters take the start-up attribute without blink; the rest stays as cleared.
      const uint8_t attribute = column < static_cast<int>(line.size()) ? 0x1E : 0x07;
      ASSERT_EQ(run.Text[row * kTextColumns + column].Attribute, attribute)
          << "row " << row + 1 << " column " << column + 1;
    }
  }
  // The cursor counts from 0, so this is the tenth row, reached by nine line ends.
  EXPECT_EQ(run.Cursor.Row, 9);
  EXPECT_EQ(run.Cursor.Column, 0);
  EXPECT_EQ(run.StandardOutput, "") << "the credits go to the screen, never to standard output";
}

TEST(Credits, EveryAddressBeginsInColumn12) {
  for (int line = 5; line <= 7; ++line) {
    const std::string text = CreditLines[line];
    EXPECT_EQ(text.find("://") - (line == 7 ? 3 : 4), 11u) << text;
  }
}

TEST(Credits, SiteHostsAreReservedExampleNames) {
  for (const std::string& host : {std::string(SiteHost1), std::string(SiteHost2)}) {
    EXPECT_EQ(host.substr(host.size() - 8), ".example") << host;
  }
}

}  // namespace
}  // namespace endscreen
