// The Windows key messages that the PC keyboard table alone does not settle: the keys the host
// keeps, the E0 keys beside their keypad twins, AltGr, the locks, and characters beyond ASCII.
#include <gtest/gtest.h>

#include "hosts/windows/KeyTranslation.h"

namespace endscreen::windows {
namespace {

using Kind = KeyMeaning::Kind;

// One key press and what it must become. In a keystroke's Word the high byte is the scan code and
// the low byte the character, except that the rows for characters beyond ASCII expect a high byte
// of 0. What names the row when it fails.
struct Case {
  const char* What;
  KeyPress Press;
  Kind Expected;
  KeystrokeWord Word;
};

// Modifiers, locks and the typed character keep KeyPress's defaults; a row that needs them sets
// them through With.
KeyPress Key(uint8_t scan, bool extended = false, uint8_t virtual_key = 0) {
  KeyPress press;
  press.Scan = scan;
  press.Extended = extended;
  press.VirtualKey = virtual_key;
  return press;
}
// The press is taken by value, so each change stays in its own row. The plain function pointer
// accepts only lambdas that capture nothing.
KeyPress With(KeyPress press, void (*change)(KeyPress&)) {
  change(press);
  return press;
}

// Many rows are neighbours that differ in one input, to pin down what that input decides. Scan 47h
// with '7' typed under Num Lock gives 4737h, and with neither gives 4700h. Scan 10h with Ctrl and
// right Alt keeps the typed '@' as 1040h, while right Alt without Ctrl discards the 'q' and gives
// 1000h. Characters outside code page 437 become '?', 003Fh.
TEST(WindowsKeys, TranslateAsThePcKeyboardDid) {
  const Case cases[] = {
      {"Ctrl+Break", With(Key(0x46, true, kVirtualKeyCancel), [](KeyPress& p) { p.Ctrl = true; }),
       Kind::Break, 0x0000},
      {"Ctrl+Pause", With(Key(0x45, false, kVirtualKeyPause), [](KeyPress& p) { p.Ctrl = true; }),
       Kind::Break, 0x0000},
      {"Ctrl+Scroll Lock",
       With(Key(0x46, false, kVirtualKeyScrollLock), [](KeyPress& p) { p.Ctrl = true; }),
       Kind::Break, 0x0000},
      {"Pause alone", Key(0x45, false, kVirtualKeyPause), Kind::None, 0},
      {"Alt+Enter",
       With(Key(0x1C, false, kVirtualKeyReturn), [](KeyPress& p) { p.LeftAlt = true; }),
       Kind::Fullscreen, 0},
      {"Alt+keypad Enter",
       With(Key(0x1C, true, kVirtualKeyReturn), [](KeyPress& p) { p.LeftAlt = true; }),
       Kind::Fullscreen, 0},
      {"grey Home", Key(0x47, true), Kind::Keystroke, 0x4700},
      {"keypad 7, Num Lock on",
       With(Key(0x47), [](KeyPress& p) { p.NumLock = true, p.Typed = '7'; }), Kind::Keystroke,
       0x4737},
      {"keypad 7, Num Lock off", Key(0x47), Kind::Keystroke, 0x4700},
      {"keypad slash", With(Key(0x35, true), [](KeyPress& p) { p.Typed = '/'; }), Kind::Keystroke,
       0x352F},
      {"Print Screen (E0 37)", Key(0x37, true), Kind::None, 0},
      {"right Ctrl (E0 1D)", Key(0x1D, true), Kind::None, 0},
      {"Caps Lock a", With(Key(0x1E), [](KeyPress& p) { p.CapsLock = true, p.Typed = 'A'; }),
       Kind::Keystroke, 0x1E41},
      // A German layout: the key of US Q types @ with AltGr, which Windows holds as Ctrl with right
      // Alt; the key of US Y types z.
      {"AltGr+Q typing @",
       With(Key(0x10), [](KeyPress& p) { p.Ctrl = p.RightAlt = true, p.Typed = '@'; }),
       Kind::Keystroke, 0x1040},
      {"AltGr+Q typing nothing", With(Key(0x10), [](KeyPress& p) { p.Ctrl = p.RightAlt = true; }),
       Kind::Keystroke, 0x1000},
      {"right Alt+Q on a US layout",
       With(Key(0x10), [](KeyPress& p) { p.RightAlt = true, p.Typed = 'q'; }), Kind::Keystroke,
       0x1000},
      {"z on the US Y key", With(Key(0x15), [](KeyPress& p) { p.Typed = 'z'; }), Kind::Keystroke,
       0x157A},
      {"Ctrl+z on the US Y key",
       With(Key(0x15), [](KeyPress& p) { p.Ctrl = true, p.Typed = 0x1A; }), Kind::Keystroke,
       0x151A},
      {"e acute, in code page 437", With(Key(0x03), [](KeyPress& p) { p.Typed = U'\u00E9'; }),
       Kind::Keystroke, 0x0082},
      {"euro sign, beyond code page 437",
       With(Key(0x12), [](KeyPress& p) { p.Ctrl = p.RightAlt = true, p.Typed = U'\u20AC'; }),
       Kind::Keystroke, 0x003F},
      {"a character beyond the first plane",
       With(Key(0x1E), [](KeyPress& p) { p.Typed = 0x10000; }), Kind::Keystroke, 0x003F},
      {"an unknown make code", Key(0x7F), Kind::None, 0},
  };
  // EXPECT_EQ does not stop the test, so one run reports every failing row, each under its own
  // name.
  for (const Case& c : cases) {
    const KeyMeaning meaning = TranslateKey(c.Press);
    // The kind needs its own check, because Break, Fullscreen and None all carry a Word of 0 and
    // the Word alone could not tell them apart.
    EXPECT_EQ(meaning.What, c.Expected) << c.What;
    // Checked for every kind, so a press that makes no keystroke must also leave Word at 0.
    EXPECT_EQ(meaning.Word, c.Word) << c.What;
  }
}

}  // namespace
}  // namespace endscreen::windows
