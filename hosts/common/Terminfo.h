// The colour depth a terminal takes, as it says of itself. Used by the terminal host for the
// picture and by the window host for the credits it writes to the terminal it was started from, so
// both send a terminal the same kind of colour codes.
#pragma once

#include "hosts/common/TextPainter.h"

namespace endscreen {

inline constexpr int kTerminalUnknown = -2;

// The number of colours terminfo gives the terminal type term (-1: none), or kTerminalUnknown when
// terminfo has no entry for it. Kept apart from everything else: <term.h> defines macros (columns,
// lines) that would rewrite any code that includes it.
int TerminfoColours(const char* term, int tty);

// What the terminal says of itself: COLORTERM for 24-bit colour (but not under GNU screen: STY
// set, or TERM=screen... outside tmux), a TERM for direct colour (...-direct), else terminfo's
// number of colours for TERM. False when it cannot draw the picture at all: no TERM, a dumb one, or
// one with fewer than eight colours.
bool ColourDepthOfTerminal(int tty, ColourDepth& depth);

}  // namespace endscreen
