// The window's key map against the PC's key table (shared/keys.md, as the BIOS gives it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/window/WindowKeys.h"

namespace {

// The named modifiers are the left-hand keys. Right Ctrl and right Alt are passed as KMOD_RCTRL
// and KMOD_RALT where a test needs them, because the two Alt keys are expected to behave
// differently.
constexpr uint16_t kNone = KMOD_NONE;
constexpr uint16_t kShift = KMOD_LSHIFT;
constexpr uint16_t kCtrl = KMOD_LCTRL;
constexpr uint16_t kAlt = KMOD_LALT;
// The order here is shared with kModifierNames and KeyForms::forms: ExpectForms uses one index for
// all three, so reordering one means reordering the others.
constexpr uint16_t kModifierSets[] = {kNone, kShift, kCtrl, kAlt};
const char* const kModifierNames[] = {"plain", "Shift", "Ctrl", "Alt"};

// A key as SDL reports it on a US layout, where a letter key's symbol is its letter.
SDL_Keysym Down(SDL_Scancode code, uint16_t mod, SDL_Keycode sym = SDLK_UNKNOWN) {
  // Letters without an explicit symbol get their US one. SDL numbers A to Z in a row, so
  // SDL_SCANCODE_C gives 'a' + 2, which is 'c'. Other keys keep SDLK_UNKNOWN, and a caller can
  // pass a symbol to imitate another layout.
  if (sym == SDLK_UNKNOWN && code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
    sym = 'a' + (code - SDL_SCANCODE_A);
  }
  return SDL_Keysym{code, sym, mod, 0};
}

WindowKey Key(uint8_t character, uint8_t scan) {
  return WindowKey{WindowKey::Kind::Key, PcKey{character, scan}};
}
// Character 0 marks a key that has no character, so the program can tell it only by its scan code.
WindowKey Extended(uint8_t scan) { return Key(0, scan); }
// Expected where a key press must not yield a key itself, because its character comes separately
// as text input and goes through KeysForText.
const WindowKey kText{WindowKey::Kind::Text, {}};
const WindowKey kBreak{WindowKey::Kind::Break, {}};
// Relies on a default-constructed WindowKey being the result for a press that gives nothing.
const WindowKey kNothing{};

std::string Describe(const WindowKey& key) {
  // The name is picked by the enum's numeric value, so the order must follow WindowKey::Kind, and
  // a fifth kind without a name here would read past the array.
  const char* kinds[] = {"nothing", "key", "text", "break"};
  std::string text = kinds[static_cast<int>(key.kind)];
  // Only this kind has a character and scan code worth printing: Key(9, 15) reads "key 9/15". Both
  // print as numbers, so control characters stay legible in a failure message.
  if (key.kind == WindowKey::Kind::Key) {
    text += " " + std::to_string(key.key.character) + "/" + std::to_string(key.key.scan);
  }
  return text;
}

// A key's four forms: plain, Shift, Ctrl and Alt.
struct KeyForms {
  const char* name;
  SDL_Scancode code;
  // Indexed like kModifierSets, so forms[2] is what Ctrl gives.
  WindowKey forms[4];
};

// A mismatch does not stop the loop, so one run reports every wrong form of a key.
void ExpectForms(const KeyForms& key) {
  for (int set = 0; set < 4; ++set) {
    const WindowKey got = KeyForKeyDown(Down(key.code, kModifierSets[set]));
    EXPECT_EQ(got, key.forms[set]) << kModifierNames[set] << "-" << key.name << " gives "
                                   << Describe(got) << ", not " << Describe(key.forms[set]);
  }
}

TEST(WindowKeysTest, CursorAndEditingKeysWithEveryModifier) {
  // For the cursor keys Shift changes nothing, while Ctrl and Alt each give a scan code of their
  // own: Up is 72, 72, 141, 152. Tab is the one row where Shift alone makes a difference. Space is
  // text until Ctrl or Alt is held; then no text can be counted on, and the key itself must
  // deliver the blank with scan code 57.
  const KeyForms keys[] = {
      {"Home", SDL_SCANCODE_HOME, {Extended(71), Extended(71), Extended(119), Extended(151)}},
      {"Up", SDL_SCANCODE_UP, {Extended(72), Extended(72), Extended(141), Extended(152)}},
      {"PgUp", SDL_SCANCODE_PAGEUP, {Extended(73), Extended(73), Extended(132), Extended(153)}},
      {"Left", SDL_SCANCODE_LEFT, {Extended(75), Extended(75), Extended(115), Extended(155)}},
      {"Right", SDL_SCANCODE_RIGHT, {Extended(77), Extended(77), Extended(116), Extended(157)}},
      {"End", SDL_SCANCODE_END, {Extended(79), Extended(79), Extended(117), Extended(159)}},
      {"Down", SDL_SCANCODE_DOWN, {Extended(80), Extended(80), Extended(145), Extended(160)}},
      {"PgDn", SDL_SCANCODE_PAGEDOWN, {Extended(81), Extended(81), Extended(118), Extended(161)}},
      {"Ins", SDL_SCANCODE_INSERT, {Extended(82), Extended(82), Extended(146), Extended(162)}},
      {"Del", SDL_SCANCODE_DELETE, {Extended(83), Extended(83), Extended(147), Extended(163)}},
      {"Tab", SDL_SCANCODE_TAB, {Key(9, 15), Extended(15), Extended(148), Extended(165)}},
      {"Enter", SDL_SCANCODE_RETURN, {Key(13, 28), Key(13, 28), Key(10, 28), Extended(28)}},
      {"Backspace", SDL_SCANCODE_BACKSPACE, {Key(8, 14), Key(8, 14), Key(127, 14), Extended(14)}},
      {"Escape", SDL_SCANCODE_ESCAPE, {Key(27, 1), Key(27, 1), Key(27, 1), Extended(1)}},
      {"Space", SDL_SCANCODE_SPACE, {kText, kText, Key(' ', 57), Key(' ', 57)}},
  };
  for (const KeyForms& key : keys) ExpectForms(key);
}

TEST(WindowKeysTest, FunctionKeysWithEveryModifier) {
  for (int n = 0; n < 12; ++n) {
    const auto code = static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + n);
    // KeyForms keeps only a pointer to the name, so this string has to live until ExpectForms
    // returns.
    const std::string name = "F" + std::to_string(n + 1);
    // F1 to F10 form runs of ten, so plain F10 is 59 + 9 = 68. F11 and F12 lie outside those runs:
    // with n still counting from 0, plain F11 is 123 + 10 = 133 and Alt-F12 is 129 + 11 = 140.
    const KeyForms key =
        n < 10 ? KeyForms{name.c_str(),
                          code,
                          {Extended(59 + n), Extended(84 + n), Extended(94 + n), Extended(104 + n)}}
               : KeyForms{
                     name.c_str(),
                     code,
                     {Extended(123 + n), Extended(125 + n), Extended(127 + n), Extended(129 + n)}};
    ExpectForms(key);
  }
}

