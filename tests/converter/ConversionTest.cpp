// Whole conversions: a sound file in, a voice file out, and the file checked from outside. SoX
// and the voice driver's interpreter decode it to the same samples, its length and rate are the
// input's, its signal-to-noise ratio is what the codec can keep, and quendrel --info lists it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cli/CliRun.h"
#include "converter/AdpcmEncoder.h"
#include "converter/VocConversion.h"
#include "platform/sound/VocPlayer.h"
#include "support/TestDrive.h"
#include "support/VocWriter.h"

namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so it is flushed and closed before the function returns; a reader may
// open the file straight after the call.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A WAV file of 16-bit PCM or (with `as_float`) 32-bit float samples.
void WriteWav(const fs::path& path, const std::vector<float>& samples, int rate_hz, int channels,
              bool as_float = false) {
  const uint16_t bytes_per_sample = as_float ? 4 : 2;
  // `samples` holds the channels interleaved, so its size already counts each channel, and the
  // data size needs no factor for them.
  const auto data_bytes = static_cast<uint32_t>(samples.size() * bytes_per_sample);
  Bytes out;
  // Takes exactly four characters from the literal, which is why the tag "fmt " carries its
  // trailing space.
  const auto text = [&](const char* s) { out.insert(out.end(), s, s + 4); };
  text("RIFF");
  // The RIFF length leaves out its own eight-byte head: 4 bytes of "WAVE", 24 of the format chunk
  // and 8 of the data chunk's head make 36. With 100 mono 16-bit samples the field says 236 and
  // the file has 244 bytes.
  PutLe(out, 36 + data_bytes, 4);
  text("WAVE");
  text("fmt ");
  PutLe(out, 16, 4);
  // The format tag: 3 is IEEE float, 1 is integer PCM.
  PutLe(out, as_float ? 3 : 1, 2);
  PutLe(out, channels, 2);
  PutLe(out, rate_hz, 4);
  PutLe(out, rate_hz * channels * bytes_per_sample, 4);
  PutLe(out, channels * bytes_per_sample, 2);
  PutLe(out, 8 * bytes_per_sample, 2);
  text("data");
  PutLe(out, data_bytes, 4);
  for (const float sample : samples) {
    if (as_float) {
      uint32_t bits;
      std::memcpy(&bits, &sample, 4);
      PutLe(out, bits, 4);
    } else {
      // Full scale 1.0 becomes 32768, one more than 16 bits hold, so it is clamped to 32767, while
      // -1.0 fits as -32768. The cast to unsigned keeps the two's complement bits for PutLe.
      PutLe(out, static_cast<uint16_t>(std::clamp(std::lround(sample * 32768), -32768L, 32767L)),
            2);
    }
  }
  WriteBytes(path, out);
}

// Two loud tones, peaking at 0.9 of full scale; for stereo, a third tone on the right.
std::vector<float> TwoTone(std::size_t frames, double rate_hz, int channels = 1) {
  std::vector<float> out;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = i / rate_hz;
    const double both = 0.45 * std::sin(2 * M_PI * 440 * t) + 0.45 * std::sin(2 * M_PI * 1250 * t);
    out.push_back(static_cast<float>(both));
    // Frames are interleaved, left then right, so stereo gives 2 x `frames` values. A decoder that
    // swapped the channels or mixed them would fail the signal-to-noise check.
    if (channels == 2) out.push_back(static_cast<float>(0.9 * std::sin(2 * M_PI * 700 * t)));
  }
  return out;
}

// The 16-bit samples that the voice driver's interpreter plays, and the rate of their last block.
struct Decoded {
  std::vector<int16_t> samples;
  double rate_hz = 0;
  int channels = 0;
};

// Runs the interpreter to its end in chunks of at most one buffer, and joins them. The interpreter
// is given the blocks alone, without the 26-byte file header.
Decoded DecodeByDriver(const Bytes& file) {
  VocPlayer player;
  StartVocPlayer(player, std::span(file).subspan(26));
  Decoded decoded;
  std::vector<int16_t> buffer(4096);
  for (;;) {
    const VocChunk chunk = DecodeVoc(player, buffer);
    // A chunk counts frames, but the buffer holds interleaved samples: 100 stereo frames are 200
    // values to copy.
    const std::size_t count = chunk.frames * chunk.format.channels;
    decoded.samples.insert(decoded.samples.end(), buffer.begin(), buffer.begin() + count);
    // A chunk without frames must not overwrite the rate and channel count of the sound before it.
    if (chunk.frames > 0) {
      decoded.rate_hz = chunk.format.rate_hz;
      decoded.channels = chunk.format.channels;
    }
    // Tested only after the copy, because the chunk that ends the sound may still bring frames.
    if (chunk.ended) return decoded;
  }
}

