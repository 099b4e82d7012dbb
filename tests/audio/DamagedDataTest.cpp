// Damaged and odd data: each file plays as far as its blocks allow, then output ends cleanly.
// The data ends right before a page the process may not read, so a read past it faults.
#include <gtest/gtest.h>

#include "AudioTestSupport.h"

namespace {

constexpr uint8_t k10kHz = 156;

std::vector<int16_t> Heard(const Bytes& samples) {
  std::vector<int16_t> out;
  for (uint8_t s : samples) out.push_back(static_cast<int16_t>((s - 128) * 256));
  return out;
}

const Bytes kA = SineU8(120, 0.05);

Bytes Truncated(Bytes file, std::size_t drop) {
  file.resize(file.size() - drop);
  return file;
}

// A sound block whose length field says more than there is.
Bytes Overlong() {
  Bytes file = VocFile({SoundBlock(k10kHz, 0, kA)});
  file[27] = 0x88;  // length 0x001388 + ...
  file[28] = 0x13;
  return file;
}

// A repeat end whose length says more follows it than the data holds.
Bytes CutRepeatEnd() {
  Bytes file = VocFile({RepeatBlock(2), SoundBlock(k10kHz, 0, kA)});
  const Bytes cut_end{7, 5, 0, 0};
  file.insert(file.end(), cut_end.begin(), cut_end.end());
  return file;
}

Bytes LargerHeader() {
  Bytes file = VocHeader(0x010A, 32);
  file.insert(file.end(), 6, 0);
  const Bytes blocks = Concat({SoundBlock(k10kHz, 0, kA), EndBlock()});
  file.insert(file.end(), blocks.begin(), blocks.end());
  return file;
}

struct DamagedCase {
  const char* name;
  Bytes file;
  std::vector<int16_t> heard;
};

void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

const DamagedCase kCases[] = {
    {"CutInsideASoundBlock", Truncated(VocFile({SoundBlock(k10kHz, 0, kA)}), 50),
     Heard(Bytes(kA.begin(), kA.end() - 50))},
    {"LengthPastTheEnd", Overlong(), Heard(kA)},
    {"CutInsideABlockHead", Truncated(VocFile({SoundBlock(k10kHz, 0, kA), SilenceBlock(9, 0)}), 5),
     Heard(kA)},
    {"NoEndBlock", VocFile({SoundBlock(k10kHz, 0, kA)}), Heard(kA)},
    {"ZeroLengthBlocks",
     VocFile({Block(1, {}), Block(2, {}), Block(3, {}), Block(4, {}), Block(6, {}), Block(8, {}),
              Block(9, {}), SoundBlock(k10kHz, 0, kA), EndBlock()}),
     Heard(kA)},
    {"UnknownTypes",
     VocFile({Block(0x0A, {1, 2, 3}), Block(0xFF, {9, 9}), SoundBlock(k10kHz, 0, kA), EndBlock()}),
     Heard(kA)},
    {"ContinuationWithNothingToContinue",
     VocFile({MoreSoundBlock(SineU8(30, 0.1)), SoundBlock(k10kHz, 0, kA), EndBlock()}), Heard(kA)},
    {"RateZeroInANewSoundBlock",
     VocFile({SoundBlock(k10kHz, 0, kA), NewSoundBlock(0, 8, 1, 0, kA), SoundBlock(k10kHz, 0, kA),
              EndBlock()}),
     Heard(kA)},
    {"FormatTheDriverCannotDecode",
     VocFile({SoundBlock(k10kHz, 0, kA), NewSoundBlock(10000, 8, 1, 0x0005, kA), EndBlock()}),
     Heard(kA)},
    {"StereoAdpcm",
     VocFile({SoundBlock(k10kHz, 0, kA), ExtendedBlock(40000, 1, 1), SoundBlock(k10kHz, 0, kA),
              EndBlock()}),
     Heard(kA)},
    {"PackTheDriverCannotDecode",
     VocFile({SoundBlock(k10kHz, 0, kA), SoundBlock(k10kHz, 7, kA), EndBlock()}), Heard(kA)},
    {"NestedEndlessRepeatsOfNothing",
     VocFile({RepeatBlock(0xFFFF), RepeatBlock(0xFFFF), RepeatEndBlock(), RepeatEndBlock(),
              SoundBlock(k10kHz, 0, kA), EndBlock()}),
     Heard(kA)},
    {"RepeatEndPastTheEnd", CutRepeatEnd(), Heard(kA)},
    // The driver is handed byte 26 on, as ever: here the header's own padding, a type 0 block.
    {"HeaderLargerThan26Bytes", LargerHeader(), {}},
};

class Damaged : public testing::TestWithParam<DamagedCase> {};

TEST_P(Damaged, PlaysWhatItCanAndEnds) {
  const DamagedCase& c = GetParam();
  TestDrive dir{"audio"};
  DriverSession session("wav:" + (dir.Root() / "heard.wav").string());
  const GuardedBytes data(Bytes(c.file.begin() + 26, c.file.end()));
  session.Start(data.span());
  ASSERT_TRUE(session.WaitUntilSilent(10'000)) << "the play did not end";
  session.machine.reset();
  EXPECT_EQ(ReadWav(dir.Root() / "heard.wav").samples, c.heard);
}

INSTANTIATE_TEST_SUITE_P(Files, Damaged, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
