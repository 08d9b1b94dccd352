#include "hosts/common/Terminfo.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <cstring>

namespace endscreen {

int TerminfoColours(const char* term, int tty) {
  int error = 0;
  if (setupterm(term, tty, &error) != OK) return kTerminalUnknown;
  const int colours = tigetnum("colors");
  del_curterm(cur_term);
  return colours < 0 ? -1 : colours;
}

bool ColourDepthOfTerminal(int tty, ColourDepth& depth) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return false;
  // COLORTERM is passed on by the programs that stand between, and GNU screen cannot draw 24-bit
  // colour: under it COLORTERM is not believed. It is there when its STY is set (which reaches
  // whatever runs inside it, tmux included), or TERM is screen... and no tmux, which gives its
  // panes TERM=screen too, says it is there.
  const char* colorterm = std::getenv("COLORTERM");
  const bool in_screen = std::getenv("STY") != nullptr ||
                         (std::strncmp(term, "screen", 6) == 0 && std::getenv("TMUX") == nullptr);
  if (colorterm != nullptr && !in_screen &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    depth = ColourDepth::TrueColour;
    return true;
  }
  // The terminfo entries for direct colour are named so (xterm-direct); their colors# counts the
  // 24-bit colours.
  const size_t length = std::strlen(term);
  if (length > 7 && std::strcmp(term + length - 7, "-direct") == 0) {
    depth = ColourDepth::TrueColour;
    return true;
  }
  int colours = TerminfoColours(term, tty);
  if (colours >= (1 << 24)) {
    depth = ColourDepth::TrueColour;
    return true;
  }
  // A terminal terminfo does not know: the eight colours every one has.
  if (colours == kTerminalUnknown) colours = 8;
  if (colours < 8) return false;  // monochrome, or no colours given
  depth = colours >= 256  ? ColourDepth::Palette256
          : colours >= 16 ? ColourDepth::Palette16
                          : ColourDepth::Palette8;
  return true;
}

}  // namespace endscreen