// Single quotes keep spaces and shell signs in a path from being read by the shell; the path
// itself must hold no single quote.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// SoX's decoding of `voc`: unsigned 8-bit for the 8-bit codecs, which it decodes to 8 bits,
// else signed 16-bit; as the driver's 16-bit samples.
std::vector<int16_t> DecodeBySox(const fs::path& voc, bool eight_bit) {
  const fs::path raw = voc.string() + ".raw";
  const std::string command =
      "sox " + Quoted(voc) + " -t " + (eight_bit ? "u8 " : "s16 ") + Quoted(raw) + " 2>/dev/null";
  // If SoX is not installed or refuses the file, the result is empty. Callers compare its size
  // with the driver's samples first, so such a failure cannot pass as agreement.
  if (std::system(command.c_str()) != 0) return {};
  const Bytes bytes = ReadHostFile(raw);
  std::vector<int16_t> out;
  if (eight_bit) {
    // Code 128 is silence. 0 becomes -32768 and 255 becomes 32512, so each value is a multiple of
    // 256.
    for (const uint8_t byte : bytes) out.push_back(static_cast<int16_t>((byte - 128) * 256));
  } else {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      // Low byte first; the shift binds tighter than the `|`. Bytes 0x00 and 0x80 give 0x8000,
      // which the cast turns into -32768.
      out.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
    }
  }
  return out;
}

// The shell sends SoX's answer to a file, which is read back. When SoX fails the text is empty and
// atof returns 0, which no expected rate comes near.
double SoxRate(const fs::path& voc) {
  const fs::path out = voc.string() + ".rate";
  std::system(("sox --i -r " + Quoted(voc) + " > " + Quoted(out) + " 2>/dev/null").c_str());
  const Bytes text = ReadHostFile(out);
  return std::atof(std::string(text.begin(), text.end()).c_str());
}

// Ratio of the signal's energy to the error's, in decibels. Without any error the division by zero
// gives infinity, which passes every minimum. `decoded` may be longer than `sound`, as it is when
// ADPCM fills its last byte, but if it is shorter `at` throws.
double SnrDb(const std::vector<float>& sound, const std::vector<int16_t>& decoded) {
  double signal = 0, noise = 0;
  for (std::size_t i = 0; i < sound.size(); ++i) {
    const double heard = decoded.at(i) / 32768.0;
    signal += sound[i] * sound[i];
    noise += (heard - sound[i]) * (heard - sound[i]);
  }
  return 10 * std::log10(signal / noise);
}

struct CodecCase {
  const char* name;
  VocCodec codec;
  int rate_hz;
  int channels;
  // A minimum of 200 dB admits only an exact copy. One sample wrong by one 16-bit step, among the
  // 33,075 of the 44,100 Hz case, already brings the ratio down to about 129 dB.
  double min_snr_db;         // on the two-tone sound, as SoX decodes the file
  bool float_input = false;  // else 16-bit
};

// Pcm8 appears three times because ChooseVocLayout gives each a different block form: 8000 Hz fits
// a time constant, 22050 Hz mono needs the rate in hertz, and 22050 Hz stereo takes the extended
// block.
const CodecCase kCodecs[] = {
    {"U8At8000", VocCodec::Pcm8, 8000, 1, 36},
    {"U8At22050", VocCodec::Pcm8, 22050, 1, 36},
    {"StereoU8", VocCodec::Pcm8, 22050, 2, 36},
    {"Adpcm4", VocCodec::Adpcm4, 8000, 1, 21},
    {"Adpcm3At22050", VocCodec::Adpcm26, 22050, 1, 23},
    {"Adpcm2", VocCodec::Adpcm2, 11111, 1, 14},
    // From float samples, dithered to 16 bits.
    {"S16", VocCodec::Pcm16, 22050, 1, 80, true},
    {"StereoS16", VocCodec::Pcm16, 16000, 2, 80, true},
    // From 16-bit samples: kept exactly.
    {"S16From16Bits", VocCodec::Pcm16, 44100, 1, 200},
    {"ALaw", VocCodec::ALaw, 8000, 1, 36},
    {"MuLaw", VocCodec::MuLaw, 8000, 2, 36},
};

