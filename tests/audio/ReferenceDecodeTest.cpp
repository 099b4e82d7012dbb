// The driver's samples, as its WAV output hears them at the file's own rate, against SoX's and
// FFmpeg's decoding of the same files, sample for sample.
#include <gtest/gtest.h>

#include <functional>

#include "AudioTestSupport.h"

namespace {

// Names the sample format of ref.raw, which decides both the type asked of SoX and how the test
// reads the file back. FFmpeg is asked for 16 bits whatever this says, so a case with "ffmpeg"
// must carry S16.
enum class RawKind { U8, S16 };

// One input and the decoder to hold it against. A case sets either make_command or make_file and
// leaves the other null; the test looks at make_file first. The plain pointers own nothing, so the
// strings behind them must live as long as the table.
struct ReferenceCase {
  const char* name;
  // Makes `in.voc` in the directory: a shell command (run there) or a file of our own.
  const char* make_command;
  std::function<Bytes()> make_file;
  const char* reference;  // "sox" or "ffmpeg"
  RawKind raw;
};

// The options stand just before in.voc, so SoX applies them to the file it writes. Stereo puts 440
// Hz in one channel and 660 Hz in the other, so swapped channels cannot pass as equal.
std::string Sine(const char* codec_options, int rate, int channels = 1) {
  return "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " " +
         codec_options + " in.voc synth 0.3 sine 440" + (channels == 2 ? " sine 660" : "");
}

std::string FfmpegSine(const char* codec, int rate) {
  return "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=" +
         std::to_string(rate) + ":duration=0.3 -c:a " + codec + " in.voc";
}

std::string ReferenceCommand(const ReferenceCase& c) {
  if (std::string(c.reference) == "sox") {
    return std::string("sox in.voc -t ") + (c.raw == RawKind::U8 ? "u8" : "s16") + " ref.raw";
  }
  return "ffmpeg -loglevel error -y -i in.voc -f s16le -acodec pcm_s16le ref.raw";
}

// A signal the codecs follow without reaching the top of their range: there SoX lets its
// state run one step past 255, which the card's decoder does not (see the codec tests).
Bytes AdpcmFile(uint8_t pack) {
  Bytes signal = SineU8(2400, 0.013, 90);
  const Bytes noise = RandomBytes(signal.size(), pack);
  // Adds noise of -8 to +7: a noise byte of 0 gives 0 - 8 = -8, and 255 gives 15 - 8 = 7.
  for (std::size_t i = 0; i < signal.size(); ++i)
    signal[i] = static_cast<uint8_t>(signal[i] + noise[i] % 16 - 8);
  return VocFile({SoundBlock(166, pack, EncodeAdpcm(pack, signal)), EndBlock()});
}

// A type 2 block carries the decoder's state on from the block before it.
Bytes AdpcmContinuedFile() {
  const Bytes codes = EncodeAdpcm(1, SineU8(2001, 0.007, 80));
  // Cuts the code stream after 301 bytes. The first byte is a plain sample and each later one
  // holds two, so the first block gives 1 + 300 x 2 = 601 samples. The second block begins in
  // mid-stream with no starting sample of its own, so a decoder that reset its state there would
  // go wrong from that point.
  const Bytes first(codes.begin(), codes.begin() + 301), rest(codes.begin() + 301, codes.end());
  return VocFile({SoundBlock(166, 1, first), MoreSoundBlock(rest), EndBlock()});
}

Bytes CtAdpcmFile(uint32_t seed) {
  // Random bytes serve as the codes, so no encoder is needed; at two samples a byte, 3000 bytes
  // give 6000 samples.
  return VocFile({NewSoundBlock(22050, 4, 1, 0x0200, RandomBytes(3000, seed)), EndBlock()});
}

// Codes of magnitude 0 to 3 only shrink the step: it sits on its floor from the first code on.
Bytes CtAdpcmQuietFile(uint32_t seed) {
  Bytes codes = RandomBytes(3000, seed);
  for (uint8_t& code : codes) code &= 0xBB;
  return VocFile({NewSoundBlock(22050, 4, 1, 0x0200, codes), EndBlock()});
}

// The table below keeps pointers into these strings, so they must have static lifetime and stand
// above it: such objects in one source file are initialised in the order of their definition.
const std::string kSoxU8 = Sine("-e unsigned -b 8", 11111);
const std::string kSoxS16 = Sine("-e signed -b 16", 8000);
const std::string kSoxS16Stereo = Sine("-e signed -b 16", 11025, 2);
const std::string kFfU8 = FfmpegSine("pcm_u8", 8000);
const std::string kFfS16 = FfmpegSine("pcm_s16le", 16000);
const std::string kFfALaw = FfmpegSine("pcm_alaw", 8000);
const std::string kFfMuLaw = FfmpegSine("pcm_mulaw", 8000);

const ReferenceCase kCases[] = {
    {"SoxU8BySox", kSoxU8.c_str(), nullptr, "sox", RawKind::U8},
    {"SoxU8ByFfmpeg", kSoxU8.c_str(), nullptr, "ffmpeg", RawKind::S16},
    {"SoxS16BySox", kSoxS16.c_str(), nullptr, "sox", RawKind::S16},
    {"SoxS16ByFfmpeg", kSoxS16.c_str(), nullptr, "ffmpeg", RawKind::S16},
    {"SoxS16StereoBySox", kSoxS16Stereo.c_str(), nullptr, "sox", RawKind::S16},
    {"FfmpegU8BySox", kFfU8.c_str(), nullptr, "sox", RawKind::U8},
    {"FfmpegS16ByFfmpeg", kFfS16.c_str(), nullptr, "ffmpeg", RawKind::S16},
    {"FfmpegALawBySox", kFfALaw.c_str(), nullptr, "sox", RawKind::S16},
    {"FfmpegALawByFfmpeg", kFfALaw.c_str(), nullptr, "ffmpeg", RawKind::S16},
    {"FfmpegMuLawBySox", kFfMuLaw.c_str(), nullptr, "sox", RawKind::S16},
    {"FfmpegMuLawByFfmpeg", kFfMuLaw.c_str(), nullptr, "ffmpeg", RawKind::S16},
    {"Adpcm4BySox", nullptr, [] { return AdpcmFile(1); }, "sox", RawKind::U8},
    {"Adpcm26BySox", nullptr, [] { return AdpcmFile(2); }, "sox", RawKind::U8},
    {"Adpcm2BySox", nullptr, [] { return AdpcmFile(3); }, "sox", RawKind::U8},
    {"Adpcm4ContinuedBySox", nullptr, [] { return AdpcmContinuedFile(); }, "sox", RawKind::U8},
    {"CtAdpcm16ByFfmpeg", nullptr, [] { return CtAdpcmFile(4); }, "ffmpeg", RawKind::S16},
    {"CtAdpcm16AtTheStepFloorByFfmpeg", nullptr, [] { return CtAdpcmQuietFile(5); }, "ffmpeg",
     RawKind::S16},
};

void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.name; }

