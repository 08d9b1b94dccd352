// The key decoder against the bytes real terminals send: xterm (and the emulators that follow it:
// VTE, konsole, alacritty, foot, iTerm2), tmux (which sends xterm's forms to the program in its
// pane), the Linux console, rxvt/urxvt, and kitty's CSI u.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/common/KeyDecoder.h"

namespace endscreen {
namespace {

constexpr DecodedKey Key(KeystrokeWord word) { return {false, word}; }
constexpr DecodedKey kBreak{true, 0x0000};

struct Case {
  const char* Terminal;
  const char* Bytes;
  std::vector<DecodedKey> Keys;
};

std::vector<DecodedKey> Decode(const std::string& bytes, bool flush = true) {
  KeyDecoder decoder;
  std::vector<DecodedKey> keys;
  for (char c : bytes) decoder.Feed(static_cast<uint8_t>(c), keys);
  if (flush) decoder.Flush(keys);
  return keys;
}

std::string Words(const std::vector<DecodedKey>& keys) {
  std::string text;
  char word[12];
  for (const DecodedKey& key : keys) {
    std::snprintf(word, sizeof word, key.Break ? "break " : "%04X ", key.Word);
    text += word;
  }
  return text;
}

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Words(Decode(c.Bytes)), Words(c.Keys))
        << c.Terminal << ": bytes \"" << testing::PrintToString(std::string(c.Bytes)) << "\"";
  }
}

TEST(KeyDecoder, PlainBytesAreTheirKeysWithScanCodes) {
  ExpectCases({
      {"any", "a", {Key(0x1E61)}},
      {"any", "A", {Key(0x1E41)}},
      {"any", "z", {Key(0x2C7A)}},
      {"any", "1", {Key(0x0231)}},
      {"any", "0", {Key(0x0B30)}},
      {"any", "!", {Key(0x0221)}},
      {"any", " ", {Key(0x3920)}},
      {"any", "~", {Key(0x297E)}},
      {"any", "/", {Key(0x352F)}},
      {"any", "\r", {Key(0x1C0D)}},      // Enter, with ICRNL off
      {"any", "\t", {Key(0x0F09)}},      // Tab
      {"xterm", "\x7f", {Key(0x0E08)}},  // Backspace as DEL
      {"old vt", "\b", {Key(0x0E08)}},   // Backspace as BS
      {"any", "\x01", {Key(0x1E01)}},    // Ctrl+A
      {"any", "\x03", {Key(0x2E03)}},    // Ctrl+C, when it is not the interrupt key
      {"any", "\x1a", {Key(0x2C1A)}},    // Ctrl+Z
      {"any", "\x1d", {Key(0x1B1D)}},    // Ctrl+]
      {"any", "\x1e", {Key(0x071E)}},    // Ctrl+6
      {"any", "\x1f", {Key(0x0C1F)}},    // Ctrl+-
      {"any", "hi", {Key(0x2368), Key(0x1769)}},
  });
  // NUL from Ctrl+Space or Ctrl+@ is the BIOS's Ctrl+2.
  EXPECT_EQ(Words(Decode(std::string(1, '\0'))), Words({Key(0x0300)}));
}

TEST(KeyDecoder, CtrlBackslashIsBreak) {
  ExpectCases({
      {"any", "\x1c", {kBreak}},
      {"any",
       "a\x1c"
       "b",
       {Key(0x1E61), kBreak, Key(0x3062)}},
      {"kitty", "\x1b[92;5u", {kBreak}},
      {"xterm modifyOtherKeys", "\x1b[27;5;92~", {kBreak}},
  });
}

TEST(KeyDecoder, LoneEscapeWaitsForTheTimeout) {
  KeyDecoder decoder;
  std::vector<DecodedKey> keys;
  decoder.Feed(0x1B, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.Pending());
  decoder.Flush(keys);
  EXPECT_EQ(Words(keys), Words({Key(0x011B)}));
  EXPECT_FALSE(decoder.Pending());
  // A sequence cut off after ESC [ or ESC O is Alt with that key; a longer one is dropped.
  ExpectCases({
      {"any", "\x1b[", {Key(0x1A00)}},
      {"any", "\x1bO", {Key(0x1800)}},
      {"any", "\x1b[1;", {}},
      {"any", "\x1b\x1b", {Key(0x0100)}},  // Alt+Esc
  });
}

