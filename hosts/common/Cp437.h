// Code page 437, the text screen's character set, as Unicode: for hosts that show the text screen
// with another character set (a terminal, a text file).
#pragma once

#include <cstdint>
#include <string>

namespace endscreen {

// The character a text-mode cell shows for this byte, as a Unicode code point.
char32_t Cp437ToUnicode(uint8_t character);
// The same, encoded as UTF-8 and appended to out.
void AppendCp437AsUtf8(uint8_t character, std::string& out);

}  // namespace endscreen
