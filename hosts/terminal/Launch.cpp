#include "hosts/terminal/Launch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "driver/Program.h"
#include "hosts/terminal/TerminalHost.h"
#include "hosts/terminal/Terminfo.h"

namespace endscreen {

namespace {

int OpenTerminal() { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

// What the terminal says of itself: COLORTERM for 24-bit colour (terminfo has no word for it),
// else terminfo's number of colours for TERM. False when it cannot draw the picture at all: no
// TERM, a dumb one, or one with fewer than eight colours.
bool DepthOfTerminal(int tty, ColourDepth& depth) {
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

}  // namespace

bool TerminalAvailable() { return TerminalUnavailable() == nullptr; }

const char* TerminalUnavailable() {
  const int tty = OpenTerminal();
  if (tty < 0 || isatty(tty) == 0) {
    if (tty >= 0) close(tty);
    return "there is no terminal (/dev/tty does not open)";
  }
  ColourDepth depth;
  const bool draws = DepthOfTerminal(tty, depth);
  close(tty);
  if (!draws) {
    return "this terminal cannot draw the end screen (TERM is unset, dumb, or has no colours)";
  }
  return nullptr;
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
  ColourDepth depth = ColourDepth::Palette8;
  DepthOfTerminal(tty, depth);
  host = std::make_unique<TerminalHost>(tty, depth);
  program = std::make_unique<ProgramOnStandInBios>(*host);
  program->Run();
}

}  // namespace endscreen