class Conversion : public testing::TestWithParam<CodecCase> {
 protected:
  TestDrive dir{"converter"};
};

TEST_P(Conversion, SoxAndTheDriverHearTheSoundKept) {
  const CodecCase& c = GetParam();
  // Three quarters of a second, multiplied before dividing so that little is cut off: 11,111 Hz
  // gives 8,333 frames, 8,000 Hz gives 6,000.
  const std::size_t frames = static_cast<std::size_t>(c.rate_hz) * 3 / 4;
  // The input's own samples are the sound to keep.
  std::vector<float> sound = TwoTone(frames, c.rate_hz, c.channels);
  if (!c.float_input) {
    // Rounds the reference just as WriteWav will round the file. Otherwise the loss of writing the
    // input as 16 bits would count as noise of the conversion, and the exact case could not reach
    // infinity.
    for (float& sample : sound) sample = std::lround(sample * 32768) / 32768.0f;
  }
  WriteWav(dir.Root() / "in.wav", sound, c.rate_hz, c.channels, c.float_input);

  VocConversionRequest request;
  request.input_path = (dir.Root() / "in.wav").string();
  request.output_path = (dir.Root() / "out.voc").string();
  request.codec = c.codec;
  std::string error;
  const auto report = ConvertToVoc(request, error);
  ASSERT_TRUE(report) << error;

  const Bytes file = ReadHostFile(dir.Root() / "out.voc");
  EXPECT_EQ(file.size(), report->bytes);
  const Decoded ours = DecodeByDriver(file);
  const bool eight_bit = c.codec == VocCodec::Pcm8 || IsAdpcm8(c.codec);
  const std::vector<int16_t> sox = DecodeBySox(dir.Root() / "out.voc", eight_bit);
  // Stops here on different lengths, since SnrDb below reads one decoded sample for each sample of
  // the input.
  ASSERT_EQ(sox.size(), ours.samples.size());
  EXPECT_EQ(sox, ours.samples);

  // The length: every frame, and for ADPCM the rest of the last byte's codes.
  const std::size_t played = ours.samples.size() / c.channels;
  EXPECT_EQ(played, report->decoded_frames);
  if (IsAdpcm8(c.codec)) {
    // ADPCM data ends on a whole byte. For 4-bit codes, 6,000 frames are one sample in the first
    // byte and 5,999 codes in 3,000 bytes, two to a byte, so 6,001 frames play.
    EXPECT_GE(played, frames);
    EXPECT_LT(played, frames + AdpcmCodesPerByte(c.codec));
  } else {
    EXPECT_EQ(played, frames);
  }
  // The rate: as asked, or within 0.3% where a time constant says it.
  EXPECT_EQ(ours.channels, c.channels);
  EXPECT_NEAR(ours.rate_hz, c.rate_hz, 0.003 * c.rate_hz);
  EXPECT_NEAR(SoxRate(dir.Root() / "out.voc"), ours.rate_hz, 0.5);

  const double snr = SnrDb(sound, sox);
  EXPECT_GE(snr, c.min_snr_db);
  // The report's own figure must agree with the one measured through SoX. An empty snr_db claims
  // that nothing was lost, so the measured ratio must then be infinite.
  if (report->snr_db) {
    EXPECT_NEAR(*report->snr_db, snr, 0.05);
  } else {
    EXPECT_TRUE(std::isinf(snr)) << "reported exact, but " << snr << " dB";
  }
  // Dither is expected where samples are rounded to a coarser step: to 8-bit PCM, or from float to
  // 16 bits. ADPCM, A-law and mu-law from 16-bit input go without.
  EXPECT_EQ(report->dithered, (c.codec == VocCodec::Pcm8) || c.float_input);
  EXPECT_EQ(report->clipped, 0u);
}

// The case's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Codecs, Conversion, testing::ValuesIn(kCodecs),
                         [](const auto& info) { return std::string(info.param.name); });

