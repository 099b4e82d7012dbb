// Writing voice files: the look-ahead ADPCM encoder of the real binary (quendrel --to-voc)
// against the greedy encoder (each code the closest on its own, the same conversion otherwise),
// on speech (espeak-ng) and music-like sound (plucked strings, SoX), each file decoded by SoX
// against the input at the file's rate. Then one sound in every codec, with its size, SNR and
// the binary's time beside SoX writing the same 8-bit file.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "converter/Resample.h"
#include "converter/SoundInput.h"
#include "converter/VocConversion.h"
#include "support/TestDrive.h"

namespace {

namespace fs = std::filesystem;
constexpr uint32_t kRate = 11025;

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The input mixed to mono and brought to the files' rate: what every encoder is given.
std::optional<std::vector<float>> Reference(const fs::path& input) {
  std::string error;
  const auto sound = ReadSoundInput(input.string(), error);
  if (!sound) return std::nullopt;
  const SoundPiece& piece = sound->pieces.front();
  const std::vector<float> mono = MixChannels(piece.samples, piece.channels, 1);
  if (piece.rate_hz == kRate) return mono;
  return ResampleSound(mono, 1, piece.rate_hz, kRate, error);
}

// SoX's decoding of a voice file, as full-scale floats; none when SoX fails.
std::optional<std::vector<float>> DecodedBySox(const fs::path& voc) {
  const fs::path raw = voc.string() + ".raw";
  if (!Run("sox " + Quoted(voc) + " -t s16 " + Quoted(raw) + " 2>/dev/null")) return std::nullopt;
  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<float> out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | bytes[i + 1] << 8) /
                  32768.0f);
  }
  return out;
}

// NaN stands for a figure that could not be measured.
constexpr double kFailed = NAN;

double SnrDb(const std::vector<float>& reference, const fs::path& voc) {
  const auto decoded = DecodedBySox(voc);
  if (!decoded || decoded->size() < reference.size()) return kFailed;
  double signal = 0, noise = 0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    signal += double{reference[i]} * reference[i];
    noise += (double{(*decoded)[i]} - reference[i]) * (double{(*decoded)[i]} - reference[i]);
  }
  return noise == 0 ? 999.0 : 10 * std::log10(signal / noise);
}

double SecondsOf(const std::string& command, bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  ok = Run(command);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Print(const std::string& name, double value, const char* unit = "") {
  if (std::isnan(value)) {
    std::printf("%s: failed\n", name.c_str());
  } else {
    std::printf("%s: %.*f%s\n", name.c_str(), value >= 1000 ? 0 : 3, value, unit);
  }
}

// The size of the real binary's file.
double QuendrelWrites(const fs::path& input, const fs::path& voc, const std::string& codec,
                      double& seconds) {
  bool ok = false;
  seconds = SecondsOf(std::string(QUENDREL_BINARY) + " --to-voc " + Quoted(voc) + " --codec " +
                          codec + " --rate " + std::to_string(kRate) + " --mono " + Quoted(input) +
                          " 2>/dev/null",
                      ok);
  return ok ? static_cast<double>(fs::file_size(voc)) : kFailed;
}

bool GreedyWrites(const fs::path& input, const fs::path& voc, VocCodec codec) {
  VocConversionRequest request;
  request.input_path = input.string();
  request.output_path = voc.string();
  request.codec = codec;
  request.rate_hz = kRate;
  request.mono = true;
  request.search = kGreedyAdpcm;
  std::string error;
  return ConvertToVoc(request, error).has_value();
}

void CompareAdpcm(const std::string& sound, const fs::path& input, const fs::path& dir) {
  const auto reference = Reference(input);
  if (!reference) {
    std::printf("%s: failed (cannot read the input)\n", sound.c_str());
    return;
  }
  struct Codec {
    const char* name;
    VocCodec codec;
  };
  for (const Codec& c : {Codec{"adpcm4", VocCodec::Adpcm4}, Codec{"adpcm3", VocCodec::Adpcm26},
                         Codec{"adpcm2", VocCodec::Adpcm2}}) {
    const std::string prefix = sound + "_" + c.name;
    const fs::path greedy = dir / (prefix + "_greedy.voc"), ahead = dir / (prefix + ".voc");
    const double greedy_snr =
        GreedyWrites(input, greedy, c.codec) ? SnrDb(*reference, greedy) : kFailed;
    double seconds = 0;
    const double bytes = QuendrelWrites(input, ahead, c.name, seconds);
    const double ahead_snr = std::isnan(bytes) ? kFailed : SnrDb(*reference, ahead);
    Print(prefix + "_greedy_snr", greedy_snr, " dB");
    Print(prefix + "_lookahead_snr", ahead_snr, " dB");
    Print(prefix + "_gain", ahead_snr - greedy_snr, " dB");
    Print(prefix + "_quendrel_wall", std::isnan(bytes) ? kFailed : seconds, " s");
  }
}

// One sound in every codec: the figures of the README's and the man page's table.
void EveryCodec(const fs::path& input, const fs::path& dir) {
  const auto reference = Reference(input);
  for (const char* codec : {"u8", "adpcm4", "adpcm3", "adpcm2", "s16", "alaw", "mulaw"}) {
    const fs::path voc = dir / (std::string("every_") + codec + ".voc");
    double seconds = 0;
    const double bytes = QuendrelWrites(input, voc, codec, seconds);
    Print(std::string("speech_") + codec + "_bytes", bytes);
    Print(std::string("speech_") + codec + "_snr",
          !std::isnan(bytes) && reference ? SnrDb(*reference, voc) : kFailed, " dB");
    if (std::string(codec) == "u8") {
      Print("speech_u8_quendrel_wall", std::isnan(bytes) ? kFailed : seconds, " s");
      bool ok = false;
      const double sox_seconds =
          SecondsOf("sox " + Quoted(input) + " -r " + std::to_string(kRate) +
                        " -c 1 -e unsigned -b 8 " + Quoted(dir / "sox_u8.voc") + " 2>/dev/null",
                    ok);
      Print("speech_u8_sox_wall", ok ? sox_seconds : kFailed, " s");
    }
  }
}

}  // namespace

int main() {
  TestDrive dir{"bench-voc"};
  const fs::path speech = dir.Root() / "speech.wav", music = dir.Root() / "music.wav";
  const bool have_speech =
      Run("espeak-ng -w " + Quoted(speech) +
          " 'Welcome to the voice file writer. It packs speech into four, three or two bits a "
          "sample, and looks ahead before it chooses each code.' 2>/dev/null");
  const fs::path strings = dir.Root() / "strings.wav";
  const bool have_music =
      Run("sox -n -r 22050 -c 4 -b 16 " + Quoted(strings) +
          " synth 5 pluck A2 pluck E3 pluck A3 pluck C#4 tremolo 3 40 2>/dev/null") &&
      Run("sox " + Quoted(strings) + " -c 1 " + Quoted(music) + " norm -1 2>/dev/null");
  if (have_speech) {
    CompareAdpcm("speech", speech, dir.Root());
  } else {
    std::printf("speech: failed (espeak-ng did not run)\n");
  }
  if (have_music) {
    CompareAdpcm("music", music, dir.Root());
  } else {
    std::printf("music: failed (sox did not run)\n");
  }
  if (have_speech) EveryCodec(speech, dir.Root());
  return have_speech && have_music ? 0 : 1;
}
