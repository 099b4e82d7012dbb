/*
 * Checks the code page 437 tables in both directions: the glyph drawn for each sampled byte, and
 * the byte a typed character gives back.
 */
#include "display/Cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(Cp437Test, EveryGlyphTypedBackGivesItsByte) {
  // Codes below 0x20 are left out because their glyphs are for display only: the smiley drawn for
  // 1 does not convert back.
  for (int code = 0x20; code < 0x100; ++code) {
    if (code == 0x7F) continue;  // the house glyph is not a key anyone types
    const std::optional<uint8_t> back = UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(code)));
    ASSERT_TRUE(back) << "code " << code;
    EXPECT_EQ(*back, code) << "code " << code;
  }
}

TEST(Cp437Test, ShowsTheControlRangeAndBlanksAsThePcDoes) {
  struct Glyph {
    uint8_t code;
    const char* utf8;
  };
  const Glyph glyphs[] = {
      {0x00, " "},      {0x01, "\u263A"}, {0x03, "\u2665"}, {0x0D, "\u266A"}, {0x1A, "\u2192"},
      {0x1F, "\u25BC"}, {0x41, "A"},      {0x7F, "\u2302"}, {0x82, "\u00E9"}, {0xB3, "\u2502"},
      {0xC4, "\u2500"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xFE, "\u25A0"}, {0xFF, " "},
  };
  for (const Glyph& glyph : glyphs) {
    EXPECT_EQ(std::string(Cp437Glyph(glyph.code)), glyph.utf8) << "code " << int(glyph.code);
  }
}

TEST(Cp437Test, GlyphsAreDistinctApartFromTheTwoBlanks) {
  std::set<std::string> seen;
  // Codes 0 and 0xFF both draw a space, as 0x20 does, so including them would fail the check.
  for (int code = 1; code < 0xFF; ++code) {
    EXPECT_TRUE(seen.insert(std::string(Cp437Glyph(static_cast<uint8_t>(code)))).second)
        << "code " << code << " shares its glyph";
  }
}

TEST(Cp437Test, CharactersOutsideTheCodePageGiveNothing) {
  // U+263A and 0x7F are refused as input even though codes 1 and 0x7F have glyphs to draw.
  for (char32_t character : {U'\u20AC', U'\u65E5', U'\u263A', U'\x7F', U'\x1B', U'\U0001F600'}) {
    EXPECT_FALSE(UnicodeToCp437(character)) << static_cast<uint32_t>(character);
  }
}

}  // namespace