TEST(WindowKeysTest, CharacterKeysLeaveTheirCharactersToTextInput) {
  for (const SDL_Scancode code :
       {SDL_SCANCODE_A, SDL_SCANCODE_Z, SDL_SCANCODE_1, SDL_SCANCODE_0, SDL_SCANCODE_MINUS,
        SDL_SCANCODE_SLASH, SDL_SCANCODE_GRAVE, SDL_SCANCODE_NONUSBACKSLASH}) {
    // Right Alt counts as typing here, since many layouts use it to reach extra characters. The
    // braces give all four values one type, which the loop over a braced list requires.
    for (const uint16_t mod : {kNone, kShift, uint16_t{KMOD_RALT}, uint16_t{KMOD_CAPS}}) {
      EXPECT_EQ(KeyForKeyDown(Down(code, mod)), kText) << SDL_GetScancodeName(code) << " " << mod;
    }
  }
}

TEST(WindowKeysTest, AltWithCharacterKeysGivesTheirAltCodes) {
  // Listed in keyboard order to run parallel to alt_codes: ten letters from 16, nine from 30,
  // seven from 44. The letter 'a' is at index 10 and so expects 30.
  const std::string letters = "qwertyuiopasdfghjklzxcvbnm";
  const int alt_codes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                           33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const auto code = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letters[i] - 'a'));
    EXPECT_EQ(KeyForKeyDown(Down(code, kAlt)), Extended(alt_codes[i])) << "Alt-" << letters[i];
    EXPECT_EQ(KeyForKeyDown(Down(code, kAlt | kShift)), Extended(alt_codes[i]))
        << "Alt-Shift-" << letters[i];
  }
  for (int n = 0; n < 10; ++n) {
    // SDL puts 0 after 9, as the keyboard does, so n = 9 is the 0 key with code 129, and (n + 1) %
    // 10 names it correctly.
    const auto code = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + n);
    EXPECT_EQ(KeyForKeyDown(Down(code, kAlt)), Extended(120 + n)) << "Alt-" << (n + 1) % 10;
  }
  // Minus and equals carry on from the digits' 120 to 129; the remaining keys give their ordinary
  // scan codes.
  const struct {
    SDL_Scancode code;
    int scan;
  } punctuation[] = {
      {SDL_SCANCODE_MINUS, 130},       {SDL_SCANCODE_EQUALS, 131},   {SDL_SCANCODE_LEFTBRACKET, 26},
      {SDL_SCANCODE_RIGHTBRACKET, 27}, {SDL_SCANCODE_SEMICOLON, 39}, {SDL_SCANCODE_APOSTROPHE, 40},
      {SDL_SCANCODE_GRAVE, 41},        {SDL_SCANCODE_BACKSLASH, 43}, {SDL_SCANCODE_COMMA, 51},
      {SDL_SCANCODE_PERIOD, 52},       {SDL_SCANCODE_SLASH, 53},
  };
  for (const auto& key : punctuation) {
    EXPECT_EQ(KeyForKeyDown(Down(key.code, kAlt)), Extended(key.scan))
        << "Alt-" << SDL_GetScancodeName(key.code);
  }
}

