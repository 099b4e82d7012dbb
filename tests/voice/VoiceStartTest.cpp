// Start-up of the voice driver: the DOS memory checks, loading and checking CT-VOICE.DRV, and
// the fatal report that ends the program when any of it fails.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "VoiceFixtures.h"
#include "platform/dos/Dos.h"
#include "platform/runtime/Console.h"
#include "platform/testing/TestMachine.h"
#include "voice/DosMemory.h"
#include "voice/Voice.h"
#include "voice/VoiceFile.h"

namespace {

// The signature starts at offset 3, after three lead bytes, and 0x90 fills the rest. A small
// `size` cuts the head: 10 bytes hold the lead and "CT-VOIC", one letter short.
Bytes DriverImage(const std::string& signature, std::size_t size) {
  Bytes image(size, 0x90);
  // The signature is joined at run time. Inside the same literal, its C would be read as one more
  // hex digit of \x90.
  const std::string head = "\xEB\x09\x90" + signature;
  std::copy(head.begin(), head.begin() + std::min(head.size(), size), image.begin());
  return image;
}

struct FatalStartCase {
  const char* name;
  // No value means no file is written, while empty Bytes write a file of zero length. The two lead
  // to different reports.
  std::optional<Bytes> driver_in_current_dir;
  bool append;
  // A paragraph is 16 bytes, so 0x6000 of them are 393,216 bytes, ample for these drivers.
  uint32_t dos_free_paragraphs;
  bool dos_refuses_allocation;
  const char* message;
};

class FatalStartTest : public testing::TestWithParam<FatalStartCase> {};

TEST_P(FatalStartTest, ReportsTwoLinesAndEndsWithExitCodeOne) {
  const FatalStartCase& c = GetParam();
  TestDrive drive;
  if (c.driver_in_current_dir) drive.Write("CT-VOICE.DRV", *c.driver_in_current_dir);
  MachineConfig config = drive.Config();
  config.append = c.append;
  config.dos_free_paragraphs = c.dos_free_paragraphs;
  config.dos_refuses_allocation = c.dos_refuses_allocation;

  TestMachine machine(config);
  // InitVoice itself must end the program, since a normal return would give exit code 0.
  const TestRun run = machine.Run([] { InitVoice(); });

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.console, FatalReport(c.message));
}

// Passes the signature check and fits the first block, so the cases that use it can fail only over
// memory.
const Bytes kValidDriver = DriverImage("CT-VOICE", 300);

// 156 paragraphs are one short of the 157 the first block takes. 200 paragraphs, or 3,200 bytes,
// are enough for that block but not for the 4,000-byte driver. APPEND is off just for the missing
// driver, as the shipped one would be found otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatalStartTest,
    testing::Values(
        FatalStartCase{"MissingDriverWithAppendOff", std::nullopt, false, 0x6000, false,
                       "Cannot Open CT-VOICE.DRV"},
        FatalStartCase{"LowerCaseSignature", DriverImage("ct-voice", 300), true, 0x6000, false,
                       "Invalid CT-VOICE Driver!"},
        FatalStartCase{"SignatureOneByteOff", DriverImage("xCT-VOICE", 300), true, 0x6000, false,
                       "Invalid CT-VOICE Driver!"},
        FatalStartCase{"DriverEndsInsideSignature", DriverImage("CT-VOICE", 10), true, 0x6000,
                       false, "Invalid CT-VOICE Driver!"},
        FatalStartCase{"EmptyDriverFile", Bytes{}, true, 0x6000, false, "Invalid CT-VOICE Driver!"},
        FatalStartCase{"Only2496BytesFree", kValidDriver, true, 156, false, "Not Enough Memory"},
        FatalStartCase{"AllocationRefused", kValidDriver, true, 0x6000, true,
                       "Memory Allocation Error"},
        FatalStartCase{"LargeDriverWithoutRoomToGrow", DriverImage("CT-VOICE", 4000), true, 200,
                       false, "Not Enough Memory"}),
    [](const testing::TestParamInfo<FatalStartCase>& info) { return info.param.name; });