TEST(KeyDecoder, EscapeFollowedByAKeyIsAlt) {
  ExpectCases({
      {"meta sends escape",
       "\x1b"
       "a",
       {Key(0x1E00)}},
      {"meta sends escape",
       "\x1b"
       "A",
       {Key(0x1E00)}},
      {"meta sends escape",
       "\x1b"
       "1",
       {Key(0x7800)}},
      {"meta sends escape",
       "\x1b"
       "0",
       {Key(0x8100)}},
      {"meta sends escape",
       "\x1b"
       "=",
       {Key(0x8300)}},
      {"meta sends escape",
       "\x1b"
       ";",
       {Key(0x2700)}},
      {"meta sends escape", "\x1b\r", {Key(0x1C00)}},
      {"meta sends escape", "\x1b\x7f", {Key(0x0E00)}},
      {"meta sends escape", "\x1b\x01", {Key(0x1E00)}},  // Ctrl+Alt+A: Alt wins
      // Esc typed twice quickly, then a letter: Esc, then Alt+letter.
      {"any",
       "\x1b\x1b"
       "x",
       {Key(0x011B), Key(0x2D00)}},
  });
}

TEST(KeyDecoder, CursorAndEditingKeys) {
  ExpectCases({
      // xterm normal and application cursor mode (tmux passes either through as xterm's).
      {"xterm", "\x1b[A", {Key(0x4800)}},
      {"xterm", "\x1b[B", {Key(0x5000)}},
      {"xterm", "\x1b[C", {Key(0x4D00)}},
      {"xterm", "\x1b[D", {Key(0x4B00)}},
      {"xterm", "\x1b[H", {Key(0x4700)}},
      {"xterm", "\x1b[F", {Key(0x4F00)}},
      {"xterm app", "\x1bOA", {Key(0x4800)}},
      {"xterm app", "\x1bOH", {Key(0x4700)}},
      {"xterm", "\x1b[2~", {Key(0x5200)}},
      {"xterm", "\x1b[3~", {Key(0x5300)}},
      {"xterm", "\x1b[5~", {Key(0x4900)}},
      {"xterm", "\x1b[6~", {Key(0x5100)}},
      {"tmux, linux", "\x1b[1~", {Key(0x4700)}},
      {"tmux, linux", "\x1b[4~", {Key(0x4F00)}},
      {"rxvt", "\x1b[7~", {Key(0x4700)}},
      {"rxvt", "\x1b[8~", {Key(0x4F00)}},
      {"xterm", "\x1b[Z", {Key(0x0F00)}},  // Shift+Tab
  });
}

TEST(KeyDecoder, ModifiersOnCursorKeys) {
  ExpectCases({
      {"xterm", "\x1b[1;5A", {Key(0x8D00)}},    // Ctrl+Up
      {"xterm", "\x1b[1;5B", {Key(0x9100)}},    // Ctrl+Down
      {"xterm", "\x1b[1;5D", {Key(0x7300)}},    // Ctrl+Left
      {"xterm", "\x1b[1;5C", {Key(0x7400)}},    // Ctrl+Right
      {"xterm", "\x1b[1;3A", {Key(0x9800)}},    // Alt+Up
      {"xterm", "\x1b[1;2A", {Key(0x4800)}},    // Shift+Up: the same word as Up
      {"xterm", "\x1b[1;7A", {Key(0x9800)}},    // Ctrl+Alt+Up: Alt wins
      {"xterm", "\x1b[1;5H", {Key(0x7700)}},    // Ctrl+Home
      {"xterm", "\x1b[1;5F", {Key(0x7500)}},    // Ctrl+End
      {"xterm", "\x1b[5;5~", {Key(0x8400)}},    // Ctrl+PgUp
      {"xterm", "\x1b[6;5~", {Key(0x7600)}},    // Ctrl+PgDn
      {"xterm", "\x1b[3;5~", {Key(0x9300)}},    // Ctrl+Del
      {"xterm", "\x1b[2;3~", {Key(0xA200)}},    // Alt+Ins
      {"xterm", "\x1b[1;9A", {Key(0x9800)}},    // Meta+Up, counted as Alt
      {"rxvt", "\x1b[a", {Key(0x4800)}},        // Shift+Up
      {"rxvt", "\x1bOa", {Key(0x8D00)}},        // Ctrl+Up
      {"rxvt", "\x1bOd", {Key(0x7300)}},        // Ctrl+Left
      {"rxvt", "\x1b[5^", {Key(0x8400)}},       // Ctrl+PgUp
      {"rxvt", "\x1b\x1b[A", {Key(0x9800)}},    // Alt+Up as ESC and Up
      {"old xterm", "\x1bO5A", {Key(0x8D00)}},  // Ctrl+Up with the modifier after ESC O
      {"kitty", "\x1b[1;5:1A", {Key(0x8D00)}},  // with an event-type sub-parameter
  });
}

