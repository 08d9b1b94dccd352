#include "hosts/sdl/TypedAhead.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace endscreen::sdl {

namespace {

// The line discipline queues at most 4 KiB; more than that is someone still typing or pasting,
// not keys waiting.
constexpr size_t kMostBytes = 4096;

void SetTerminal(int fd, const termios& settings) {
  while (tcsetattr(fd, TCSANOW, &settings) != 0 && errno == EINTR) {
  }
}

}  // namespace

std::vector<uint8_t> TakeWaitingInput(int fd) {
  std::vector<uint8_t> bytes;
  termios found{};
  if (tcgetattr(fd, &found) != 0) return bytes;
  // -1 (ENOTTY) when the terminal is not this process's controlling terminal: no job control then.
  const pid_t foreground = tcgetpgrp(fd);
  if (foreground >= 0 && foreground != getpgrp()) return bytes;
  // Out of canonical mode the unfinished line becomes readable; no echo for what comes meanwhile,
  // and a read that returns at once with whatever is there.
  termios taking = found;
  taking.c_lflag &= ~tcflag_t(ICANON | ECHO);
  taking.c_cc[VMIN] = 0;
  taking.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &taking) != 0) return bytes;
  uint8_t chunk[256];
  while (bytes.size() < kMostBytes) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // 0: the queue is empty; EAGAIN on a descriptor opened non-blocking
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  SetTerminal(fd, found);
  // The keys as they were pressed: the terminal turned each Enter (CR) into a newline as it
  // queued it, and in canonical mode queues its end-of-file key (Ctrl-D) as a NUL.
  const bool enter_as_newline =
      (found.c_iflag & ICRNL) != 0 && (found.c_iflag & (INLCR | IGNCR)) == 0;
  const uint8_t end_of_file = (found.c_lflag & ICANON) != 0 ? found.c_cc[VEOF] : 0;
  for (uint8_t& byte : bytes) {
    if (byte == '\n' && enter_as_newline) byte = '\r';
    if (byte == 0 && end_of_file != 0) byte = end_of_file;
  }
  return bytes;
}

std::vector<uint8_t> TakeTypedAhead() {
  const int terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (terminal < 0) return TakeWaitingInput(STDIN_FILENO);
  std::vector<uint8_t> bytes = TakeWaitingInput(terminal);
  close(terminal);
  return bytes;
}

std::vector<DecodedKey> KeysTyped(const std::vector<uint8_t>& bytes) {
  KeyDecoder decoder;
  std::vector<DecodedKey> keys;
  decoder.Feed(bytes.data(), bytes.size(), keys);
  decoder.Flush(keys);
  return keys;
}

}  // namespace endscreen::sdl
