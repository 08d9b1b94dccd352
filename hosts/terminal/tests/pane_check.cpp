// Reads a tmux pane captured with escapes (capture-pane -p -e -N) and checks what it shows.
//
//   terminal-pane-check picture FILE COLUMNS ROWS
//     the fitted picture: half-block cells whose colours are all colours of the stored palette,
//     inside the 4:3 rectangle for a COLUMNS x ROWS terminal, black around it
//   terminal-pane-check credits FILE
//     the credit lines from the top of the terminal's own screen (or of what scrolled off it), in
//     its own colours, nothing below them
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/VgaColours.h"
#include "hosts/headless/HeadlessHost.h"
#include "hosts/terminal/CellPainter.h"

using namespace endscreen;

namespace {

// Lies outside every colour ReadPane builds, so a cell left in the terminal's own colours can't be
// taken for black, which is 0.
constexpr int kDefault = -1;

// Text holds the bytes of one UTF-8 character. A cell's column is its index in the line, which
// holds only while each character fills one column.
struct PaneCell {
  std::string Text;
  int Foreground = kDefault;
  int Background = kDefault;
};

using Pane = std::vector<std::vector<PaneCell>>;

// Walks the bytes once, keeping the colours in force and stamping them on each character. They
// carry over line ends until a code changes them. A final newline leaves an empty last line in the
// pane.
Pane ReadPane(const std::string& bytes) {
  Pane pane(1);
  int foreground = kDefault;
  int background = kDefault;
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') {
      pane.emplace_back();
      ++i;
    } else if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      // The sequence runs to its final byte, 0x40 to 0x7E. Only 'm' changes the colours, and the
      // others are stepped over. If the capture ends first, end is the size and the outer loop
      // stops.
      size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      if (end < bytes.size() && bytes[end] == 'm') {
        // Starting from one zero makes a bare "ESC[m" read as code 0, the reset. "38;2;1;2;3"
        // becomes {38, 2, 1, 2, 3}.
        std::vector<int> n{0};
        for (size_t k = i + 2; k < end; ++k) {
          if (bytes[k] == ';') {
            n.push_back(0);
          } else {
            n.back() = n.back() * 10 + (bytes[k] - '0');
          }
        }
        for (size_t k = 0; k < n.size(); ++k) {
          if (n[k] == 0) {
            foreground = background = kDefault;
          } else if (n[k] == 39) {
            foreground = kDefault;
          } else if (n[k] == 49) {
            background = kDefault;
          } else if ((n[k] == 38 || n[k] == 48) && k + 1 < n.size()) {
            const bool is_foreground = n[k] == 38;
            int colour = kDefault;
            if (n[k + 1] == 2 && k + 4 < n.size()) {
              colour = n[k + 2] << 16 | n[k + 3] << 8 | n[k + 4];
              // Steps over the operands, so that they aren't read as codes themselves: the zeros
              // of "48;2;0;0;0" would otherwise reset both colours.
              k += 4;
            } else if (n[k + 1] == 5 && k + 2 < n.size()) {
              // The bit above the 24 colour bits keeps a palette index apart from a direct colour:
              // index 16 becomes 0x1000010, never 0x000010. CheckPicture therefore accepts neither
              // as black nor as a stored colour anything sent by index.
              colour = 0x1000000 | n[k + 2];
              k += 2;
            }
            (is_foreground ? foreground : background) = colour;
          }
        }
      }
      i = end + 1;
    } else {
      // The lead byte gives the character's length: 0xE2, which starts the block characters, gives
      // 3.
      size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      pane.back().push_back({bytes.substr(i, length), foreground, background});
      i += length;
    }
  }
  return pane;
}

