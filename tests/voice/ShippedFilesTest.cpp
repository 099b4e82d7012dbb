// The driver image, intro sounds and samples that ship with Quendrel: each must be something
// the program can load (under 35,000 bytes) and a voice file whose blocks say what it claims.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "VoiceFixtures.h"

namespace {

// Parses voice files into lists of blocks and checks them against what each shipped file is
// expected to hold. ReadBlocks does the walking and reports trouble through a string, which the
// parameterized test compares with empty before it compares the block types in order. The last two
// tests read single bytes at fixed offsets, so they depend on the layout staying as it is.
struct Block {
  uint8_t type = 0;
  std::size_t body = 0;  // offset of the bytes after the 4-byte head
  std::size_t length = 0;
};

// Walks the blocks from byte 26 to the end block; fails when a block runs past the file or the
// end block is not the file's last byte.
std::vector<Block> ReadBlocks(const Bytes& file, std::string& problem) {
  std::vector<Block> blocks;
  std::size_t at = 26;
  while (at < file.size()) {
    Block block;
    block.type = file[at];
    // The end block is a lone type byte with no length, so it is handled before the check for a
    // 4-byte head, which would reject it as the last byte.
    if (block.type == 0) {
      if (at + 1 != file.size()) problem = "bytes after the end block";
      blocks.push_back(block);
      return blocks;
    }
    if (at + 4 > file.size()) break;
    // The length is 24 bits, low byte first: 02 01 00 gives 2 + 256 = 258.
    block.length = file[at + 1] | file[at + 2] << 8 | file[at + 3] << 16;
    block.body = at + 4;
    if (block.body + block.length > file.size()) break;
    blocks.push_back(block);
    // Moves on by at least the 4 head bytes even when the length is 0, so the walk cannot stall.
    at = block.body + block.length;
  }
  // Reached by either break or by running out of bytes; the blocks read so far are still returned.
  problem = "no end block within the file";
  return blocks;
}

struct ShippedVoiceFile {
  const char* path;
  std::vector<uint8_t> block_types;  // in order, the end block included
};

class ShippedVoiceFileTest : public testing::TestWithParam<ShippedVoiceFile> {};

TEST_P(ShippedVoiceFileTest, IsAWellFormedVoiceFileTheProgramCanLoad) {
  const ShippedVoiceFile& c = GetParam();
  const Bytes file = ReadHostFile(std::string(QUENDREL_SOURCE_DIR) + "/" + c.path);

  ASSERT_LT(file.size(), 35000u);
  // Must stop the test here, since the header checks below index up to byte 25.
  ASSERT_GT(file.size(), 26u);
  EXPECT_EQ(std::memcmp(file.data(), "Creative Voice File\x1a", 20), 0);
  const uint16_t first_block = file[20] | file[21] << 8;
  const uint16_t version = file[22] | file[23] << 8;
  const uint16_t check = file[24] | file[25] << 8;
  EXPECT_EQ(first_block, 26);
  // The subtraction is done in int, so the cast wraps it back to 16 bits. Version 0x010A needs the
  // check value 0x1129.
  EXPECT_EQ(check, static_cast<uint16_t>(0x1233 - version));

  std::string problem;
  const std::vector<Block> blocks = ReadBlocks(file, problem);
  EXPECT_EQ(problem, "");
  std::vector<uint8_t> types;
  for (const Block& block : blocks) types.push_back(block.type);
  EXPECT_EQ(types, c.block_types);
  for (const Block& block : blocks) {
    if (block.type == 1) {
      // The first two body bytes are the rate and the pack, so samples start with the third.
      EXPECT_GT(block.length, 2u) << "a sound block without samples";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShippedVoiceFileTest,
    testing::Values(ShippedVoiceFile{"data/Quendrel.Voc", {1, 0}},
                    ShippedVoiceFile{"data/By.Voc", {1, 0}},
                    ShippedVoiceFile{"samples/SPEECH.VOC", {1, 0}},
                    ShippedVoiceFile{"samples/LOOPTONE.VOC", {1, 3, 5, 6, 1, 3, 7, 0}},
                    ShippedVoiceFile{"samples/ADPCM4.VOC", {1, 0}},
                    ShippedVoiceFile{"samples/STEREO.VOC", {8, 1, 0}},
                    ShippedVoiceFile{"samples/MARKERS.VOC", {1, 4, 3, 5, 1, 4, 3, 1, 4, 0}}),
    [](const testing::TestParamInfo<ShippedVoiceFile>& info) {
      // Test names may not hold slashes or dots: "data/By.Voc" becomes "By".
      std::string name = info.param.path;
      name = name.substr(name.find('/') + 1);
      return name.substr(0, name.find('.'));
    });

TEST(ShippedFilesTest, SamplesUseTheCodecsAndModesTheyAreNamedFor) {
  const auto first_block = [](const char* path) {
    return ReadHostFile(std::string(QUENDREL_SOURCE_DIR) + "/samples/" + path);
  };
  // 26 header bytes, 4 head bytes and the rate byte come before it.
  EXPECT_EQ(first_block("ADPCM4.VOC")[31], 1) << "pack byte of the sound block: 4-bit ADPCM";
  const Bytes stereo = first_block("STEREO.VOC");
  EXPECT_EQ(stereo[33], 1) << "mode byte of the extended block: stereo";
  EXPECT_EQ(stereo[32], 0) << "pack byte of the extended block: 8-bit PCM";
  const Bytes loop = first_block("LOOPTONE.VOC");
  std::string problem;
  for (const Block& block : ReadBlocks(loop, problem)) {
    if (block.type == 6) {
      EXPECT_GT(loop[block.body] | loop[block.body + 1] << 8, 0) << "the tone repeats";
    }
  }
}

TEST(ShippedFilesTest, DriverImageIsSmallAndSigned) {
  const Bytes driver = ReadHostFile(std::string(QUENDREL_SOURCE_DIR) + "/data/CT-VOICE.DRV");
  // Guards the reads of bytes 0 to 10 and the range starting at 11.
  ASSERT_GE(driver.size(), 11u);
  EXPECT_LT(driver.size(), 2500u);
  EXPECT_TRUE(driver[0] == 0xEB || driver[0] == 0xE9) << "byte 0 is a jump over the signature";
  EXPECT_EQ(std::string(driver.begin() + 3, driver.begin() + 11), "CT-VOICE");
  const std::string text(driver.begin() + 11, driver.end());
  EXPECT_NE(text.find("Quendrel voice driver image"), std::string::npos);
}

}  // namespace
