// One key, one word: the window's translation of SDL's events, the terminal's decoding of the bytes
// a terminal sends, the page's translation of the browser's events and the Windows program's
// translation of its key messages all give, for the same key and modifiers, the word of the PC
// keyboard table.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/KeyDecoder.h"
#include "hosts/common/PcKeyboard.h"
#include "hosts/sdl/KeyTranslation.h"
#if defined(ENDSCREEN_WINDOWS_KEYS)
#include "hosts/windows/KeyTranslation.h"
#endif

namespace endscreen {
namespace {

// A case holds at most one modifier. FormName uses these values as array indexes, so a new form or
// a new order must be matched there.
enum class Form { Normal, Shift, Ctrl, Alt };

// One keypress as the window and the terminal receive it; the page's and the Windows program's
// inputs are derived from the table entry of Key.
struct SameKeyCase {
  PcKey Key;
  Form With;
  SDL_Scancode Scancode;
  std::string TerminalBytes;  // what xterm sends for it
};

// The list is built once and each call returns the same vector, which the page's test relies on
// when it compares a case's address with the first one's.
const std::vector<SameKeyCase>& Cases() {
  using std::string_literals::operator""s;
  // A hex escape takes in all the hex digits that follow it, so Alt+A is written as two literals
  // to keep the 'a' out of the escape. Alt+; needs no split, since a semicolon is no hex digit.
  // The s suffix on Ctrl+2 keeps its single zero byte, which a plain literal would lose as its
  // terminator.
  static const std::vector<SameKeyCase> cases = {
      {PcKey::KeyA, Form::Normal, SDL_SCANCODE_A, "a"},
      {PcKey::KeyA, Form::Shift, SDL_SCANCODE_A, "A"},
      {PcKey::KeyA, Form::Ctrl, SDL_SCANCODE_A, "\x01"},
      {PcKey::KeyA, Form::Alt, SDL_SCANCODE_A,
       "\x1b"
       "a"},
      {PcKey::Digit1, Form::Shift, SDL_SCANCODE_1, "!"},
      {PcKey::Digit2, Form::Ctrl, SDL_SCANCODE_2, "\0"s},
      {PcKey::Digit2, Form::Alt, SDL_SCANCODE_2,
       "\x1b"
       "2"},
      {PcKey::Minus, Form::Shift, SDL_SCANCODE_MINUS, "_"},
      {PcKey::Backquote, Form::Shift, SDL_SCANCODE_GRAVE, "~"},
      {PcKey::Semicolon, Form::Alt, SDL_SCANCODE_SEMICOLON, "\x1b;"},
      {PcKey::BracketRight, Form::Ctrl, SDL_SCANCODE_RIGHTBRACKET, "\x1d"},
      {PcKey::Space, Form::Normal, SDL_SCANCODE_SPACE, " "},
      {PcKey::Escape, Form::Normal, SDL_SCANCODE_ESCAPE, "\x1b"},
      {PcKey::Escape, Form::Alt, SDL_SCANCODE_ESCAPE, "\x1b\x1b"},
      {PcKey::Enter, Form::Normal, SDL_SCANCODE_RETURN, "\r"},
      {PcKey::Enter, Form::Ctrl, SDL_SCANCODE_RETURN, "\x1b[13;5u"},
      {PcKey::Backspace, Form::Normal, SDL_SCANCODE_BACKSPACE, "\x7f"},
      {PcKey::Tab, Form::Shift, SDL_SCANCODE_TAB, "\x1b[Z"},
      {PcKey::F1, Form::Normal, SDL_SCANCODE_F1, "\x1bOP"},
      {PcKey::F1, Form::Shift, SDL_SCANCODE_F1, "\x1b[1;2P"},
      {PcKey::F10, Form::Ctrl, SDL_SCANCODE_F10, "\x1b[21;5~"},
      {PcKey::F12, Form::Alt, SDL_SCANCODE_F12, "\x1b[24;3~"},
      {PcKey::ArrowUp, Form::Normal, SDL_SCANCODE_UP, "\x1b[A"},
      {PcKey::ArrowUp, Form::Ctrl, SDL_SCANCODE_UP, "\x1b[1;5A"},
      {PcKey::ArrowUp, Form::Alt, SDL_SCANCODE_UP, "\x1b[1;3A"},
      {PcKey::Home, Form::Normal, SDL_SCANCODE_HOME, "\x1b[H"},
      {PcKey::Delete, Form::Normal, SDL_SCANCODE_DELETE, "\x1b[3~"},
      {PcKey::PageDown, Form::Ctrl, SDL_SCANCODE_PAGEDOWN, "\x1b[6;5~"},
      {PcKey::Insert, Form::Alt, SDL_SCANCODE_INSERT, "\x1b[2;3~"},
      {PcKey::Numpad5, Form::Normal, SDL_SCANCODE_KP_5, "\x1b[E"},
      {PcKey::Numpad5, Form::Ctrl, SDL_SCANCODE_KP_5, "\x1b[1;5E"},
      {PcKey::Numpad8, Form::Shift, SDL_SCANCODE_KP_8, "\x1bOx"},
      {PcKey::NumpadEnter, Form::Normal, SDL_SCANCODE_KP_ENTER, "\x1bOM"},
  };
  return cases;
}

const char* FormName(Form form) {
  constexpr const char* kNames[] = {"normal", "shift", "ctrl", "alt"};
  return kNames[static_cast<int>(form)];
}

// The expected word is looked up in the table rather than written into the cases, so a change to
// the table moves the expectation with it.
KeystrokeWord Expected(const SameKeyCase& c) {
  const PcKeyForms& key = FormsOf(c.Key);
  return FormFor(key, c.With == Form::Shift, c.With == Form::Ctrl, c.With == Form::Alt);
}

// The printable character the key types in this form on a US layout, 0 for none.
char Typed(const SameKeyCase& c) {
  if (c.With == Form::Ctrl || c.With == Form::Alt) return 0;
  // The low byte of a keystroke word is its character. Shift+1 has 0x21 there and gives '!', while
  // Enter's 0x0D lies below the printable range and gives 0.
  const int ascii = Expected(c) & 0xFF;
  return ascii >= 0x20 && ascii < 0x7F ? static_cast<char>(ascii) : '\0';
}

std::string Describe(const SameKeyCase& c) {
  return std::string(FormsOf(c.Key).Name) + " " + FormName(c.With);
}

TEST(SameKey, TheWindowGivesTheTablesWord) {
  for (const SameKeyCase& c : Cases()) {
    sdl::KeyPress press;
    press.Scancode = c.Scancode;
    press.Modifiers = c.With == Form::Shift  ? KMOD_LSHIFT
                      : c.With == Form::Ctrl ? KMOD_LCTRL
                      : c.With == Form::Alt  ? KMOD_LALT
                                             : KMOD_NONE;
    // SDL's keycode for a character key is the unshifted character, so it comes from the normal
    // form even when Shift is held: Shift+A has the layout key 'a' and types 'A'. A key with no
    // printable normal character, such as F1, has only its scancode to go by.
    const int normal = FormsOf(c.Key).Normal & 0xFF;
    press.LayoutKey = normal >= 0x20 && normal < 0x7F ? normal : SDLK_UNKNOWN;
    press.Typed = Typed(c);
    const sdl::KeyMeaning meaning = sdl::TranslateKey(press);
    EXPECT_EQ(meaning.What, sdl::KeyMeaning::Kind::Keystroke) << Describe(c);
    EXPECT_EQ(meaning.Word, Expected(c)) << Describe(c);
  }
}

TEST(SameKey, TheTerminalGivesTheTablesWord) {
  for (const SameKeyCase& c : Cases()) {
    KeyDecoder decoder;
    std::vector<DecodedKey> keys;
    for (char byte : c.TerminalBytes) decoder.Feed(static_cast<uint8_t>(byte), keys);
    // A lone 0x1b could still begin a longer sequence, so the plain Escape case is complete only
    // once the flush says that no more bytes are coming.
    decoder.Flush(keys);
    // The count guards the reads of keys[0] below and shows that a sequence was taken whole: 0x1b
    // then 'a' must give one Alt+A, not Escape followed by A.
    ASSERT_EQ(keys.size(), 1u) << Describe(c);
    EXPECT_FALSE(keys[0].Break) << Describe(c);
    EXPECT_EQ(keys[0].Word, Expected(c)) << Describe(c);
  }
}

#if defined(ENDSCREEN_WINDOWS_KEYS)
// The key message as Windows sends it: the make code and the E0 bit, and the character that
// TranslateMessage makes of it (WM_CHAR; WM_SYSCHAR with Alt), here as a US layout types them.
TEST(SameKey, WindowsGivesTheTablesWord) {
  for (const SameKeyCase& c : Cases()) {
    const PcKeyForms& key = FormsOf(c.Key);
    windows::KeyPress press;
    press.Scan = key.Scan;
    // The E0 bit tells apart keys that share a make code, such as Enter and the numpad's Enter.
    press.Extended = (key.Class & kGrey) != 0;
    // Only the two Enter keys carry a virtual key; the other cases must come out right from the
    // remaining fields.
    press.VirtualKey =
        c.Key == PcKey::Enter || c.Key == PcKey::NumpadEnter ? windows::kVirtualKeyReturn : 0;
    press.Shift = c.With == Form::Shift;
    press.Ctrl = c.With == Form::Ctrl;
    press.LeftAlt = c.With == Form::Alt;
    const int normal = key.Normal & 0xFF;
    if (c.With == Form::Ctrl) {
      press.Typed = key.Ctrl & 0xFF;
    } else if (c.With == Form::Alt) {
      // Typed gives 0 for Alt, so the character of the system key message is taken from the normal
      // form: '2' for Alt+2.
      press.Typed = normal >= 0x20 && normal < 0x7F ? static_cast<char32_t>(normal) : 0;
    } else {
      press.Typed = static_cast<unsigned char>(Typed(c));
    }
    const windows::KeyMeaning meaning = windows::TranslateKey(press);
    EXPECT_EQ(meaning.What, windows::KeyMeaning::Kind::Keystroke) << Describe(c);
    EXPECT_EQ(meaning.Word, Expected(c)) << Describe(c);
  }
}
#endif

// Where this build has the page (the sanitizer build leaves it out).
#if defined(ENDSCREEN_NODE) && defined(ENDSCREEN_WEB_MODULES)
// The page's translation, run by node over the page's modules as built (before they are bundled
// into its one script), one event per line of its output.
TEST(SameKey, ThePageGivesTheTablesWord) {
  std::ostringstream events;
  events << "[";
  for (const SameKeyCase& c : Cases()) {
    const char typed = Typed(c);
    // Without a printable character the page has only the code and the modifiers to go by.
    std::string key = typed == 0 ? "Unidentified" : std::string(1, typed);
    if (key == "\\" || key == "\"") key.insert(0, 1, '\\');
    // The table's key names serve as the browser's code values. The modifier flags print as 0 or
    // 1, which the script sees as numbers, not booleans.
    events << (&c == &Cases().front() ? "" : ",") << "{\"code\":\"" << FormsOf(c.Key).Name
           << "\",\"key\":\"" << key << "\",\"shiftKey\":" << (c.With == Form::Shift)
           << ",\"ctrlKey\":" << (c.With == Form::Ctrl) << ",\"altKey\":" << (c.With == Form::Alt)
           << "}";
  }
  events << "]";
  // The .mjs ending makes node load the script as a module, which its import line needs.
  const std::string script_path = testing::TempDir() + "same_key_page.mjs";
  // The unnamed stream is destroyed at the end of this statement, so the script is flushed and
  // closed before node starts. It prints one number for each event, -1 where there is no
  // keystroke, which keeps the output in step with the cases.
  std::ofstream(script_path)
      << "import { translateKey } from '" ENDSCREEN_WEB_MODULES "/keys.js';\n"
      << "for (const event of " << events.str() << ") {\n"
      << "  const meaning = translateKey(event);\n"
      << "  console.log(meaning && 'keystroke' in meaning ? meaning.keystroke : -1);\n"
      << "}\n";
  const std::string command = std::string(ENDSCREEN_NODE) + " " + script_path;
  std::unique_ptr<FILE, int (*)(FILE*)> node(popen(command.c_str(), "r"), pclose);
  ASSERT_NE(node, nullptr);
  std::string output;
  std::array<char, 256> chunk;
  while (fgets(chunk.data(), chunk.size(), node.get()) != nullptr) output += chunk.data();
  std::istringstream lines(output);
  for (const SameKeyCase& c : Cases()) {
    long word = -2;
    ASSERT_TRUE(lines >> word) << "node gave no word for " << Describe(c) << ":\n" << output;
    EXPECT_EQ(word, Expected(c)) << Describe(c);
  }
}
#endif

}  // namespace
}  // namespace endscreen
