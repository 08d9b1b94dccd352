// The colour depth a terminal is taken to have, from what its environment says.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "hosts/common/Terminfo.h"

namespace endscreen {
namespace {

void Set(const char* name, const char* value) {
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

TEST(Terminfo, DepthFromTheEnvironment) {
  const struct {
    const char* Term;
    const char* ColorTerm;
    const char* Tmux;
    const char* Sty;  // GNU screen's session name
    bool Draws;
    ColourDepth Depth;
  } cases[] = {
      {"xterm-256color", "truecolor", nullptr, nullptr, true, ColourDepth::TrueColour},
      {"xterm-256color", nullptr, nullptr, nullptr, true, ColourDepth::Palette256},
      {"xterm", "24bit", nullptr, nullptr, true, ColourDepth::TrueColour},
      {"xterm", nullptr, nullptr, nullptr, true, ColourDepth::Palette8},
      // GNU screen passes COLORTERM on but cannot draw 24-bit colour; tmux can.
      {"screen", "truecolor", nullptr, nullptr, true, ColourDepth::Palette8},
      {"screen-256color", "truecolor", nullptr, nullptr, true, ColourDepth::Palette256},
      {"screen-256color", "truecolor", "/tmp/tmux-0/default,1,0", nullptr, true,
       ColourDepth::TrueColour},
      // GNU screen inside tmux, which passes TMUX on; and tmux inside GNU screen.
      {"screen.xterm-256color", "truecolor", "/tmp/tmux-0/default,1,0", "1.pts-0", true,
       ColourDepth::Palette256},
      {"tmux-256color", "truecolor", "/tmp/tmux-0/default,1,0", "1.pts-0", true,
       ColourDepth::Palette256},
      // Direct colour by name, whether or not terminfo has the entry.
      {"xterm-direct", nullptr, nullptr, nullptr, true, ColourDepth::TrueColour},
      {"no-such-terminal", nullptr, nullptr, nullptr, true, ColourDepth::Palette8},
      {"vt100", nullptr, nullptr, nullptr, false, ColourDepth::Palette8},
      {"dumb", "truecolor", nullptr, nullptr, false, ColourDepth::Palette8},
  };
  const char* const term_found = getenv("TERM");
  const std::string term = term_found != nullptr ? term_found : "";
  for (const auto& c : cases) {
    Set("TERM", c.Term);
    Set("COLORTERM", c.ColorTerm);
    Set("TMUX", c.Tmux);
    Set("STY", c.Sty);
    ColourDepth depth = ColourDepth::Palette8;
    EXPECT_EQ(ColourDepthOfTerminal(-1, depth), c.Draws) << c.Term;
    if (c.Draws) {
      EXPECT_EQ(depth, c.Depth) << c.Term << " " << (c.ColorTerm ? c.ColorTerm : "");
    }
  }
  Set("TERM", term.empty() ? nullptr : term.c_str());
  Set("COLORTERM", nullptr);
  Set("TMUX", nullptr);
  Set("STY", nullptr);
}

}  // namespace
}  // namespace endscreen
