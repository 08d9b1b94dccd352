// endscreen: the program people run. It only holds back the signals that end a run and hands
// over to endscreen-hosts, which picks the host and runs the end screen there.
//
// The hosts' program loads some fifty shared libraries for the window before any of its own code
// runs; a Ctrl-C or a kill in those milliseconds would end it by the signal's default action
// instead of with the status every interrupt gives. This program loads nothing but the C
// library, blocks those signals, and the blocked set survives the exec: they wait until the hosts'
// program has its handlers in place.
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/EndingSignals.h"
#include "app/Options.h"

int main(int argc, char** argv) {
  sigset_t ending;
  endscreen::EndingSignals(ending);
  sigprocmask(SIG_BLOCK, &ending, nullptr);

  // The options are read here, before any library is loaded: --help, --version and an option
  // refused end the process here, with the signals still held back as for the run.
  endscreen::LaunchChoice choice;
  int status = 0;
  if (!endscreen::ParseLaunchOptions(argc, argv, choice, status)) return status;

  // Beside this program in the build, in libexec once installed: found from where this program
  // is, never from the current folder, whose files are not ours to run.
  char self[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof self - 1) || self[0] != '/') {
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    std::fputs(
        "endscreen: cannot tell where this program is (/proc/self/exe), so cannot find "
        "endscreen-hosts\n",
        stderr);
    return 1;
  }
  self[length] = '\0';
  *std::strrchr(self, '/') = '\0';
  int error = ENOENT;
  for (const char* relative : {"/endscreen-hosts", "/../libexec/endscreen/endscreen-hosts"}) {
    char path[PATH_MAX + 64];
    std::snprintf(path, sizeof path, "%s%s", self, relative);
    execv(path, argv);
    if (errno != ENOENT) error = errno;
  }
  sigprocmask(SIG_UNBLOCK, &ending, nullptr);
  std::fprintf(stderr, "endscreen: endscreen-hosts, which shows the end screen, cannot run: %s\n",
               std::strerror(error));
  return 1;
}