class ConversionOf : public testing::Test {
 protected:
  // Fills in the paths and the codec; a test sets other options on the returned request. The
  // output name is the one that Output reads back, so the two must change together.
  VocConversionRequest Request(const std::string& input, VocCodec codec = VocCodec::Pcm8) {
    VocConversionRequest request;
    request.input_path = (dir.Root() / input).string();
    request.output_path = (dir.Root() / "out.voc").string();
    request.codec = codec;
    return request;
  }
  Bytes Output() const { return ReadHostFile(dir.Root() / "out.voc"); }

  TestDrive dir{"converter"};
};

// A sound longer than a block holds goes on in type 2 blocks, which carry the ADPCM decoder's
// state on; both decoders play them as one sound.
TEST_F(ConversionOf, ALongSoundInSeveralBlocks) {
  WriteWav(dir.Root() / "in.wav", TwoTone(9000, 8000), 8000, 1);
  for (const VocCodec codec : {VocCodec::Pcm8, VocCodec::Adpcm4, VocCodec::Pcm16}) {
    SCOPED_TRACE(static_cast<int>(codec));
    VocConversionRequest request = Request("in.wav", codec);
    request.max_block_body = 1000;
    std::string error;
    const auto report = ConvertToVoc(request, error);
    ASSERT_TRUE(report) << error;
    // The 4-bit case is the tightest: 9,000 samples take 1 + 4,500 bytes. The first block holds
    // 998 of them beside its two field bytes, and the other 3,503 need four more blocks, five in
    // all.
    EXPECT_GT(report->blocks, 4u);
    const Decoded ours = DecodeByDriver(Output());
    EXPECT_EQ(ours.samples.size(), report->decoded_frames);
    EXPECT_GE(ours.samples.size(), 9000u);
    const std::vector<int16_t> sox = DecodeBySox(dir.Root() / "out.voc", codec != VocCodec::Pcm16);
    ASSERT_EQ(sox.size(), ours.samples.size());
    EXPECT_EQ(sox, ours.samples);
  }
}

// 44.1 kHz made 8 kHz: the frames the same time takes, the tone at its pitch and in its place.
TEST_F(ConversionOf, ASoundAtAnotherRate) {
  std::vector<float> tone;
  // The input and the expected sound come from the same function of time, so a shift counts as
  // noise. One frame late at 8,000 Hz is an eighth of the tone's period and would leave only about
  // 2 dB.
  const auto sine = [](double t) {
    return static_cast<float>(0.8 * std::sin(2 * M_PI * 1000 * t));
  };
  for (int i = 0; i < 44100; ++i) tone.push_back(sine(i / 44100.0));
  WriteWav(dir.Root() / "in.wav", tone, 44100, 1);
  VocConversionRequest request = Request("in.wav");
  request.rate_hz = 8000;
  std::string error;
  const auto report = ConvertToVoc(request, error);
  ASSERT_TRUE(report) << error;
  EXPECT_TRUE(report->resampled);
  const Decoded ours = DecodeByDriver(Output());
  EXPECT_EQ(ours.rate_hz, 8000);
  // The size must be right before the ranges below are cut 100 samples in from each end.
  ASSERT_EQ(ours.samples.size(), 8000u);
  std::vector<float> wanted;
  for (int i = 0; i < 8000; ++i) wanted.push_back(sine(i / 8000.0));
  // The filter's start and end ramps aside.
  const std::vector<float> middle(wanted.begin() + 100, wanted.end() - 100);
  const std::vector<int16_t> heard(ours.samples.begin() + 100, ours.samples.end() - 100);
  EXPECT_GE(SnrDb(middle, heard), 36);
}

TEST_F(ConversionOf, StereoMixedToMono) {
  std::vector<float> frames;
  // Constant channels make the mix easy to tell: the mean of 0.5 and -0.25 is 0.125, or 4096. A
  // plain sum would give 8192 and the left channel alone 16384; the tolerance of 1.5 covers
  // rounding and dither.
  for (int i = 0; i < 1000; ++i) {
    frames.push_back(0.5f);
    frames.push_back(-0.25f);
  }
  WriteWav(dir.Root() / "in.wav", frames, 8000, 2);
  VocConversionRequest request = Request("in.wav", VocCodec::Pcm16);
  request.mono = true;
  std::string error;
  const auto report = ConvertToVoc(request, error);
  ASSERT_TRUE(report) << error;
  EXPECT_TRUE(report->mixed);
  const Decoded ours = DecodeByDriver(Output());
  EXPECT_EQ(ours.channels, 1);
  ASSERT_EQ(ours.samples.size(), 1000u);
  for (const int16_t sample : ours.samples) ASSERT_NEAR(sample, 0.125 * 32768, 1.5);
}

