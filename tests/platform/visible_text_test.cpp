/*
 * Runs a table of strings through VisibleText and compares the results: valid text passes
 * unchanged, a control character becomes one question mark however many bytes encode it, and
 * invalid UTF-8 gives one for each byte.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/host/VisibleText.h"

namespace {

TEST(VisibleText, ShowsEveryControlAndInvalidByteAsAQuestionMark) {
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
  };
  // Some literals are split after a hex escape, which would otherwise take in the digit or letter
  // that follows. The NUL case passes its length, or the string would end at "a".
  const Case cases[] = {
      {"plain ASCII", "SOUND.VOC", "SOUND.VOC"},
      {"UTF-8 kept", "h\xC3\xA9llo \xE2\x99\xAA \xF0\x9F\x8E\xB5",
       "h\xC3\xA9llo \xE2\x99\xAA \xF0\x9F\x8E\xB5"},
      {"a title and a clear screen", "\x1B]0;pwned\a\x1B[2J.voc", "?]0;pwned??[2J.voc"},
      {"tab, newline, DEL", "a\tb\nc\x7F", "a?b?c?"},
      {"raw C1 CSI and OSC",
       "x\x9B"
       "2J\x9D",
       "x?2J?"},
      {"C1 in UTF-8: U+009B, U+009D",
       "x\xC2\x9B"
       "2J\xC2\x9D",
       "x?2J?"},
      {"U+00A0 is the first after C1", "\xC2\xA0", "\xC2\xA0"},
      {"a cut sequence", "ab\xE2\x99", "ab??"},
      {"overlong ESC", "\xC0\x9B", "??"},
      {"a surrogate", "\xED\xA0\x80", "???"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"a stray continuation byte",
       "\x80"
       "a",
       "?a"},
      {"NUL inside", std::string("a\0b", 3), "a?b"},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleText(c.text), c.shown) << c.what;
}

}  // namespace
