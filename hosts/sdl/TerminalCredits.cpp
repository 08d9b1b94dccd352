#include "hosts/sdl/TerminalCredits.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "hosts/common/Terminfo.h"

namespace endscreen::sdl {

TerminalCredits::TerminalCredits() = default;

TerminalCredits::~TerminalCredits() { Close(); }

bool TerminalCredits::Open() {
  if (terminal_ >= 0) return true;
  terminal_ = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (terminal_ < 0) return false;
  // The colour codes the terminal host would send this terminal; a terminal that cannot draw the
  // picture still shows the credits' text, in the eight colours every terminal has.
  ColourDepth depth = ColourDepth::Palette8;
  ColourDepthOfTerminal(terminal_, depth);
  painter_ = TextPainter(depth);
  return true;
}

void TerminalCredits::Clear() {
  static constexpr char kClear[] = "\x1b[0m\x1b[H\x1b[2J";
  WriteRaw(kClear, sizeof kClear - 1);
  painter_.Clear();
}

void TerminalCredits::Write(const TextCell* cells, TextPosition cursor) {
  // The painter writes the rows as lines and lets the terminal wrap them, whatever its size.
  out_.clear();
  painter_.PaintText(cells, cursor, out_);
  WriteRaw(out_.data(), out_.size());
}

void TerminalCredits::WriteRaw(const char* bytes, size_t length) {
  if (terminal_ < 0) return;
  while (length > 0) {
    const ssize_t written = write(terminal_, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

void TerminalCredits::Close() {
  if (terminal_ >= 0) close(terminal_);
  terminal_ = -1;
}

}  // namespace endscreen::sdl
