/*
 * Loads a terminfo entry just to read its colour count.
 */
#include "hosts/terminal/Terminfo.h"

#include <curses.h>
#include <term.h>

namespace endscreen {

int TerminfoColours(const char* term, int tty) {
  int error = 0;
  if (setupterm(term, tty, &error) != OK) return kTerminalUnknown;
  const int colours = tigetnum("colors");
  del_curterm(cur_term);
  // A -2 from tigetnum would read as kTerminalUnknown, so negatives become -1.
  return colours < 0 ? -1 : colours;
}

}  // namespace endscreen
