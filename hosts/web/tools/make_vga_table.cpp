// Writes the page's VGA rules (vgatable.js) from the ones every host uses: the DAC's 6-bit to 8-bit
// table and the blink periods of the text screen, so that the page shows the colours and blinks
// at the rate the window, the terminal and the capture do.
#include <cstdio>

#include "hosts/common/TextRaster.h"
#include "hosts/common/VgaDac.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-vga-table OUTPUT.js\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  using namespace endscreen;
  std::fprintf(out,
               "// Made by make-vga-table from the hosts' VGA rules (hosts/common/VgaDac.h and "
               "TextRaster.h);\n"
               "// edit those, not this.\n"
               "\n"
               "// The DAC's 6-bit intensities 0..63 as 8-bit ones.\n"
               "export const DAC_TO_8BIT = /* @__PURE__ */ Uint8Array.of(");
  for (unsigned v = 0; v < 64; ++v) {
    std::fprintf(out, "%s%s%u", v == 0 ? "" : ",", v % 16 == 0 ? "\n  " : " ",
                 unsigned{DacTo8Bit(static_cast<uint8_t>(v))});
  }
  std::fprintf(out,
               ",\n);\n"
               "\n"
               "// The blink periods, in frames of the 70 Hz refresh: the cursor changes every "
               "CURSOR_BLINK_FRAMES,\n"
               "// blinking characters every CHARACTER_BLINK_FRAMES.\n"
               "export const CURSOR_BLINK_FRAMES = %u;\n"
               "export const CHARACTER_BLINK_FRAMES = %u;\n",
               kCursorBlinkFrames, kCharacterBlinkFrames);
  return std::fclose(out) == 0 ? 0 : 1;
}