TEST_F(ConversionOf, ASoundThatClipsSaysSo) {
  std::vector<float> loud = TwoTone(4000, 8000);
  for (float& sample : loud) sample *= 1.5f;
  // Written as float, because 16-bit samples would already be clamped in the input and nothing
  // beyond full scale would reach the converter.
  WriteWav(dir.Root() / "in.wav", loud, 8000, 1, true);
  std::string error;
  const auto report = ConvertToVoc(Request("in.wav"), error);
  ASSERT_TRUE(report) << error;
  std::size_t beyond = 0;
  float peak = 0;
  for (const float sample : loud) {
    // Adds one for each sample strictly beyond full scale; a sample of exactly 1.0 does not count
    // as clipped.
    beyond += std::abs(sample) > 1.0f;
    peak = std::max(peak, std::abs(sample));
  }
  EXPECT_EQ(report->clipped, beyond);
  EXPECT_GT(beyond, 100u);
  char expected[100];
  // The peak is given relative to full scale, with its sign: 1.35, the most that 0.9 x 1.5 can
  // reach, would print as +2.61 dBFS.
  std::snprintf(expected, sizeof expected,
                "%zu samples beyond full scale clipped (peak %+.2f dBFS)", beyond,
                20 * std::log10(peak));
  EXPECT_EQ(VocClipWarning(*report), expected);
  EXPECT_EQ(DescribeVocConversion(*report).back(), "  " + VocClipWarning(*report));
}

// A voice file is read by the driver's own interpreter: its blocks at two rates come out as
// one sound at the first block's rate.
TEST_F(ConversionOf, AVoiceFileRecoded) {
  const Bytes first = SineU8(800, 0.05), second = SineU8(1111, 0.05);
  WriteBytes(
      dir.Root() / "in.voc",
      VocFile({SoundBlock(131, 0, first), SoundBlock(166, 1, EncodeAdpcm(1, second)), EndBlock()}));
  std::string error;
  const auto report = ConvertToVoc(Request("in.voc", VocCodec::Pcm8), error);
  ASSERT_TRUE(report) << error;
  EXPECT_EQ(report->input_format, "Creative Voice File");
  EXPECT_TRUE(report->resampled);
  EXPECT_FALSE(report->dithered && !report->resampled);
  const Decoded ours = DecodeByDriver(Output());
  EXPECT_EQ(ours.rate_hz, 8000);
  // 800 frames, then the 1,111 decoded ADPCM samples (1 + 2 x 555) at 11,111 Hz made 8,000 Hz.
  EXPECT_NEAR(static_cast<double>(ours.samples.size()), 800 + 1111 * 8000.0 / 11111.1, 1.0);
  // Only the first block is compared sample by sample. It is at the output's rate already, so it
  // must come through within one 8-bit step.
  for (std::size_t i = 0; i < first.size(); ++i) {
    ASSERT_NEAR(ours.samples[i] / 256 + 128, first[i], 1) << i;
  }
}

TEST_F(ConversionOf, EightBitsKeptWithoutDither) {
  const Bytes samples = SineU8(2000, 0.03);
  WriteBytes(dir.Root() / "in.voc", VocFile({SoundBlock(131, 0, samples), EndBlock()}));
  std::string error;
  const auto report = ConvertToVoc(Request("in.voc"), error);
  ASSERT_TRUE(report) << error;
  EXPECT_FALSE(report->dithered);
  EXPECT_FALSE(report->snr_db);
  const Bytes out = Output();
  // Cuts the file down to its sound: 26 bytes of header, then 6 for the type 1 block's head, rate
  // and pack, and at the end the single byte of the end block.
  EXPECT_EQ(Bytes(out.begin() + 26 + 6, out.end() - 1), samples);
}

TEST_F(ConversionOf, TheSourceNameAsText) {
  // The hex escape ends at the dot only because a dot is no hex digit; a letter from a to f there
  // would become part of the character.
  WriteWav(dir.Root() / "tone\x01.wav", TwoTone(100, 8000), 8000, 1);
  VocConversionRequest request = Request("tone\x01.wav");
  request.name_text = true;
  std::string error;
  ASSERT_TRUE(ConvertToVoc(request, error)) << error;
  const Bytes out = Output();
  // Type 5, a three-byte length of 10, then nine characters and their closing zero. The control
  // character is written as a question mark.
  EXPECT_EQ(Bytes(out.begin() + 26, out.begin() + 26 + 4 + 10),
            (Bytes{5, 10, 0, 0, 't', 'o', 'n', 'e', '?', '.', 'w', 'a', 'v', 0}));
}

