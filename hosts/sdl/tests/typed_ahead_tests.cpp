// Keys typed ahead in a terminal, taken from a pseudo-terminal whose other side plays the user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/sdl/TypedAhead.h"

namespace endscreen::sdl {
namespace {

// A pseudo-terminal in its default settings (canonical, echo), as a shell leaves it for a program.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    user_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (user_ < 0 || grantpt(user_) != 0 || unlockpt(user_) != 0) return;
    program_ = open(ptsname(user_), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (program_ >= 0) close(program_);
    if (user_ >= 0) close(user_);
  }
  bool Open() const { return program_ >= 0; }
  int Program() const { return program_; }
  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(user_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // What the user side writes reaches the line discipline through the kernel's flip buffer: a
    // drain on the program's side waits for it.
    tcdrain(user_);
    for (int i = 0; i < 100 && Queued() < bytes.size(); ++i) usleep(1000);
  }
  // What a read out of canonical mode would return; in canonical mode FIONREAD counts whole lines.
  size_t Queued() const {
    termios settings{};
    tcgetattr(program_, &settings);
    termios raw = settings;
    raw.c_lflag &= ~tcflag_t(ICANON);
    tcsetattr(program_, TCSANOW, &raw);
    int count = 0;
    ioctl(program_, FIONREAD, &count);
    tcsetattr(program_, TCSANOW, &settings);
    return static_cast<size_t>(count);
  }

 private:
  int user_ = -1;
  int program_ = -1;
};

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(TypedAhead, TakesWhatWaitsAndLeavesTheTerminalAsFound) {
  struct Case {
    const char* What;
    bool Canonical;     // else a program's raw mode, waiting for one byte
    std::string Typed;  // and what is taken: the keys as they were pressed
  };
  const Case cases[] = {
      {"a line not yet ended", true, "ab"},
      // The terminal queues Enter as a newline (ICRNL); taken, it is Enter again.
      {"whole lines and the start of one", true, "ab\rcd\rx"},
      {"a cursor key's sequence", true, "\x1b[A"},
      // Queued as the end of a line, a NUL; taken, Ctrl-D again.
      {"the end-of-file key", true, "a\x04"},
      {"nothing typed", true, ""},
      {"raw mode: its minimum and timer kept", false, "q\x1b\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.Open());
    if (!c.Canonical) {
      termios raw{};
      tcgetattr(terminal.Program(), &raw);
      cfmakeraw(&raw);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 5;
      tcsetattr(terminal.Program(), TCSANOW, &raw);
    }
    termios before{};
    tcgetattr(terminal.Program(), &before);
    terminal.Type(c.Typed);

    EXPECT_EQ(Text(TakeWaitingInput(terminal.Program())), c.Typed);

    termios after{};
    tcgetattr(terminal.Program(), &after);
    EXPECT_TRUE(SameSettings(before, after));
    // Taken once: the queue is empty now, and a second look returns at once with nothing.
    EXPECT_EQ(terminal.Queued(), 0u);
    EXPECT_EQ(Text(TakeWaitingInput(terminal.Program())), "");
  }
}

TEST(TypedAhead, NoTerminalGivesNothing) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  ASSERT_EQ(write(pipe_ends[1], "x", 1), 1);
  EXPECT_TRUE(TakeWaitingInput(pipe_ends[0]).empty());
  char left = 0;
  EXPECT_EQ(read(pipe_ends[0], &left, 1), 1) << "a pipe's bytes are not the terminal's to take";
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

TEST(TypedAhead, BytesAreKeysWithNothingHeldBack) {
  struct Case {
    const char* What;
    std::string Bytes;
    std::vector<DecodedKey> Keys;
  };
  const Case cases[] = {
      {"a letter", "x", {{false, 0x2D78}}},
      {"Enter ending the line", "x\r", {{false, 0x2D78}, {false, 0x1C0D}}},
      // Nothing follows a lone ESC: it is Esc, not the start of a sequence still coming.
      {"Esc last", "a\x1b", {{false, 0x1E61}, {false, 0x011B}}},
      {"Ctrl-\\ is Ctrl-Break", "\x1c", {{true, 0x0000}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeysTyped({c.Bytes.begin(), c.Bytes.end()}), c.Keys) << c.What;
  }
}

}  // namespace
}  // namespace endscreen::sdl