TEST(KeyDecoder, FunctionKeys) {
  ExpectCases({
      {"xterm", "\x1bOP", {Key(0x3B00)}},
      {"xterm", "\x1bOQ", {Key(0x3C00)}},
      {"xterm", "\x1bOR", {Key(0x3D00)}},
      {"xterm", "\x1bOS", {Key(0x3E00)}},
      {"xterm", "\x1b[15~", {Key(0x3F00)}},
      {"xterm", "\x1b[17~", {Key(0x4000)}},
      {"xterm", "\x1b[21~", {Key(0x4400)}},
      {"xterm", "\x1b[23~", {Key(0x8500)}},
      {"xterm", "\x1b[24~", {Key(0x8600)}},
      {"xterm", "\x1b[1;2P", {Key(0x5400)}},   // Shift+F1
      {"xterm", "\x1b[1;5Q", {Key(0x5F00)}},   // Ctrl+F2
      {"xterm", "\x1b[1;3S", {Key(0x6B00)}},   // Alt+F4
      {"xterm", "\x1b[15;2~", {Key(0x5800)}},  // Shift+F5
      {"xterm", "\x1b[24;5~", {Key(0x8A00)}},  // Ctrl+F12
      {"xterm", "\x1b[23;3~", {Key(0x8B00)}},  // Alt+F11
      {"gnome-terminal", "\x1bO1;2P", {Key(0x5400)}},
      {"linux console, tmux F1-F5 in some modes", "\x1b[[A", {Key(0x3B00)}},
      {"linux console", "\x1b[[E", {Key(0x3F00)}},
      {"rxvt, linux console", "\x1b[11~", {Key(0x3B00)}},
      {"rxvt, linux console", "\x1b[14~", {Key(0x3E00)}},
      {"rxvt", "\x1b[25~", {Key(0x5600)}},  // Shift+F3 as F13
      {"rxvt", "\x1b[34~", {Key(0x5D00)}},  // Shift+F10 as F20
      {"rxvt", "\x1b[11^", {Key(0x5E00)}},  // Ctrl+F1
      {"rxvt", "\x1b[23$", {Key(0x8700)}},  // Shift+F11
  });
}

TEST(KeyDecoder, ExtendedKeyboardProtocols) {
  ExpectCases({
      {"kitty", "\x1b[97;5u", {Key(0x1E01)}},  // Ctrl+a
      {"kitty", "\x1b[97;3u", {Key(0x1E00)}},  // Alt+a
      {"kitty", "\x1b[97;2u", {Key(0x1E41)}},  // Shift+a
      {"kitty", "\x1b[49;2u", {Key(0x0221)}},  // Shift+1 is !
      {"kitty", "\x1b[13u", {Key(0x1C0D)}},
      {"kitty", "\x1b[13;5u", {Key(0x1C0A)}},   // Ctrl+Enter
      {"kitty", "\x1b[27u", {Key(0x011B)}},     // an unambiguous Esc
      {"kitty", "\x1b[9;2u", {Key(0x0F00)}},    // Shift+Tab
      {"kitty", "\x1b[127;5u", {Key(0x0E7F)}},  // Ctrl+Backspace
      {"kitty", "\x1b[57399u", {}},             // a key the PC has not
      {"xterm modifyOtherKeys", "\x1b[27;5;13~", {Key(0x1C0A)}},
      {"xterm modifyOtherKeys", "\x1b[27;3;120~", {Key(0x2D00)}},
      {"xterm modifyOtherKeys", "\x1b[27;5;44~", {}},  // Ctrl+, : the BIOS buffers nothing
  });
}

TEST(KeyDecoder, KeypadInApplicationMode) {
  ExpectCases({
      {"xterm keypad", "\x1bOM", {Key(0x1C0D)}},
      {"xterm keypad", "\x1bOp", {Key(0x5230)}},
      {"xterm keypad", "\x1bOy", {Key(0x4939)}},
      {"xterm keypad", "\x1bOk", {Key(0x4E2B)}},
      {"xterm keypad", "\x1bOm", {Key(0x4A2D)}},
      // Keypad 5 with Num Lock off, as every host gives it.
      {"xterm", "\x1b[E", {Key(0x4C00)}},
      {"xterm keypad", "\x1bOE", {Key(0x4C00)}},
      {"xterm", "\x1b[1;5E", {Key(0x8F00)}},  // Ctrl
      {"xterm", "\x1b[1;2E", {Key(0x4C35)}},  // Shift: the digit
      {"xterm", "\x1b[1;3E", {}},             // Alt composes on a PC: nothing by itself
  });
}

