// Writes the page's table of PC keys (keytable.js) from the one table every host uses, so that the
// browser gives the same keystroke words as the window and the terminal.
#include <cstdio>

#include "hosts/common/PcKeyboard.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-key-table OUTPUT.js\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  using namespace endscreen;
  std::fprintf(out,
               "// Made by make-key-table from the host's table of PC keys; edit that, not this.\n"
               "\n"
               "// How a key's forms are chosen beyond Shift, Ctrl and Alt.\n"
               "export const TYPING = %d;  // its normal and Shift forms type a printable "
               "character\n"
               "export const LETTER = %d;  // a letter: Ctrl gives its control code\n"
               "export const KEYPAD = %d;  // a keypad key with a cursor and a digit form\n"
               "\n"
               "// KeyboardEvent.code -> [normal, shift, ctrl, alt, class]: keystroke words, "
               "scan code << 8 | ASCII;\n"
               "// 0 where the BIOS buffers nothing for that form.\n"
               "export const KEYS = new Map([\n",
               kTyping, kLetter, kKeypad);
  for (const PcKeyForms& key : kPcKeys) {
    std::fprintf(out, "  ['%s', [0x%04x, 0x%04x, 0x%04x, 0x%04x, %d]],\n", key.Name, key.Normal,
                 key.Shift, key.Ctrl, key.Alt, key.Class);
  }
  std::fprintf(out, "]);\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
