// The terminal host on a pty of the test's own, where a case needs no whole run in tmux.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include "hosts/terminal/TerminalHost.h"

namespace endscreen {
namespace {

// The program's interrupt hook: the run ends with 255, as the program's own does.
void EndWith255(void* host) { static_cast<TerminalHost*>(host)->EndProcess(255); }

// A terminal that goes away without its hang-up signal reaching the process (it is in another
// process group, or blocked the signal) still ends the run, rather than a loop that finds the
// terminal readable and empty for ever.
TEST(TerminalHostDeathTest, TerminalGoneEndsTheRunAsTheInterrupt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(10);  // a loop that never ends is killed by the alarm, which is not status 255
        int terminal = -1;
        int program_side = -1;
        if (openpty(&terminal, &program_side, nullptr, nullptr, nullptr) != 0) _exit(2);
        TerminalHost host(program_side, ColourDepth::Palette256);
        host.HookInterrupt({EndWith255, &host});
        host.SetVideoMode(VideoMode::Graphics320x200);
        // Frames go out and their questions wait for answers that never come.
        for (int frame = 0; frame < 5; ++frame) host.DisplayFrameWritten();
        close(terminal);
        host.TakeKeystroke();  // waits for a key that cannot come
        _exit(3);
      },
      testing::ExitedWithCode(255), "");
}

}  // namespace
}  // namespace endscreen
