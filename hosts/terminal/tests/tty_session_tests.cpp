// What a crash writes to the terminal: the sequence that hands it back, whole, whenever the
// crash comes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "hosts/terminal/TtySession.h"

namespace endscreen {
namespace {

constexpr char kOld[] = "\x1b[?25h\x1b[?1049l";
constexpr char kNew[] = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[<u\x1b[?2004l\x1b[?1007h\x1b[?1049l";

// Bytes whose reading faults part of the way through: the end of a readable page, then a page
// that cannot be read.
const char* BytesThatFaultAfter(size_t readable) {
  const long page = sysconf(_SC_PAGESIZE);
  void* pages = mmap(nullptr, static_cast<size_t>(page) * 2, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) _exit(2);
  char* first = static_cast<char*>(pages);
  if (mprotect(first + page, static_cast<size_t>(page), PROT_NONE) != 0) _exit(2);
  char* bytes = first + page - static_cast<long>(readable);
  for (size_t i = 0; i < readable; ++i) bytes[i] = 'x';
  return bytes;
}

enum class CrashAt { WhileTheNewSequenceIsCopied, AfterTheNewSequence };

// Runs a session in a child whose terminal is a pipe, crashes it where asked, and gives what the
// crash wrote and the signal the child ended by.
std::string WrittenByTheCrash(CrashAt when, int* ended_by) {
  int written[2];
  if (pipe(written) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(written[0]);
    alarm(10);
    TtySession session(written[1]);
    session.SetRestoreSequence(kOld, sizeof kOld - 1);
    if (when == CrashAt::WhileTheNewSequenceIsCopied) {
      session.SetRestoreSequence(BytesThatFaultAfter(16), sizeof kNew - 1);
    } else {
      session.SetRestoreSequence(kNew, sizeof kNew - 1);
      raise(SIGABRT);
    }
    _exit(3);
  }
  close(written[1]);
  std::string bytes;
  char buffer[256];
  ssize_t got;
  while ((got = read(written[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
  close(written[0]);
  int status = 0;
  waitpid(child, &status, 0);
  *ended_by = WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
  return bytes;
}

TEST(TtySessionCrash, WritesAWholeRestoreSequenceWheneverItComes) {
  struct Case {
    CrashAt when;
    int signal_number;
    std::string written;
  };
  const Case cases[] = {
      // A crash half-way through a change finds the sequence it had before, not part of the new
      // one, nor nothing.
      {CrashAt::WhileTheNewSequenceIsCopied, SIGSEGV, kOld},
      {CrashAt::AfterTheNewSequence, SIGABRT, kNew},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when == CrashAt::AfterTheNewSequence ? "after the change" : "during the change");
    int ended_by = 0;
    const std::string written = WrittenByTheCrash(c.when, &ended_by);
    EXPECT_EQ(ended_by, c.signal_number);
    EXPECT_EQ(written, c.written);
  }
}

}  // namespace
}  // namespace endscreen