TEST(WindowKeysTest, CtrlWithCharacterKeysGivesControlCharacters) {
  // A letter gives its place in the alphabet with its own scan code, which is what keeps Ctrl-M
  // (13, 50) apart from Enter (13, 28). Ctrl-2 gives character 0, so only scan code 3 identifies
  // it. With several modifiers held, Alt goes before Ctrl and Ctrl before Shift.
  const struct {
    const char* name;
    SDL_Scancode code;
    uint16_t mod;
    WindowKey key;
  } cases[] = {
      {"Ctrl-A", SDL_SCANCODE_A, kCtrl, Key(1, 30)},
      {"Ctrl-Z", SDL_SCANCODE_Z, kCtrl, Key(26, 44)},
      {"Ctrl-Shift-A", SDL_SCANCODE_A, kCtrl | kShift, Key(1, 30)},
      {"Ctrl-M is not Enter's scan code", SDL_SCANCODE_M, kCtrl, Key(13, 50)},
      {"Ctrl-C is the break", SDL_SCANCODE_C, kCtrl, kBreak},
      {"Ctrl-[", SDL_SCANCODE_LEFTBRACKET, kCtrl, Key(0x1B, 26)},
      {"Ctrl-\\", SDL_SCANCODE_BACKSLASH, kCtrl, Key(0x1C, 43)},
      {"Ctrl-]", SDL_SCANCODE_RIGHTBRACKET, kCtrl, Key(0x1D, 27)},
      {"Ctrl-6", SDL_SCANCODE_6, kCtrl, Key(0x1E, 7)},
      {"Ctrl-minus", SDL_SCANCODE_MINUS, kCtrl, Key(0x1F, 12)},
      {"Ctrl-2", SDL_SCANCODE_2, kCtrl, Key(0, 3)},
      {"Ctrl-1: nothing on a PC", SDL_SCANCODE_1, kCtrl, kNothing},
      {"Ctrl-;: nothing", SDL_SCANCODE_SEMICOLON, kCtrl, kNothing},
      {"Ctrl-Alt-X: Alt wins", SDL_SCANCODE_X, kCtrl | kAlt, Extended(45)},
      {"Ctrl-Alt-Up: Alt wins", SDL_SCANCODE_UP, kCtrl | kAlt, Extended(152)},
      {"Ctrl-Shift-F1: Ctrl wins", SDL_SCANCODE_F1, kCtrl | kShift, Extended(94)},
      {"right Ctrl", SDL_SCANCODE_A, KMOD_RCTRL, Key(1, 30)},
      {"AltGr is no Alt", SDL_SCANCODE_Q, KMOD_RALT, kText},
      {"Ctrl-PrtSc", SDL_SCANCODE_PRINTSCREEN, kCtrl, Extended(114)},
      {"PrtSc alone", SDL_SCANCODE_PRINTSCREEN, kNone, kNothing},
      {"Ctrl-Break", SDL_SCANCODE_PAUSE, kCtrl, kBreak},
      {"Pause alone", SDL_SCANCODE_PAUSE, kNone, kNothing},
      {"a modifier alone", SDL_SCANCODE_LSHIFT, kShift, kNothing},
  };
  for (const auto& c : cases) {
    const WindowKey got = KeyForKeyDown(Down(c.code, c.mod));
    EXPECT_EQ(got, c.key) << c.name << " gives " << Describe(got);
  }
}

