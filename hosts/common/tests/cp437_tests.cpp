// Code page 437 as Unicode and UTF-8; the upper half against the C library's own IBM437 table,
// where a typo would hide among the accented letters and the box lines.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

#include "hosts/common/Cp437.h"

namespace endscreen {
namespace {

char32_t Iconv437(iconv_t to_utf32, uint8_t byte) {
  char in[1] = {static_cast<char>(byte)};
  char32_t out[2] = {};
  char* in_at = in;
  size_t in_left = 1;
  char* out_at = reinterpret_cast<char*>(out);
  size_t out_left = sizeof out;
  if (iconv(to_utf32, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1)) return 0;
  return out[0];
}

TEST(Cp437, UpperHalfMatchesTheSystemsIbm437Table) {
  iconv_t to_utf32 = iconv_open("UTF-32LE", "IBM437");
  // (iconv_t)-1 is how iconv_open reports a failure.
  ASSERT_NE(to_utf32, reinterpret_cast<iconv_t>(-1))  // NOLINT(performance-no-int-to-ptr)
      << "the C library has no IBM437 converter";
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char32_t expected = Iconv437(to_utf32, static_cast<uint8_t>(byte));
    ASSERT_NE(expected, 0u) << "iconv gave nothing for " << byte;
    EXPECT_EQ(static_cast<uint32_t>(Cp437ToUnicode(static_cast<uint8_t>(byte))),
              static_cast<uint32_t>(expected))
        << "byte " << std::hex << byte;
  }
  iconv_close(to_utf32);
}

TEST(Cp437, BoxDrawingAndAsciiBecomeTheirUnicodeCharacters) {
  EXPECT_EQ(Cp437ToUnicode(0xC4), U'\u2500');
  EXPECT_EQ(Cp437ToUnicode(0xCD), U'\u2550');
  EXPECT_EQ(Cp437ToUnicode(0xB3), U'\u2502');
  EXPECT_EQ(Cp437ToUnicode(0xFF), U'\u00A0');
  EXPECT_EQ(Cp437ToUnicode('A'), U'A');
  std::string utf8;
  AppendCp437AsUtf8(0xC4, utf8);
  AppendCp437AsUtf8(0xCD, utf8);
  AppendCp437AsUtf8('x', utf8);
  EXPECT_EQ(utf8, "\u2500\u2550x");
}

}  // namespace
}  // namespace endscreen
