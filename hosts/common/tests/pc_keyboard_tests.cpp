// The PC keyboard table against what the enhanced keyboard's BIOS is documented to give.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "hosts/common/PcKeyboard.h"

namespace endscreen {
namespace {

struct WordCase {
  PcKey Key;
  KeystrokeWord Normal, Shift, Ctrl, Alt;
};

// Words written down from the BIOS's key tables, one or two keys of each kind.
constexpr WordCase kWordCases[] = {
    {PcKey::Escape, 0x011B, 0x011B, 0x011B, 0x0100},
    {PcKey::Digit2, 0x0332, 0x0340, 0x0300, 0x7900},  // Ctrl-2 is NUL, Alt-2 a word of its own
    {PcKey::Digit5, 0x0635, 0x0625, 0, 0x7C00},       // nothing for Ctrl-5
    {PcKey::KeyA, 0x1E61, 0x1E41, 0x1E01, 0x1E00},
    {PcKey::KeyM, 0x326D, 0x324D, 0x320D, 0x3200},
    {PcKey::Tab, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {PcKey::Enter, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {PcKey::F1, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {PcKey::F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    {PcKey::F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    {PcKey::ArrowUp, 0x4800, 0x4800, 0x8D00, 0x9800},
    {PcKey::Numpad5, 0x4C00, 0x4C35, 0x8F00, 0},  // 4C00h alone, on every host
    {PcKey::Numpad0, 0x5200, 0x5230, 0x9200, 0},
    {PcKey::NumpadEnter, 0x1C0D, 0x1C0D, 0x1C0A, 0xA600},
    {PcKey::NumpadDivide, 0x352F, 0x352F, 0x9500, 0xA400},
};

TEST(PcKeyboard, GivesTheBiosWords) {
  for (const WordCase& c : kWordCases) {
    const PcKeyForms& key = FormsOf(c.Key);
    EXPECT_EQ(key.Normal, c.Normal) << key.Name;
    EXPECT_EQ(key.Shift, c.Shift) << key.Name;
    EXPECT_EQ(key.Ctrl, c.Ctrl) << key.Name;
    EXPECT_EQ(key.Alt, c.Alt) << key.Name;
    EXPECT_EQ(FormFor(key, true, true, true), c.Alt) << key.Name;    // Alt first
    EXPECT_EQ(FormFor(key, true, true, false), c.Ctrl) << key.Name;  // then Ctrl
    EXPECT_EQ(FormFor(key, true, false, false), c.Shift) << key.Name;
  }
}

// What Shift types on the US layout, written out: a typing key's Shift form must agree.
char UsShifted(char c) {
  const std::string from = "`1234567890-=[]\\;',./ abcdefghijklmnopqrstuvwxyz";
  const std::string to = "~!@#$%^&*()_+{}|:\"<>? ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const size_t at = from.find(c);
  return at == std::string::npos ? '\0' : to[at];
}

TEST(PcKeyboard, TypingKeysTypeTheirCharacterAndItsShiftedForm) {
  int typing = 0;
  for (const PcKeyForms& key : kPcKeys) {
    if ((key.Class & kTyping) == 0) continue;
    ++typing;
    const char normal = static_cast<char>(key.Normal & 0xFF);
    EXPECT_NE(UsShifted(normal), '\0') << key.Name;
    EXPECT_EQ(static_cast<char>(key.Shift & 0xFF), UsShifted(normal)) << key.Name;
    EXPECT_EQ(key.Normal >> 8, key.Scan) << key.Name;
    EXPECT_EQ(key.Shift >> 8, key.Scan) << key.Name;
  }
  EXPECT_EQ(typing, 26 + 10 + 11 + 1 + 1);  // letters, digits, punctuation, space, the 102nd key
}

TEST(PcKeyboard, LettersGiveControlCodesWithCtrlAndNoAsciiWithAlt) {
  int letters = 0;
  for (const PcKeyForms& key : kPcKeys) {
    if ((key.Class & kLetter) == 0) continue;
    ++letters;
    const int lower = key.Normal & 0xFF;
    ASSERT_TRUE(lower >= 'a' && lower <= 'z') << key.Name;
    EXPECT_EQ(std::string(key.Name), std::string("Key") + static_cast<char>(lower - 0x20));
    EXPECT_EQ(key.Ctrl, (key.Scan << 8) | (lower - 0x60)) << key.Name;
    EXPECT_EQ(key.Alt, key.Scan << 8) << key.Name;
  }
  EXPECT_EQ(letters, 26);
}

TEST(PcKeyboard, KeysAreNamedOnceAndSentOnce) {
  std::set<std::string> names;
  std::set<std::pair<int, bool>> codes;  // make code, E0 prefix
  for (const PcKeyForms& key : kPcKeys) {
    EXPECT_TRUE(names.insert(key.Name).second) << key.Name;
    EXPECT_TRUE(codes.insert({key.Scan, (key.Class & kGrey) != 0}).second) << key.Name;
    EXPECT_NE(key.Normal, 0) << key.Name;  // every key gives something alone
  }
}

TEST(PcKeyboard, TheGreyBlockDuplicatesTheKeypadWithoutItsDigits) {
  const std::pair<PcKey, PcKey> pairs[] = {
      {PcKey::Insert, PcKey::Numpad0},    {PcKey::Delete, PcKey::NumpadDecimal},
      {PcKey::Home, PcKey::Numpad7},      {PcKey::End, PcKey::Numpad1},
      {PcKey::PageUp, PcKey::Numpad9},    {PcKey::PageDown, PcKey::Numpad3},
      {PcKey::ArrowUp, PcKey::Numpad8},   {PcKey::ArrowDown, PcKey::Numpad2},
      {PcKey::ArrowLeft, PcKey::Numpad4}, {PcKey::ArrowRight, PcKey::Numpad6}};
  for (const auto& [grey, pad] : pairs) {
    const PcKeyForms& g = FormsOf(grey);
    const PcKeyForms& p = FormsOf(pad);
    EXPECT_EQ(g.Scan, p.Scan) << g.Name;
    EXPECT_EQ(g.Normal, p.Normal) << g.Name;
    EXPECT_EQ(g.Shift, g.Normal) << g.Name;  // Shift makes no digit of a grey key
    EXPECT_EQ(g.Ctrl, p.Ctrl) << g.Name;
    EXPECT_NE(g.Alt, 0) << g.Name;  // and Alt gives a word, where the keypad composes
    EXPECT_EQ(p.Alt, 0) << p.Name;
    EXPECT_EQ(p.Shift >> 8, p.Scan) << p.Name;
  }
}

}  // namespace
}  // namespace endscreen
