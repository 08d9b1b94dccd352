/*
 * Builds the report in one string, walking the screen twice row by row, first for the characters
 * and then for the attributes, so both blocks line up cell for cell.
 */
#include "hosts/headless/TextReport.h"

#include <cstdio>

#include "hosts/common/Cp437.h"

namespace endscreen {

std::string TextReport(const HeadlessRun& run) {
  std::string out;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      AppendCp437AsUtf8(run.Text[row * kTextColumns + column].Character, out);
    }
    out += '\n';
  }
  out += "cursor " + std::to_string(run.Cursor.Row + 1) + " " +
         std::to_string(run.Cursor.Column + 1) + "\n";
  out += "attributes\n";
  char hex[8];
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      std::snprintf(hex, sizeof hex, "%02X", run.Text[row * kTextColumns + column].Attribute);
      out += hex;
    }
    out += '\n';
  }
  // Each word brings its own leading space, so an empty queue leaves the bare line "queued" and
  // the word 0x1C0D gives "queued 1C0D".
  out += "queued";
  for (KeystrokeWord word : run.KeystrokesQueued) {
    std::snprintf(hex, sizeof hex, " %04X", word);
    out += hex;
  }
  out += '\n';
  return out;
}

}  // namespace endscreen
