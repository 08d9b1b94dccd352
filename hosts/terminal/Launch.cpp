/*
 * Probes the controlling terminal with a descriptor closed again before the verdict, then, in a
 * separate call, opens it afresh and hands that descriptor to the host that the program runs on.
 */
#include "hosts/terminal/Launch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "driver/Program.h"
#include "hosts/common/Terminfo.h"
#include "hosts/terminal/TerminalHost.h"

namespace endscreen {

namespace {

// O_NOCTTY keeps the open from changing the controlling terminal, and O_CLOEXEC keeps the
// descriptor out of any program executed later.
int OpenTerminal() { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

}  // namespace

const char* TerminalUnavailable() {
  const int tty = OpenTerminal();
  if (tty < 0 || isatty(tty) == 0) {
    if (tty >= 0) close(tty);
    return "there is no terminal (/dev/tty does not open)";
  }
  ColourDepth depth;
  const bool draws = ColourDepthOfTerminal(tty, depth);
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
  // The probe's result is ignored below, so depth needs a usable value beforehand.
  ColourDepth depth = ColourDepth::Palette8;
  ColourDepthOfTerminal(tty, depth);
  host = std::make_unique<TerminalHost>(tty, depth);
  // The program is given *host, so the host must be built first.
  program = std::make_unique<ProgramOnStandInBios>(*host);
  program->Run();
}

}  // namespace endscreen
