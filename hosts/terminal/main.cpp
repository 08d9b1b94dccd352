// endscreen-terminal: the end screen in the terminal it is started from, whatever displays exist.
#include <cstdio>

#include "hosts/terminal/Launch.h"

int main() {
  if (!endscreen::TerminalAvailable()) {
    std::fputs(
        "endscreen-terminal: no terminal to draw in (no controlling terminal, or TERM is "
        "unset or dumb)\n",
        stderr);
    return 1;
  }
  endscreen::RunInTerminal();
}
