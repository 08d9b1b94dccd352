// What the launcher asks of the terminal host: is there a terminal to draw in, and run there.
#pragma once

namespace endscreen {

// Why the terminal cannot take the end screen, as the end of a sentence; null when it can.
const char* TerminalUnavailable();

// Runs the end screen in the controlling terminal; ends the process with the program's status.
[[noreturn]] void RunInTerminal();

}  // namespace endscreen