TEST(WindowKeysTest, CtrlAndAltLettersFollowTheLayoutsLetters) {
  // On a French keyboard the key in the US Q place is A, and M sits where the US ';' is.
  EXPECT_EQ(KeyForKeyDown(Down(SDL_SCANCODE_Q, kAlt, 'a')), Extended(30)) << "Alt-A";
  // Character and scan code both follow the symbol: on a US layout this same key with Ctrl gives
  // nothing.
  EXPECT_EQ(KeyForKeyDown(Down(SDL_SCANCODE_SEMICOLON, kCtrl, 'm')), Key(13, 50)) << "Ctrl-M";
  EXPECT_EQ(KeyForKeyDown(Down(SDL_SCANCODE_X, kCtrl, 'c')), kBreak) << "Ctrl-C";
  // A key whose symbol is no Latin letter keeps its US place.
  EXPECT_EQ(KeyForKeyDown(Down(SDL_SCANCODE_Q, kAlt, 0x439)), Extended(16)) << "Cyrillic";
}

TEST(WindowKeysTest, KeypadFollowsNumLockAndShift) {
  const uint16_t num = KMOD_NUM;
  // A digit comes out when exactly one of Num Lock and Shift is on. Ctrl selects the cursor form
  // even under Num Lock, so 7 gives Ctrl-Home's 119. The operator keys ignore Num Lock and Shift.
  const struct {
    const char* name;
    SDL_Scancode code;
    uint16_t mod;
    WindowKey key;
  } cases[] = {
      {"7 with Num Lock", SDL_SCANCODE_KP_7, num, Key('7', 71)},
      {"5 with Num Lock", SDL_SCANCODE_KP_5, num, Key('5', 76)},
      {"0 with Num Lock", SDL_SCANCODE_KP_0, num, Key('0', 82)},
      {". with Num Lock", SDL_SCANCODE_KP_PERIOD, num, Key('.', 83)},
      {"7 is Home", SDL_SCANCODE_KP_7, kNone, Extended(71)},
      {"3 is PgDn", SDL_SCANCODE_KP_3, kNone, Extended(81)},
      {"5 without Num Lock", SDL_SCANCODE_KP_5, kNone, kNothing},
      {"Shift turns Num Lock round", SDL_SCANCODE_KP_8, num | kShift, Extended(72)},
      {"and back", SDL_SCANCODE_KP_8, kShift, Key('8', 72)},
      {"Ctrl-Home", SDL_SCANCODE_KP_7, num | kCtrl, Extended(119)},
      {"Alt with a digit", SDL_SCANCODE_KP_7, num | kAlt, kNothing},
      {"minus", SDL_SCANCODE_KP_MINUS, num, Key('-', 74)},
      {"plus", SDL_SCANCODE_KP_PLUS, kNone, Key('+', 78)},
      {"times", SDL_SCANCODE_KP_MULTIPLY, kShift, Key('*', 55)},
      {"divide", SDL_SCANCODE_KP_DIVIDE, num, Key('/', 53)},
      {"Ctrl-minus", SDL_SCANCODE_KP_MINUS, kCtrl, kNothing},
      {"Enter", SDL_SCANCODE_KP_ENTER, num, Key(13, 28)},
      {"Ctrl-Enter", SDL_SCANCODE_KP_ENTER, kCtrl, Key(10, 28)},
  };
  for (const auto& c : cases) {
    const WindowKey got = KeyForKeyDown(Down(c.code, c.mod));
    EXPECT_EQ(got, c.key) << c.name << " gives " << Describe(got);
  }
}

TEST(WindowKeysTest, TextBecomesCodePage437WithUsScanCodes) {
  const struct {
    const char* text;
    // An empty list means the text is dropped without a substitute. Characters with no US key get
    // scan code 0, while shifted ones share their key's code, as '~' does with 41.
    std::vector<std::pair<int, int>> keys;  // character, scan
  } cases[] = {
      {"a", {{'a', 30}}},
      {"Z", {{'Z', 44}}},
      {"~", {{'~', 41}}},
      {"\\", {{'\\', 43}}},
      {" ", {{' ', 57}}},
      {"\xC3\xA9", {{0x82, 0}}},                     // é, from a dead key or a French key
      {"\xC3\xBC\xC3\x9F", {{0x81, 0}, {0xE1, 0}}},  // üß
      {"\xE2\x82\xAC", {}},                          // the euro sign: not in code page 437
      {"\xE2\x98\xBA", {}},                          // the smiling face is a glyph, not typed
      {"\xC3", {}},                                  // a cut sequence
  };
  for (const auto& c : cases) {
    std::vector<std::pair<int, int>> got;
    // Widened to int pairs to match the table's type; the comparison also checks that keys come in
    // the order of the text.
    for (const PcKey& key : KeysForText(c.text)) got.emplace_back(key.character, key.scan);
    EXPECT_EQ(got, c.keys) << c.text;
  }
}

}  // namespace
