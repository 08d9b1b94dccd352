#include "hosts/sdl/TerminalCredits.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace endscreen::sdl {

namespace {

ColourDepth DepthOfTerminal() {
  const char* colour_term = std::getenv("COLORTERM");
  if (colour_term != nullptr &&
      (std::strcmp(colour_term, "truecolor") == 0 || std::strcmp(colour_term, "24bit") == 0)) {
    return ColourDepth::TrueColour;
  }
  return ColourDepth::Palette256;
}

}  // namespace

TerminalCredits::TerminalCredits() : painter_(DepthOfTerminal()) {}

TerminalCredits::~TerminalCredits() { Close(); }

bool TerminalCredits::Open() {
  if (terminal_ >= 0) return true;
  terminal_ = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  return terminal_ >= 0;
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
