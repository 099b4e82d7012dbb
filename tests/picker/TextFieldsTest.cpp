/*
 * Checks the padding, searching and number formatting helpers by calling them directly with
 * literal texts, so no test machine is started. Most cases sit at the edges: width 0, empty text,
 * and the 255 limit of a one-byte width.
 */
#include <gtest/gtest.h>

#include <string>

#include "picker/TextFields.h"

namespace {

TEST(TextFields, PadRight) {
  struct Case {
    std::string text;
    uint8_t width;
    char fill;
    std::string result;
  };
  const Case cases[] = {{"AB", 5, '.', "AB..."},
                        {"AB", 1, '.', "A"},
                        {"AB", 0, '.', ""},
                        {"", 3, '-', "---"},
                        {std::string(300, 'x'), 255, ' ', std::string(255, 'x')}};
  for (const Case& c : cases) {
    EXPECT_EQ(PadRight(c.text, c.width, c.fill).Str(), c.result) << c.text << "/" << int(c.width);
  }
}

TEST(TextFields, PadLeftKeepsTheBeginningOfALongText) {
  struct Case {
    std::string text;
    uint8_t width;
    char fill;
    std::string result;
  };
  // Fill goes in front, yet the cut is made at the end: 123456789 in width 8 gives 12345678, not
  // 23456789.
  const Case cases[] = {{"7", 2, '0', "07"},  {"123456789", 8, ' ', "12345678"},
                        {"", 3, '*', "***"},  {"512", 8, ' ', "     512"},
                        {"AB", 2, ' ', "AB"}, {"AB", 0, ' ', ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(PadLeft(c.text, c.width, c.fill).Str(), c.result) << c.text << "/" << int(c.width);
  }
}

TEST(TextFields, LastPos) {
  EXPECT_EQ(LastPos('\\', "C:\\A\\B"), 5);  // C : \ A \ B: the last backslash is the fifth
  EXPECT_EQ(LastPos('\\', "C:AB"), 0);
  EXPECT_EQ(LastPos('\\', ""), 0);
  // Positions count from 1, which leaves 0 to mean not found; here the match sits at 254 + 1 =
  // 255.
  std::string long_text(254, 'a');
  long_text.push_back('\\');
  EXPECT_EQ(LastPos('\\', long_text), 255);
  EXPECT_EQ(LastPos('a', "abca"), 4);
}

TEST(TextFields, NumStr) {
  EXPECT_EQ(NumStr(0).Str(), "0");
  EXPECT_EQ(NumStr(-5).Str(), "-5");
  EXPECT_EQ(NumStr(35000).Str(), "35000");
  // The smallest 32-bit value has no positive counterpart, so negating it before conversion would
  // overflow.
  EXPECT_EQ(NumStr(INT32_MIN).Str(), "-2147483648");
}

}  // namespace