class ReferenceDecode : public testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceDecode, DriverHearsWhatTheReferenceDecodes) {
  const ReferenceCase& c = GetParam();
  if (!HaveTool("sox") || !HaveTool("ffmpeg")) GTEST_SKIP() << "sox and ffmpeg are needed";
  TestDrive dir{"audio"};
  const fs::path voc = dir.Root() / "in.voc";
  if (c.make_file) {
    WriteFile(voc, c.make_file());
  } else {
    ASSERT_TRUE(RunCommand("cd " + dir.Root().string() + " && " + c.make_command))
        << c.make_command;
  }
  ASSERT_TRUE(RunCommand("cd " + dir.Root().string() + " && " + ReferenceCommand(c)));
  const fs::path raw = dir.Root() / "ref.raw";
  const std::vector<int16_t> expected = c.raw == RawKind::U8 ? ReadU8AsS16(raw) : ReadS16(raw);
  // Without this, an empty reference and an empty play would match, and the test would pass having
  // compared nothing.
  ASSERT_FALSE(expected.empty());

  const Wav heard = PlayToWav(ReadFile(voc), dir.Root() / "heard.wav");
  ASSERT_EQ(heard.samples.size(), expected.size()) << "a different number of samples";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(heard.samples[i], expected[i]) << "first difference at sample " << i;
  }
}

// The case's name becomes the end of the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, ReferenceDecode, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