TEST(VoiceStartTest, FindsTheShippedDriverThroughAppendIn157Paragraphs) {
  TestDrive drive;
  MachineConfig config = drive.Config();
  config.dos_free_paragraphs = 157;  // 2512 bytes: exactly the block asked for
  TestMachine machine(config);
  const Bytes shipped = ReadHostFile(std::string(QUENDREL_SOURCE_DIR) + "/data/CT-VOICE.DRV");

  const TestRun run = machine.Run([&] {
    InitVoice();
    EXPECT_EQ(DriverBlock.offset, 0);
    const std::span<uint8_t> block = DosBlockMemory(DriverBlock.segment);
    EXPECT_EQ(block.size(), 2512u);
    // Must hold before the comparison, which reads as many bytes from the block as the file has.
    ASSERT_GE(block.size(), shipped.size());
    EXPECT_TRUE(std::equal(shipped.begin(), shipped.end(), block.begin()))
        << "the image is not the file, byte for byte";
    EXPECT_EQ(DosLargestFree(), 0) << "the block is not the 157 paragraphs that were free";
    EXPECT_TRUE(DriverReady);
    EXPECT_EQ(VoiceStatus.Peek(), 0);
  });
  EXPECT_EQ(run.exit_code, 0) << run.console;
}

TEST(VoiceStartTest, DriverLargerThanTheBlockGetsABlockItFits) {
  TestDrive drive;
  Bytes image = DriverImage("CT-VOICE", 5000);
  // The filler is 0x90, so a different last byte shows whether the end of the image was really
  // loaded.
  image.back() = 0xA5;  // past the 2512 bytes first taken
  drive.Write("CT-VOICE.DRV", image);
  TestMachine machine(drive.Config());

  const TestRun run = machine.Run([&] {
    InitVoice();
    const std::span<uint8_t> block = DosBlockMemory(DriverBlock.segment);
    ASSERT_GE(block.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), block.begin()));
  });
  EXPECT_EQ(run.exit_code, 0) << run.console;
}

TEST(VoiceStartTest, DosAllocTakesOneParagraphMoreThanSizeDiv16) {
  TestDrive drive;
  MachineConfig config = drive.Config();
  // After the first call takes 3 of the 10 paragraphs, 7 are left. The 200-byte request needs 200
  // / 16 + 1 = 13 and is refused.
  config.dos_free_paragraphs = 10;
  TestMachine machine(config);

  machine.Run([] {
    // Starts from non-zero values, so a zero found later was written by DosAlloc, on failure too.
    FarPointer block{1, 1};
    ASSERT_EQ(DosAlloc(block, 32), 0);  // a multiple of 16 still gets the extra paragraph
    EXPECT_EQ(DosBlockMemory(block.segment).size(), 48u);
    EXPECT_EQ(block.offset, 0);

    FarPointer refused{1, 1};
    EXPECT_EQ(DosAlloc(refused, 200), 8) << "DOS error 8: not enough memory";
    EXPECT_EQ(refused.segment, 0);
    EXPECT_EQ(refused.offset, 0);
  });
}

TEST(VoiceStartTest, FatalReportIsLightGreyOnBlackWhateverColoursWereSet) {
  TestDrive drive;
  TestMachine machine(drive.Config());

  const TestRun run = machine.Run([] {
    // Black on black would make the report invisible if FatalError kept the current colours.
    // ClrScr then puts the cursor at the top left, so the report starts in row 1.
    TextColor(0);
    TextBackground(0);
    ClrScr();
    FatalError("Cannot Open By.Voc!");
  });

  EXPECT_EQ(run.exit_code, 1);
  const std::string first = "The Following Error Has Occurred: Cannot Open By.Voc!";
  const std::string second = "Remedy and try again.  We apologize for any inconvenience.";
  EXPECT_EQ(machine.RowText(1).substr(0, first.size()), first);
  EXPECT_EQ(machine.RowText(2).substr(0, second.size()), second);
  // The first line is 53 characters long, so this checks its start, middle and last character.
  // Attribute 0x07 is light grey on black.
  for (int column : {1, 40, 53}) EXPECT_EQ(machine.AttrAt(column, 1), 0x07) << column;
  EXPECT_EQ(machine.AttrAt(1, 2), 0x07);
}

}  // namespace
