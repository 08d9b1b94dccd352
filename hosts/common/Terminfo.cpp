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
  const char* colorterm = std::getenv("COLORTERM");
  if (colorterm != nullptr &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    depth = ColourDepth::TrueColour;
    return true;
  }
  int colours = TerminfoColours(term, tty);
  // A terminal terminfo does not know: the eight colours every one has.
  if (colours == kTerminalUnknown) colours = 8;
  if (colours < 8) return false;  // monochrome, or no colours given
  depth = colours >= 256  ? ColourDepth::Palette256
          : colours >= 16 ? ColourDepth::Palette16
                          : ColourDepth::Palette8;
  return true;
}

}  // namespace endscreen