TEST_F(ConversionOf, WhatCannotBeConvertedLeavesTheOutputAsItWas) {
  WriteWav(dir.Root() / "stereo.wav", TwoTone(100, 8000, 2), 8000, 2);
  WriteBytes(dir.Root() / "noise.wav", Bytes(100, 'x'));
  WriteWav(dir.Root() / "empty.wav", {}, 8000, 1);
  WriteBytes(dir.Root() / "silent.voc", VocFile({MarkerBlock(1), EndBlock()}));
  // An earlier output with known content, so that a refused conversion which truncates or replaces
  // it is noticed.
  WriteBytes(dir.Root() / "out.voc", Bytes{'o', 'l', 'd'});
  struct Refusal {
    const char* input;
    VocCodec codec;
    const char* reason;
  };
  // stereo.wav is a good file, refused for its codec alone. The empty name makes the input path
  // the test directory itself.
  const Refusal kRefusals[] = {
      {"stereo.wav", VocCodec::Adpcm26,
       "ADPCM holds one channel only: add --mono, or choose another codec"},
      {"missing.wav", VocCodec::Pcm8, "no such file"},
      {"noise.wav", VocCodec::Pcm8, "Format not recognised."},
      {"empty.wav", VocCodec::Pcm8, "it holds no sound"},
      {"silent.voc", VocCodec::Pcm8, "it holds no sound"},
      {"", VocCodec::Pcm8, "it is a directory"},
  };
  for (const Refusal& refusal : kRefusals) {
    std::string error;
    EXPECT_FALSE(ConvertToVoc(Request(refusal.input, refusal.codec), error));
    EXPECT_EQ(error, (dir.Root() / refusal.input).string() + ": " + refusal.reason);
    EXPECT_EQ(Output(), (Bytes{'o', 'l', 'd'}));
  }
}

TEST_F(ConversionOf, AFailedWriteLeavesNothingBehind) {
  WriteWav(dir.Root() / "in.wav", TwoTone(100, 8000), 8000, 1);
  // A directory in the output's place makes the write fail after the sound has been converted. A
  // temporary file left beside it would show as a third name.
  fs::create_directory(dir.Root() / "out.voc");
  std::string error;
  EXPECT_FALSE(ConvertToVoc(Request("in.wav"), error));
  EXPECT_EQ(error, "cannot write " + (dir.Root() / "out.voc").string() + ": Is a directory");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.wav", "out.voc"}));
}

// What was written, as quendrel --info lists it.
TEST_F(ConversionOf, InfoListsWhatWasWritten) {
  WriteWav(dir.Root() / "in.wav", TwoTone(8000, 8000), 8000, 1);
  VocConversionRequest request = Request("in.wav", VocCodec::Adpcm4);
  request.max_block_body = 3000;
  request.name_text = true;
  std::string error;
  ASSERT_TRUE(ConvertToVoc(request, error)) << error;
  // Runs inside the test directory, so the listing can name the file without a path that differs
  // from run to run.
  const CliResult run = RunCli({"--info", "out.voc"}, dir.Root());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // 8,000 samples make 1 + 4,000 bytes of ADPCM. The first sound block's 3000 counts two field
  // bytes and 2,998 of sound, leaving 1,003 for the next. Each block starts 4 + length bytes after
  // the one before: 37 + 3,004 = 3,041, and 3,041 + 1,007 = 4,048.
  EXPECT_EQ(
      run.out,
      "out.voc: Creative Voice File version 1.10, 4049 bytes\n"
      "      byte  block              length  content\n"
      "        26  5 text                  7  \"in.wav\"\n"
      "        37  1 sound              3000  8000 Hz (time constant 131), 4-bit ADPCM, mono\n"
      "      3041  2 more sound         1003  continues 8000 Hz (time constant 131), 4-bit "
      "ADPCM\n"
      "      4048  0 end\n"
      "  playing time: 1.000 s\n");
}

}  // namespace
