#include "hosts/terminal/Launch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "driver/Program.h"
#include "hosts/terminal/TerminalHost.h"

namespace endscreen {

namespace {

int OpenTerminal() { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

bool TerminalTakesEscapes() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

// Terminals that draw 24-bit colour say so in COLORTERM; the others get the 256-colour palette.
ColourDepth DepthOfTerminal() {
  const char* colorterm = std::getenv("COLORTERM");
  if (colorterm != nullptr &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return ColourDepth::TrueColour;
  }
  return ColourDepth::Palette256;
}

}  // namespace

bool TerminalAvailable() {
  if (!TerminalTakesEscapes()) return false;
  const int tty = OpenTerminal();
  if (tty < 0) return false;
  const bool terminal = isatty(tty) != 0;
  close(tty);
  return terminal;
}

void RunInTerminal() {
  const int tty = OpenTerminal();
  if (tty < 0) {
    std::fputs("endscreen: no terminal to draw in (/dev/tty does not open)\n", stderr);
    std::exit(1);
  }
  // The host and the program live until the process ends, which is never a return from here.
  static std::unique_ptr<TerminalHost> host;
  static std::unique_ptr<ProgramOnStandInBios> program;
  host = std::make_unique<TerminalHost>(tty, DepthOfTerminal());
  program = std::make_unique<ProgramOnStandInBios>(*host);
  program->Run();
}

}  // namespace endscreen
