// endscreen-terminal: the end screen in the terminal it is started from, whatever displays exist.
#include <cstdio>

#include "hosts/terminal/Launch.h"

int main() {
  if (const char* why = endscreen::TerminalUnavailable()) {
    std::fprintf(stderr, "endscreen-terminal: %s\n", why);
    return 1;
  }
  endscreen::RunInTerminal();
}
