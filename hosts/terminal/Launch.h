// What the launcher asks of the terminal host: is there a terminal to draw in, and run there.
#pragma once

namespace endscreen {

// True when the process has a controlling terminal (/dev/tty opens) that takes escape sequences.
bool TerminalAvailable();

// Runs the end screen in the controlling terminal; ends the process with the program's status.
[[noreturn]] void RunInTerminal();

}  // namespace endscreen
