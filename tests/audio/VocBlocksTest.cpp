// Reading one block's head and fields, which the interpreter and the --info listing share:
// where the body lies when the length says more than the data holds, and which bytes each
// type's fields come from.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sound/VocBlocks.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(VocBlocksTest, TheHeadSaysWhereTheBodyLiesInsideTheData) {
  struct Case {
    const char* name;
    Bytes data;
    std::size_t at;
    uint8_t type;
    bool head_cut;
    uint32_t length;
    std::size_t body_end;
    bool cut;
  };
  const Case cases[] = {
      {"end block", {0, 9, 9, 9}, 0, 0, false, 0, 0, false},
      {"past the data", {5, 0, 0, 0}, 4, 0, false, 0, 0, false},
      {"head cut after its length's first byte", {5, 1, 0, 0, 5, 1}, 4, 5, true, 0, 0, false},
      {"whole body, bytes after it", {5, 2, 0, 0, 'a', 0, 7}, 0, 5, false, 2, 6, false},
      {"24-bit length past the end", {5, 0x01, 0x02, 0x03, 'a'}, 0, 5, false, 0x030201, 5, true},
  };
  for (const Case& c : cases) {
    const VocBlock block = ReadVocBlock(c.data, c.at);
    EXPECT_EQ(block.type, c.type) << c.name;
    EXPECT_EQ(block.head_cut, c.head_cut) << c.name;
    EXPECT_EQ(block.length, c.length) << c.name;
    if (c.type != 0 && !c.head_cut) {
      EXPECT_EQ(block.body_begin, c.at + 4) << c.name;
      EXPECT_EQ(block.body_end, c.body_end) << c.name;
    }
    EXPECT_EQ(block.Cut(), c.cut) << c.name;
  }
}

TEST(VocBlocksTest, EachTypeReadsItsFieldsAndWhereItsSoundStarts) {
  const VocBlock sound = ReadVocBlock(Bytes{1, 3, 0, 0, 156, 2, 0x80}, 0);
  EXPECT_TRUE(sound.fields_whole);
  EXPECT_EQ(sound.time_constant, 156);
  EXPECT_EQ(sound.pack, 2);
  EXPECT_EQ(sound.sound_begin, 6u);

  const VocBlock more = ReadVocBlock(Bytes{2, 1, 0, 0, 0x80}, 0);
  EXPECT_TRUE(more.fields_whole);
  EXPECT_EQ(more.sound_begin, 4u);

  const VocBlock silence = ReadVocBlock(Bytes{3, 3, 0, 0, 0xFF, 0xFF, 100}, 0);
  EXPECT_EQ(silence.silent_frames, 65536u) << "the stored period is one less than the frames";
  EXPECT_EQ(silence.time_constant, 100);

  EXPECT_EQ(ReadVocBlock(Bytes{4, 2, 0, 0, 0x34, 0x12}, 0).marker, 0x1234);
  EXPECT_EQ(ReadVocBlock(Bytes{6, 2, 0, 0, 0xFF, 0xFF}, 0).repeat_count, 0xFFFF);

  const VocBlock extended = ReadVocBlock(Bytes{8, 4, 0, 0, 0x00, 0xD3, 1, 1}, 0);
  EXPECT_EQ(extended.extended_time_constant, 0xD300);
  EXPECT_EQ(extended.pack, 1);
  EXPECT_EQ(extended.mode, 1);

  const VocBlock new_sound =
      ReadVocBlock(Bytes{9, 13, 0, 0, 0x44, 0xAC, 0, 0, 16, 2, 0x00, 0x02, 0, 0, 0, 0, 0x80}, 0);
  EXPECT_EQ(new_sound.rate_hz, 44100u);
  EXPECT_EQ(new_sound.channels, 2);
  EXPECT_EQ(new_sound.format, 0x0200);
  EXPECT_EQ(new_sound.sound_begin, 16u);
}

// A body one byte short of its fields, whole or cut by the data's end, is not read.
TEST(VocBlocksTest, ABodyShortOfItsFieldsIsNotWhole) {
  struct Case {
    uint8_t type;
    std::size_t body_bytes;  // one fewer than its fields
  };
  for (const Case c : {Case{1, 1}, Case{3, 2}, Case{4, 1}, Case{6, 1}, Case{8, 3}, Case{9, 11}}) {
    Bytes data{c.type, static_cast<uint8_t>(c.body_bytes), 0, 0};
    data.insert(data.end(), c.body_bytes, 0xFF);
    EXPECT_FALSE(ReadVocBlock(data, 0).fields_whole) << "type " << int{c.type};
    data[1] = 40;  // the same bytes, with a length that runs past the data's end
    EXPECT_FALSE(ReadVocBlock(data, 0).fields_whole) << "type " << int{c.type} << ", cut";
  }
  EXPECT_TRUE(ReadVocBlock(Bytes{5, 0, 0, 0}, 0).fields_whole) << "text has no fields";
  EXPECT_TRUE(ReadVocBlock(Bytes{7, 0, 0, 0}, 0).fields_whole) << "repeat end has no fields";
}

}  // namespace
