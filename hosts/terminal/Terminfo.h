// The one question this host asks terminfo, kept apart: <term.h> defines macros (columns, lines)
// that would rewrite any code that includes it.
#pragma once

namespace endscreen {

inline constexpr int kTerminalUnknown = -2;

// The number of colours terminfo gives the terminal type term (-1: none), or kTerminalUnknown when
// terminfo has no entry for it.
int TerminfoColours(const char* term, int tty);

}  // namespace endscreen