// Trailing blanks are dropped, so a line padded with spaces compares as empty.
std::string LineText(const std::vector<PaneCell>& line) {
  std::string text;
  for (const PaneCell& cell : line) text += cell.Text;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Takes the reference colours from a headless run, then judges each captured cell by its place in
// the layout that FitPicture gives. Returns the exit status, 0 or 1.
int CheckPicture(const Pane& pane, int columns, int rows) {
  HeadlessSetup setup;
  setup.Events.push_back({HeadlessEvent::Kind::Keystroke, 1, 0x1C0D});
  HeadlessHost host(setup);
  const HeadlessRun run = host.Run();
  std::set<int> palette;
  for (int i = 0; i < kPaletteEntries; ++i) {
    const uint8_t* rgb = run.FirstVisibleColours->Bytes + 3 * i;
    // Packed as ReadPane packs direct colours, red in the high byte, so the two compare as plain
    // integers.
    palette.insert(DacTo8Bit(rgb[0]) << 16 | DacTo8Bit(rgb[1]) << 8 | DacTo8Bit(rgb[2]));
  }
  const CellLayout layout = FitPicture(columns, rows);
  int coloured = 0;
  int half_blocks = 0;
  int faults = 0;
  for (int row = 0; row < rows && row < static_cast<int>(pane.size()); ++row) {
    const std::vector<PaneCell>& line = pane[row];
    for (int column = 0; column < static_cast<int>(line.size()); ++column) {
      const PaneCell& cell = line[column];
      // The right and bottom edges are exclusive: at 80x24 the picture starts at column 8 and is
      // 64 wide, so columns 8 to 71 are inside.
      const bool inside = column >= layout.Left && column < layout.Left + layout.Width &&
                          row >= layout.Top && row < layout.Top + layout.Height;
      // ▀ and ▄ put the foreground in one half, █ in both, a blank neither.
      const bool upper = cell.Text == "\xE2\x96\x80";
      const bool lower = cell.Text == "\xE2\x96\x84";
      const bool full = cell.Text == "\xE2\x96\x88";
      const int top = upper || full ? cell.Foreground : cell.Background;
      const int bottom = lower || full ? cell.Foreground : cell.Background;
      if (upper || lower) ++half_blocks;
      if (!upper && !lower && !full && cell.Text != " ") {
        std::fprintf(stderr, "cell %d,%d shows \"%s\"\n", column, row, cell.Text.c_str());
        ++faults;
        continue;
      }
      if (!inside) {
        // Black has to be set explicitly here: a cell in the default background holds -1 and
        // counts as a fault.
        if (top != 0 || bottom != 0) {
          std::fprintf(stderr, "cell %d,%d outside the picture is not black (%06X/%06X)\n", column,
                       row, top, bottom);
          ++faults;
        }
        continue;
      }
      for (int colour : {top, bottom}) {
        if (palette.count(colour) == 0) {
          std::fprintf(stderr, "cell %d,%d has colour %06X, not in the stored palette\n", column,
                       row, colour);
          ++faults;
        }
      }
      if (top != 0 || bottom != 0) ++coloured;
    }
  }
  std::printf("picture %dx%d at %d,%d: %d coloured cells, %d half blocks, %d faults\n",
              layout.Width, layout.Height, layout.Left, layout.Top, coloured, half_blocks, faults);
  // The artwork covers about a fifth of the picture in colour.
  if (coloured < layout.Width * layout.Height / 20 || half_blocks == 0) {
    // Without this test an empty or all-black capture could pass with no faults. At 80x24 the
    // picture has 64 * 24 = 1536 cells, so fewer than 76 coloured ones fail.
    std::fprintf(stderr, "too little of the picture is shown\n");
    return 1;
  }
  return faults == 0 ? 0 : 1;
}

// Finds the banner, then checks text, colours and the lines below in separate passes, so one run
// reports every kind of fault.
int CheckCredits(const Pane& all) {
  // What was on the screen before it was cleared may have scrolled into the history above.
  Pane pane = all;
  while (pane.size() > 10 && LineText(pane[0]).find("[code/gfx") == std::string::npos) {
    pane.erase(pane.begin());
  }
  // The first entry is null because the banner has its own test. The loop over this table must
  // start at 1, since a std::string can't be built from null.
  const char* expected[9] = {nullptr,
                             "",
                             "",
                             " Check the QUILBOR TEAM internet sites:",
                             "",
                             "   WWW #1: http://",
                             "   WWW #2: http://",
                             "   FTP   : ftp://",
                             ""};
  int faults = 0;
  if (pane.size() < 10) {
    std::fprintf(stderr, "the pane has %zu lines\n", pane.size());
    return 1;
  }
  const std::string banner = LineText(pane[0]);
  if (banner.rfind("\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x95\x90\xE2\x95\x90[code/gfx", 0) !=
      0) {
    std::fprintf(stderr, "line 1 is \"%s\", not the banner\n", banner.c_str());
    ++faults;
  }
  for (int line = 1; line < 9; ++line) {
    const std::string text = LineText(pane[line]);
    const std::string want = expected[line];
    // An empty entry demands an empty line, while the others need only match the start, which
    // leaves the rest of each address unchecked.
    if (want.empty() ? !text.empty() : text.rfind(want, 0) != 0) {
      std::fprintf(stderr, "line %d is \"%s\", expected \"%s...\"\n", line + 1, text.c_str(),
                   want.c_str());
      ++faults;
    }
  }
  for (int line = 0; line < 9; ++line) {
    for (const PaneCell& cell : pane[line]) {
      if (cell.Foreground != kDefault || cell.Background != kDefault) {
        std::fprintf(stderr, "line %d is not in the terminal's own colours\n", line + 1);
        ++faults;
        // One fault per line is enough, however many of its cells are coloured. Blanks count too,
        // as a coloured background shows on them.
        break;
      }
    }
  }
  for (size_t line = 9; line < pane.size(); ++line) {
    if (!LineText(pane[line]).empty()) {
      std::fprintf(stderr, "line %zu below the credits is not empty\n", line + 1);
      ++faults;
    }
  }
  return faults == 0 ? 0 : 1;
}

}  // namespace

// Exits with 0 when the check passes, 1 when it fails and 2 when the arguments are wrong.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: terminal-pane-check picture FILE COLUMNS ROWS | credits FILE\n", stderr);
    return 2;
  }
  // A file that can't be opened reads as no bytes and gives a pane of one empty line, which both
  // checks reject.
  std::ifstream file(argv[2], std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const Pane pane = ReadPane(bytes);
  const std::string what = argv[1];
  if (what == "picture" && argc == 5)
    return CheckPicture(pane, std::atoi(argv[3]), std::atoi(argv[4]));
  if (what == "credits") return CheckCredits(pane);
  std::fputs("terminal-pane-check: unknown check\n", stderr);
  return 2;
}
