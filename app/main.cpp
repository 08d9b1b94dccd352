// endscreen-hosts: the end screen, on the best host this machine offers, or on the one the
// command line chose. Started by endscreen, with the ending signals blocked and the options
// already checked.
//
// The launcher owns the choice of host and nothing else: a desktop window when a display answers,
// else the terminal it was started from, else one line saying there is neither.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/EndingSignals.h"
#include "app/Options.h"
#include "hosts/sdl/Window.h"
#include "hosts/terminal/Launch.h"

namespace {

// Until a host takes the operating system's interrupt over, it ends the run as the program's
// interrupt does: nothing is on the screen or the terminal yet to put back. Finding a display can
// take long (an X server that does not answer), and the user's Ctrl-C or kill must not turn into
// death by a signal there.
extern "C" void EndBeforeAnyHost(int) { _exit(255); }

void InterruptEndsTheRun() {
  struct sigaction action {};
  action.sa_handler = EndBeforeAnyHost;
  sigemptyset(&action.sa_mask);
  sigset_t ending;
  endscreen::EndingSignals(ending);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&ending, signal_number) == 1) sigaction(signal_number, &action, nullptr);
  }
  // A signal that came while the libraries loaded was held back by endscreen: it ends the run now.
  sigprocmask(SIG_UNBLOCK, &ending, nullptr);
}

// Chooses where the end screen runs and runs it there; the run ends the process itself. Returns
// only when no host can show it, with the status for that.
int RunOnAvailableHost(const endscreen::LaunchChoice& choice) {
  using Where = endscreen::LaunchChoice::Where;
  std::string no_display;
  if (choice.Host != Where::Terminal) {
    if (endscreen::sdl::DisplayReachable(no_display)) {
      using Look = endscreen::LaunchChoice::Look;
      endscreen::sdl::RunInWindow({.Fullscreen = choice.Fullscreen,
                                   .Crt = choice.Crt != Look::AsEnvironment,
                                   .CrtSoft = choice.Crt == Look::Soft});
    }
    if (choice.Host == Where::Window) {
      std::fprintf(stderr, "endscreen: --window: cannot open a window: %s\n", no_display.c_str());
      return 1;
    }
  }

  // No display, but a terminal: the end screen is drawn in it.
  const char* no_terminal = endscreen::TerminalUnavailable();
  if (no_terminal == nullptr) endscreen::RunInTerminal();
  if (choice.Host == Where::Terminal) {
    std::fprintf(stderr, "endscreen: --terminal: cannot draw in the terminal: %s\n", no_terminal);
    return 1;
  }

  std::fprintf(stderr, "endscreen: nowhere to show the end screen: %s, and %s\n",
               no_display.c_str(), no_terminal);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  InterruptEndsTheRun();
  endscreen::LaunchChoice choice;
  int status = 0;
  if (!endscreen::ParseLaunchOptions(argc, argv, choice, status)) return status;
  return RunOnAvailableHost(choice);
}
