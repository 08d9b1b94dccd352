// Writes the page's table of PC keys (keytable.js) from the one table every host uses, so that the
// browser gives the same keystroke words as the window and the terminal. The table is shipped in
// every download of the page, so it is written packed: one string of the keys' names, each
// followed by its forms in base 36, unpacked into the map once when the page loads. (The table
// as array literals took half as much again.)
#include <cstdio>
#include <initializer_list>

#include "hosts/common/PcKeyboard.h"

namespace {

// N in base 36, as JavaScript's parseInt(text, 36) reads it back.
void PutBase36(std::FILE* out, unsigned n) {
  char digits[8];
  int count = 0;
  do {
    const unsigned digit = n % 36;
    digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + (digit - 10));
    n /= 36;
  } while (n != 0);
  while (count > 0) std::fputc(digits[--count], out);
}

}  // namespace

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
               "// Each key: its KeyboardEvent.code, then normal, shift, ctrl and alt keystroke "
               "words\n"
               "// (scan code << 8 | ASCII; 0 where the BIOS buffers nothing for that form) and "
               "its class,\n"
               "// in base 36.\n"
               "const PACKED = '",
               kTyping, kLetter, kKeypad);
  bool first = true;
  for (const PcKeyForms& key : kPcKeys) {
    std::fprintf(out, "%s%s", first ? "" : " ", key.Name);
    for (const unsigned value : {unsigned{key.Normal}, unsigned{key.Shift}, unsigned{key.Ctrl},
                                 unsigned{key.Alt}, unsigned{key.Class}}) {
      std::fputc(' ', out);
      PutBase36(out, value);
    }
    first = false;
  }
  std::fprintf(out,
               "';\n"
               "\n"
               "// KeyboardEvent.code -> [normal, shift, ctrl, alt, class].\n"
               "export const KEYS = new Map();\n"
               "{\n"
               "  const fields = PACKED.split(' ');\n"
               "  for (let i = 0; i < fields.length; i += 6) {\n"
               "    KEYS.set(fields[i], fields.slice(i + 1, i + 6).map((field) => parseInt(field, "
               "36)));\n"
               "  }\n"
               "}\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
