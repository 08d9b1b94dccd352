// The window host's own logic, without a window: the keyboard translation, the 70 Hz clock and
// where the picture goes.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/sdl/KeyTranslation.h"
#include "hosts/sdl/Presentation.h"

namespace endscreen::sdl {
namespace {

using Kind = KeyMeaning::Kind;

// One row of the keyboard table: a key press as SDL reports it, and what TranslateKey must make of
// it. Rows that expect None, Break or Fullscreen carry a Word of 0, which is not compared.
struct KeyCase {
  // Also becomes the name of the row's test, with every character but letters and digits turned
  // into an underscore. Two rows must therefore differ in more than punctuation, since googletest
  // refuses duplicate names.
  const char* What;
  SDL_Scancode Scancode;
  uint16_t Modifiers;
  // The layout's key without Shift applied: the "Shift letter" row has 'a' here and 'A' in Typed.
  SDL_Keycode LayoutKey;
  // Zero when no text came with the key; the character must then be worked out from the other
  // three fields, as in the row where Caps Lock alone turns 'a' into 0x41.
  char Typed;
  Kind Expected;
  // Scan code in the high byte, character in the low one: 0x1E61 is scan code 0x1E with 'a'
  // (0x61). Keys without a character have a low byte of 0.
  KeystrokeWord Word;
};

// Keystrokes on a US layout unless the case says otherwise. LayoutKey and Typed are what SDL
// reports with the key.
const KeyCase kKeyCases[] = {
    {"letter", SDL_SCANCODE_A, KMOD_NONE, 'a', 'a', Kind::Keystroke, 0x1E61},
    {"Shift letter", SDL_SCANCODE_A, KMOD_LSHIFT, 'a', 'A', Kind::Keystroke, 0x1E41},
    {"Caps Lock letter", SDL_SCANCODE_A, KMOD_CAPS, 'a', 'A', Kind::Keystroke, 0x1E41},
    {"Caps Lock Shift letter", SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, 'a', 'a', Kind::Keystroke,
     0x1E61},
    {"letter with no text event", SDL_SCANCODE_A, KMOD_CAPS, 'a', 0, Kind::Keystroke, 0x1E41},
    {"Ctrl letter", SDL_SCANCODE_A, KMOD_LCTRL, 'a', 0, Kind::Keystroke, 0x1E01},
    {"Ctrl+C is an ordinary key", SDL_SCANCODE_C, KMOD_RCTRL, 'c', 0, Kind::Keystroke, 0x2E03},
    {"Alt letter", SDL_SCANCODE_Q, KMOD_LALT, 'q', 0, Kind::Keystroke, 0x1000},
    {"Alt before Ctrl", SDL_SCANCODE_Q, KMOD_LALT | KMOD_LCTRL, 'q', 0, Kind::Keystroke, 0x1000},
    {"digit", SDL_SCANCODE_1, KMOD_NONE, '1', '1', Kind::Keystroke, 0x0231},
    {"Shift digit", SDL_SCANCODE_2, KMOD_LSHIFT, '2', '@', Kind::Keystroke, 0x0340},
    {"Shift digit with no text event", SDL_SCANCODE_2, KMOD_LSHIFT, '2', 0, Kind::Keystroke,
     0x0340},
    {"Ctrl 2 is NUL", SDL_SCANCODE_2, KMOD_LCTRL, '2', 0, Kind::Keystroke, 0x0300},
    {"Ctrl 6 is RS", SDL_SCANCODE_6, KMOD_LCTRL, '6', 0, Kind::Keystroke, 0x071E},
    {"Ctrl 1 gives nothing", SDL_SCANCODE_1, KMOD_LCTRL, '1', 0, Kind::None, 0},
    {"Alt digit", SDL_SCANCODE_0, KMOD_LALT, '0', 0, Kind::Keystroke, 0x8100},
    {"Alt equals", SDL_SCANCODE_EQUALS, KMOD_LALT, '=', 0, Kind::Keystroke, 0x8300},
    {"Shift punctuation", SDL_SCANCODE_SLASH, KMOD_LSHIFT, '/', '?', Kind::Keystroke, 0x353F},
    {"Ctrl bracket", SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, '[', 0, Kind::Keystroke, 0x1A1B},
    {"Space", SDL_SCANCODE_SPACE, KMOD_NONE, ' ', ' ', Kind::Keystroke, 0x3920},
    {"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, SDLK_RETURN, 0, Kind::Keystroke, 0x1C0D},
    {"Ctrl Enter", SDL_SCANCODE_RETURN, KMOD_LCTRL, SDLK_RETURN, 0, Kind::Keystroke, 0x1C0A},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_NONE, SDLK_KP_ENTER, 0, Kind::Keystroke, 0x1C0D},
    {"Esc", SDL_SCANCODE_ESCAPE, KMOD_NONE, SDLK_ESCAPE, 0, Kind::Keystroke, 0x011B},
    {"Backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE, SDLK_BACKSPACE, 0, Kind::Keystroke, 0x0E08},
    {"Ctrl Backspace", SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, SDLK_BACKSPACE, 0, Kind::Keystroke,
     0x0E7F},
    {"Tab", SDL_SCANCODE_TAB, KMOD_NONE, SDLK_TAB, 0, Kind::Keystroke, 0x0F09},
    {"Shift Tab", SDL_SCANCODE_TAB, KMOD_LSHIFT, SDLK_TAB, 0, Kind::Keystroke, 0x0F00},
    {"F1", SDL_SCANCODE_F1, KMOD_NONE, SDLK_F1, 0, Kind::Keystroke, 0x3B00},
    {"Shift F1", SDL_SCANCODE_F1, KMOD_LSHIFT, SDLK_F1, 0, Kind::Keystroke, 0x5400},
    {"Ctrl F5", SDL_SCANCODE_F5, KMOD_LCTRL, SDLK_F5, 0, Kind::Keystroke, 0x6200},
    {"Alt F10", SDL_SCANCODE_F10, KMOD_LALT, SDLK_F10, 0, Kind::Keystroke, 0x7100},
    {"F11", SDL_SCANCODE_F11, KMOD_NONE, SDLK_F11, 0, Kind::Keystroke, 0x8500},
    {"Alt F12", SDL_SCANCODE_F12, KMOD_LALT, SDLK_F12, 0, Kind::Keystroke, 0x8C00},
    {"Up", SDL_SCANCODE_UP, KMOD_NONE, SDLK_UP, 0, Kind::Keystroke, 0x4800},
    {"Shift Up stays a cursor key", SDL_SCANCODE_UP, KMOD_LSHIFT, SDLK_UP, 0, Kind::Keystroke,
     0x4800},
    {"Ctrl Left", SDL_SCANCODE_LEFT, KMOD_LCTRL, SDLK_LEFT, 0, Kind::Keystroke, 0x7300},
    {"Alt Delete", SDL_SCANCODE_DELETE, KMOD_LALT, SDLK_DELETE, 0, Kind::Keystroke, 0xA300},
    {"Ctrl PgUp", SDL_SCANCODE_PAGEUP, KMOD_LCTRL, SDLK_PAGEUP, 0, Kind::Keystroke, 0x8400},
    {"keypad 8, Num Lock off", SDL_SCANCODE_KP_8, KMOD_NONE, SDLK_KP_8, 0, Kind::Keystroke, 0x4800},
    {"keypad 8, Num Lock on", SDL_SCANCODE_KP_8, KMOD_NUM, SDLK_KP_8, '8', Kind::Keystroke, 0x4838},
    {"keypad 8, Num Lock and Shift", SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, SDLK_KP_8, 0,
     Kind::Keystroke, 0x4800},
    {"keypad 5, Num Lock off", SDL_SCANCODE_KP_5, KMOD_NONE, SDLK_KP_5, 0, Kind::Keystroke, 0x4C00},
    {"Ctrl keypad 8", SDL_SCANCODE_KP_8, KMOD_LCTRL, SDLK_KP_8, 0, Kind::Keystroke, 0x8D00},
    {"Alt keypad digit composes, buffers nothing", SDL_SCANCODE_KP_8, KMOD_LALT, SDLK_KP_8, 0,
     Kind::None, 0},
    {"keypad minus", SDL_SCANCODE_KP_MINUS, KMOD_NONE, SDLK_KP_MINUS, '-', Kind::Keystroke, 0x4A2D},
    {"keypad slash", SDL_SCANCODE_KP_DIVIDE, KMOD_NONE, SDLK_KP_DIVIDE, '/', Kind::Keystroke,
     0x352F},
    // The user's layout decides the character; the scan code stays the physical key's.
    {"French layout: the key left of Z types a", SDL_SCANCODE_Q, KMOD_NONE, 'a', 'a',
     Kind::Keystroke, 0x1061},
    {"French layout: Ctrl with that key is Ctrl-A", SDL_SCANCODE_Q, KMOD_LCTRL, 'a', 0,
     Kind::Keystroke, 0x1001},
    {"German layout: Shift 2 types a quote", SDL_SCANCODE_2, KMOD_LSHIFT, '2', '"', Kind::Keystroke,
     0x0322},
    {"German layout: AltGr Q types an at sign", SDL_SCANCODE_Q, KMOD_RALT, 'q', '@',
     Kind::Keystroke, 0x1040},
    {"a character outside ASCII falls back to the table", SDL_SCANCODE_2, KMOD_NONE, 0xE9, 0,
     Kind::Keystroke, 0x0332},
    // What the BIOS does not buffer, and what the host keeps.
    {"Shift alone", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, SDLK_LSHIFT, 0, Kind::None, 0},
    {"Caps Lock", SDL_SCANCODE_CAPSLOCK, KMOD_NONE, SDLK_CAPSLOCK, 0, Kind::None, 0},
    {"Pause", SDL_SCANCODE_PAUSE, KMOD_NONE, SDLK_PAUSE, 0, Kind::None, 0},
    {"Scroll Lock", SDL_SCANCODE_SCROLLLOCK, KMOD_NONE, SDLK_SCROLLLOCK, 0, Kind::None, 0},
    {"Print Screen", SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, SDLK_PRINTSCREEN, 0, Kind::None, 0},
    {"a key the PC keyboard lacks", SDL_SCANCODE_VOLUMEUP, KMOD_NONE, SDLK_VOLUMEUP, 0, Kind::None,
     0},
    {"Ctrl Pause is Ctrl-Break", SDL_SCANCODE_PAUSE, KMOD_LCTRL, SDLK_PAUSE, 0, Kind::Break, 0},
    {"Ctrl Scroll Lock is Ctrl-Break", SDL_SCANCODE_SCROLLLOCK, KMOD_RCTRL, SDLK_SCROLLLOCK, 0,
     Kind::Break, 0},
    {"Alt Enter", SDL_SCANCODE_RETURN, KMOD_LALT, SDLK_RETURN, 0, Kind::Fullscreen, 0},
    {"Alt keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_RALT, SDLK_KP_ENTER, 0, Kind::Fullscreen, 0},
};

// Holds no state of its own; it only ties the KeyCase parameter to the TEST_P below.
class KeyTranslationTest : public testing::TestWithParam<KeyCase> {};

// Runs once for each row of kKeyCases, so a failure names the key concerned and the other rows are
// still tested.
TEST_P(KeyTranslationTest, GivesTheKeyboardBiosKeystroke) {
  const KeyCase& c = GetParam();
  KeyPress press;
  press.Scancode = c.Scancode;
  press.Modifiers = c.Modifiers;
  press.LayoutKey = c.LayoutKey;
  press.Typed = c.Typed;
  const KeyMeaning meaning = TranslateKey(press);
  EXPECT_EQ(meaning.What, c.Expected);
  // Only a keystroke has a word for the keyboard buffer; for the other kinds the kind alone is the
  // result.
  if (c.Expected == Kind::Keystroke) {
    // The hex setting stays on the stream, so both words in the message print in the form the
    // table uses.
    EXPECT_EQ(meaning.Word, c.Word) << std::hex << "got " << meaning.Word << ", want " << c.Word;
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTranslationTest, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& param) {
                           std::string name;
                           for (const char* p = param.param.What; *p != '\0'; ++p) {
                             // googletest takes only letters, digits and underscores here: "Ctrl+C
                             // is an ordinary key" becomes Ctrl_C_is_an_ordinary_key. The cast
                             // matters because isalnum is undefined for a negative char.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// Goes through the whole alphabet with no modifier, with Ctrl and with Alt, where the table above
// only samples a few letters.
TEST(KeyTranslation, EveryLetterGivesItsControlCode) {
  // Runs parallel to scan below: entry i of both belongs to the letter 'a' + i, so a change of
  // order in one must be made in the other.
  const SDL_Scancode row[] = {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D,
                              SDL_SCANCODE_E, SDL_SCANCODE_F, SDL_SCANCODE_G, SDL_SCANCODE_H,
                              SDL_SCANCODE_I, SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L,
                              SDL_SCANCODE_M, SDL_SCANCODE_N, SDL_SCANCODE_O, SDL_SCANCODE_P,
                              SDL_SCANCODE_Q, SDL_SCANCODE_R, SDL_SCANCODE_S, SDL_SCANCODE_T,
                              SDL_SCANCODE_U, SDL_SCANCODE_V, SDL_SCANCODE_W, SDL_SCANCODE_X,
                              SDL_SCANCODE_Y, SDL_SCANCODE_Z};
  // Scan codes follow the key's place on the keyboard, not the alphabet, so they cannot be
  // computed from the letter: a is 0x1E, b is 0x30.
  const uint8_t scan[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) {
    const SDL_Keycode letter = 'a' + i;
    // The braces fill KeyPress by position: scan code, modifiers, layout key, typed character. The
    // cast is needed because braces do not allow a narrowing from SDL_Keycode to char.
    const KeyMeaning plain = TranslateKey({row[i], KMOD_NONE, letter, static_cast<char>(letter)});
    const KeyMeaning ctrl = TranslateKey({row[i], KMOD_LCTRL, letter, 0});
    const KeyMeaning alt = TranslateKey({row[i], KMOD_LALT, letter, 0});
    EXPECT_EQ(plain.Word, scan[i] << 8 | letter) << char(letter);
    // Ctrl gives 1 for a up to 26 for z. For c, i is 2, so the word is 0x2E00 | 3 = 0x2E03, the
    // same as in the table's Ctrl+C row.
    EXPECT_EQ(ctrl.Word, scan[i] << 8 | (i + 1)) << char(letter);
    // With Alt the low byte is 0, and the scan code alone tells the program which letter it was.
    EXPECT_EQ(alt.Word, scan[i] << 8) << char(letter);
  }
}

TEST(KeyTranslation, FunctionKeysGiveTheirWordsWithEachModifier) {
  // The BIOS's words for F1..F12: alone, with Shift, with Ctrl, with Alt.
  const uint16_t words[12][4] = {
      {0x3B00, 0x5400, 0x5E00, 0x6800}, {0x3C00, 0x5500, 0x5F00, 0x6900},
      {0x3D00, 0x5600, 0x6000, 0x6A00}, {0x3E00, 0x5700, 0x6100, 0x6B00},
      {0x3F00, 0x5800, 0x6200, 0x6C00}, {0x4000, 0x5900, 0x6300, 0x6D00},
      {0x4100, 0x5A00, 0x6400, 0x6E00}, {0x4200, 0x5B00, 0x6500, 0x6F00},
      {0x4300, 0x5C00, 0x6600, 0x7000}, {0x4400, 0x5D00, 0x6700, 0x7100},
      {0x8500, 0x8700, 0x8900, 0x8B00}, {0x8600, 0x8800, 0x8A00, 0x8C00}};
  const SDL_Scancode keys[12] = {SDL_SCANCODE_F1,  SDL_SCANCODE_F2,  SDL_SCANCODE_F3,
                                 SDL_SCANCODE_F4,  SDL_SCANCODE_F5,  SDL_SCANCODE_F6,
                                 SDL_SCANCODE_F7,  SDL_SCANCODE_F8,  SDL_SCANCODE_F9,
                                 SDL_SCANCODE_F10, SDL_SCANCODE_F11, SDL_SCANCODE_F12};
  // In the order of the columns of words; m indexes both.
  const uint16_t modifiers[4] = {KMOD_NONE, KMOD_LSHIFT, KMOD_LCTRL, KMOD_LALT};
  for (int i = 0; i < 12; ++i) {
    for (int m = 0; m < 4; ++m) {
      // Layout key and typed character are 0, so the word has to come from the scan code and the
      // modifier alone. F5 with Ctrl is i = 4, m = 2: 0x6200.
      EXPECT_EQ(TranslateKey({keys[i], modifiers[m], 0, 0}).Word, words[i][m])
          << "F" << i + 1 << " form " << m;
    }
  }
}

// Exact enough for a single tick, but not to be multiplied: 700 of these come to 9,999,999,800 ns,
// 200 ns short of ten seconds. Later ticks are therefore written as n * kNanosecondsPerSecond /
// 70.
constexpr int64_t kTick = kNanosecondsPerSecond / kTicksPerSecond;  // 14,285,714 ns, rounded down

TEST(FrameClock, FramesFallOnTheTicksWithoutDrift) {
  // A program much faster than the display: every frame waits for the next tick, and after
  // 700 frames exactly ten seconds have passed, not 700 rounded tick lengths.
  FrameClock clock;
  // Not zero, so that the test shows the ticks counted from the first frame and not from the
  // clock's own origin.
  const int64_t start = 5'000'000'000;
  // The first frame has nothing to wait for: it is shown at once, and its time becomes tick 0.
  EXPECT_EQ(clock.ShowAt(start), start);
  int64_t shown = start;
  for (int n = 1; n <= 700; ++n) {
    // Each request comes 1000 ns after the previous frame was shown, well before the next tick, so
    // the clock must always hand back a time in the future.
    shown = clock.ShowAt(shown + 1000);
    // Multiplied before dividing, so the rounding never adds up: tick 4 is at 57,142,857 ns, while
    // four rounded ticks would give 57,142,856.
    EXPECT_EQ(shown, start + n * kNanosecondsPerSecond / 70);
  }
  EXPECT_EQ(shown, start + 10 * kNanosecondsPerSecond);
}

TEST(FrameClock, ALateFrameIsShownAtOnceAndTheTicksKeepTheirPlace) {
  FrameClock clock;
  clock.ShowAt(0);
  // Tick 1 has passed by 5 ms: show now, and the frame after waits for tick 2 as planned.
  const int64_t late = kTick + 5'000'000;
  EXPECT_EQ(clock.ShowAt(late), late);
  // Tick 2 is at 28,571,428 ns. Had the late frame at 19,285,714 ns moved the ticks, the answer
  // would be 33,571,428 instead.
  EXPECT_EQ(clock.ShowAt(late + 1), 2 * kNanosecondsPerSecond / 70);
}

TEST(FrameClock, AfterAStallTheTicksStartAgainFromNow) {
  FrameClock clock;
  clock.ShowAt(0);
  // Takes tick 1, so the stall begins with the clock already running.
  clock.ShowAt(1);
  // Half a second with no frame: no burst of frames to catch up, the next one a tick later.
  const int64_t resumed = 500'000'000;
  EXPECT_EQ(clock.ShowAt(resumed), resumed);
  // The resumed frame counts as the new tick 0: the next is due at 514,285,714 ns and the one
  // after at 528,571,428 ns.
  EXPECT_EQ(clock.ShowAt(resumed + 1), resumed + kTick);
  EXPECT_EQ(clock.ShowAt(resumed + kTick + 1), resumed + 2 * kNanosecondsPerSecond / 70);
}

TEST(Placement, FourByThreeIsCentredWithBlackBorders) {
  // The extra parentheses keep the macro from reading the commas inside the braces as separators
  // between its own arguments.
  EXPECT_EQ(FitFourByThree(960, 720), (Area{0, 0, 960, 720}));
  // The height limits the picture: 720 * 4 / 3 = 960 wide, and the 320 columns left over are split
  // into 160 on each side.
  EXPECT_EQ(FitFourByThree(1280, 720), (Area{160, 0, 960, 720}));  // pillarbox
  // Here the width limits it: 800 * 3 / 4 = 600 high, with 200 rows above and below.
  EXPECT_EQ(FitFourByThree(800, 1000), (Area{0, 200, 800, 600}));  // letterbox
  EXPECT_EQ(FitFourByThree(1001, 750), (Area{0, 0, 1000, 750}));
  // An odd remainder rounds down on the left: 1919 - 1440 = 479, so 239 columns lie to the left
  // and 240 to the right.
  EXPECT_EQ(FitFourByThree(1919, 1080), (Area{239, 0, 1440, 1080}));
  EXPECT_EQ(FitFourByThree(0, 480), (Area{}));  // a minimised window
}

// Checks SourceOf and FirstOutputOf against each other: the first maps an output pixel to the
// source pixel it shows, the second a source pixel to where it starts in the output.
TEST(Placement, EverySourcePixelIsEvenlyWideAtAnySize) {
  // Sizes a window takes: exact multiples, just above and below them, odd and prime widths, and
  // a picture shrunk below its own size.
  const int kSources[] = {320, 200, 720, 400};
  const int kTargets[] = {1,   7,   199, 200, 201, 240,  319,  320,  321, 479,
                          480, 481, 719, 720, 997, 1079, 1080, 1440, 2560};
  for (int source : kSources) {
    for (int target : kTargets) {
      SCOPED_TRACE(testing::Message() << source << " -> " << target);
      // The quotient rounded down and up: 320 to 720 allows widths of 2 and 3. At an exact
      // multiple such as 720 to 1440 both are 2.
      const int narrow = target / source, wide = (target + source - 1) / source;
      std::vector<int> widths(static_cast<size_t>(source), 0);
      int previous = 0;
      for (int output = 0; output < target; ++output) {
        const int shown = SourceOf(output, source, target);
        // These two assertions end the test before a wrong result could index outside widths
        // below.
        ASSERT_GE(shown, previous);  // in order, left to right
        ASSERT_LT(shown, source);
        previous = shown;
        ++widths[static_cast<size_t>(shown)];
      }
      int first_output = 0;
      for (int pixel = 0; pixel < source; ++pixel) {
        // A source pixel must start where the widths before it end. When the picture is shrunk, a
        // pixel that is not shown has width 0 and shares its start with the next one.
        EXPECT_EQ(FirstOutputOf(pixel, source, target), first_output) << "pixel " << pixel;
        first_output += widths[static_cast<size_t>(pixel)];
        // Shrinking is left out because there some source pixels have no output at all.
        if (target >= source) {
          ASSERT_TRUE(widths[static_cast<size_t>(pixel)] == narrow ||
                      widths[static_cast<size_t>(pixel)] == wide)
              << "pixel " << pixel << " is " << widths[static_cast<size_t>(pixel)] << " wide";
        }
      }
      // One past the last source pixel is a valid argument and gives the full target size, so the
      // end of any pixel can be had as the start of the next.
      EXPECT_EQ(FirstOutputOf(source, source, target), target);
      // With a single width, or with pixels dropped, there are no wide pixels to spread.
      if (target < source || narrow == wide) continue;
      // The wide ones spread out: in any run of source pixels, the count of wide ones is within
      // one of its share.
      for (int run = 1; run <= source; run *= 3) {
        // A sliding count: each step adds the pixel that enters the run and takes away the one
        // that leaves it, and nothing is compared until the run is full.
        int wide_in_run = 0;
        for (int pixel = 0; pixel < source; ++pixel) {
          wide_in_run += widths[static_cast<size_t>(pixel)] == wide;
          if (pixel >= run) wide_in_run -= widths[static_cast<size_t>(pixel - run)] == wide;
          if (pixel + 1 < run) continue;
          // target % source is the number of wide pixels in the whole row. For 320 to 480 that is
          // 160 of 320, so a run of 3 has a share of 1.5 and may hold 1 or 2.
          const double share = static_cast<double>(target % source) * run / source;
          EXPECT_LE(std::abs(wide_in_run - share), 1.0)
              << "run of " << run << " ending at " << pixel;
        }
      }
    }
  }
}

TEST(Placement, FirstWindowIsTheLargestWholeMultipleThatFitsComfortably) {
  // Four times would be 1280x960, which does fit in 1280x1024 but takes its full width.
  EXPECT_EQ(InitialWindowScale(1280, 1024), 3);  // 960x720
  EXPECT_EQ(InitialWindowScale(1920, 1040), 3);  // 1280x960 would leave no room for the panel
  // Five times is 1600x1200; six times would be 1440 high, more than the 1400 available.
  EXPECT_EQ(InitialWindowScale(2560, 1400), 5);
  // Twice the size would fill the 640x480 exactly, and an exact fit is not taken.
  EXPECT_EQ(InitialWindowScale(640, 480), 1);
  // Even one times does not fit here, yet the scale must not reach 0, which would ask for a window
  // without size.
  EXPECT_EQ(InitialWindowScale(300, 200), 1);  // never smaller than 320x240
}

}  // namespace
}  // namespace endscreen::sdl