// A paste that a slow link brings in pieces is still a paste after the quiet that ends a lone
// Esc, and the keys after its end mark are keys again.
TEST(KeyDecoder, PasteEndsOnlyWithItsEndMark) {
  KeyDecoder decoder;
  std::vector<DecodedKey> keys;
  const std::string first = "\x1b[200~ab\x1b";
  decoder.Feed(reinterpret_cast<const uint8_t*>(first.data()), first.size(), keys);
  EXPECT_FALSE(decoder.Pending());
  decoder.Flush(keys);
  const std::string second = "[201~d";
  decoder.Feed(reinterpret_cast<const uint8_t*>(second.data()), second.size(), keys);
  EXPECT_EQ(Words(keys), Words({Key(0x2064)}));
}

TEST(KeyDecoder, CharactersBeyondAsciiAreTheirCodePage437Bytes) {
  ExpectCases({
      {"UTF-8", "\xc3\xa9", {Key(0x0082)}},          // é
      {"UTF-8", "\xc3\x9c", {Key(0x009A)}},          // Ü
      {"UTF-8", "\xe2\x96\x91", {Key(0x00B0)}},      // ░
      {"UTF-8 Alt", "\x1b\xc3\xa9", {Key(0x0082)}},  // no Alt form: the character itself
      // Letters of any layout that code page 437 lacks are a key all the same: 003Fh.
      {"UTF-8", "\xe2\x82\xac", {Key(0x003F)}},      // €
      {"UTF-8", "\xc5\x82", {Key(0x003F)}},          // ł
      {"UTF-8", "\xd0\xb6", {Key(0x003F)}},          // ж
      {"UTF-8", "\xce\xbb", {Key(0x003F)}},          // λ is not in it (but β is)
      {"UTF-8", "\xe6\x97\xa5", {Key(0x003F)}},      // 日
      {"UTF-8", "\xf0\x9f\x98\x80", {Key(0x003F)}},  // an emoji
      {"UTF-8 Alt", "\x1b\xd0\xb6", {Key(0x003F)}},  // Alt+ж
      {"kitty", "\x1b[1078u", {Key(0x003F)}},        // ж as kitty reports it
      {"UTF-8", "\xc2\x85", {}},                     // a C1 control is no key
      {"UTF-8", "\xed\xa0\x80", {}},                 // nor a surrogate
      {"UTF-8",
       "\xc3"
       "a",
       {Key(0x1E61)}},  // a broken sequence drops its lead byte only
      {"UTF-8",
       "\xbf"
       "a",
       {Key(0x1E61)}},  // a stray continuation byte
  });
}

TEST(KeyDecoder, ReportsAndUnknownSequencesGiveNothingAndDoNotSwallowKeys) {
  ExpectCases({
      {"mouse (SGR)",
       "\x1b[<0;10;5M"
       "a",
       {Key(0x1E61)}},
      {"device attributes",
       "\x1b[?62;22c"
       "a",
       {Key(0x1E61)}},
      {"focus",
       "\x1b[I"
       "a",
       {Key(0x1E61)}},
      // A paste is not typing: neither its marks nor what it brings are keys.
      {"bracketed paste", "\x1b[200~x\x1b[201~", {}},
      {"bracketed paste",
       "\x1b[200~pasted \x1b[A\x1b\x1b[201 text\x1b[201~"
       "a",
       {Key(0x1E61)}},
      {"mouse (X10)",
       "\x1b[M !!"
       "a",
       {Key(0x1E61)}},
      {"mouse (X10, a release far right)",
       "\x1b[M#\xff\x30"
       "a",
       {Key(0x1E61)}},
      {"mouse (urxvt)",
       "\x1b[32;10;5M"
       "a",
       {Key(0x1E61)}},
      {"status report",
       "\x1b[0n"
       "a",
       {Key(0x1E61)}},
      {"too many parameters",
       "\x1b[1;2;3;4;5;6A"
       "a",
       {Key(0x1E61)}},
      {"intermediate byte",
       "\x1b[1 q"
       "a",
       {Key(0x1E61)}},
      {"a huge parameter",
       "\x1b[99999999999999~"
       "a",
       {Key(0x1E61)}},
      // A control byte inside a sequence abandons it and counts as a key.
      {"broken", "\x1b[1\r", {Key(0x1C0D)}},
      // A new ESC cuts the unfinished sequence short and starts another.
      {"broken", "\x1b[1\x1b[B", {Key(0x5000)}},
  });
}

}  // namespace
}  // namespace endscreen
