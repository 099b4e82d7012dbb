/*
 * Reads a sound file into float pieces, choosing the reader by the file's first bytes and not by
 * its name. Voice files are decoded chunk by chunk, and a chunk extends the last piece as long as
 * rate and channels stay the same; other files become a single piece through libsndfile. Both
 * readers stop at the same sample limit. A result holds at least one piece, so callers may take
 * the first without a test.
 */
#include "converter/SoundInput.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string_view>

#include "platform/sound/VocPlayer.h"

namespace {

constexpr std::string_view kVocMagic = "Creative Voice File\x1A";
constexpr std::size_t kVocHeaderBytes = 26;
// The most samples a sound may hold (25 minutes of 44.1 kHz stereo, 256 MB of floats): a longer
// input, or voice data whose repeats would make more, is refused instead of filling the memory
// with the copies a conversion makes.
constexpr std::size_t kMaxSamples = std::size_t{1} << 26;

bool StartsWithVocMagic(const std::string& path) {
  // A file shorter than the magic makes the read fail, which counts as no match and leaves the
  // file to libsndfile.
  std::ifstream file(path, std::ios::binary);
  std::string start(kVocMagic.size(), '\0');
  return file.read(start.data(), static_cast<std::streamsize>(start.size())) && start == kVocMagic;
}

// The 16-bit group takes in A-law and mu-law: their codes are 8 bits wide, but they decode to
// values on a 16-bit scale.
int PrecisionOf(VocCodec codec) { return codec == VocCodec::Pcm8 || IsAdpcm8(codec) ? 8 : 16; }

// Adds a decoded chunk to the last piece, or starts a new one where the format changes.
void AddChunk(std::vector<SoundPiece>& pieces, const VocChunk& chunk,
              std::span<const int16_t> samples, int precision) {
  // A change of codec alone does not start a new piece, since the decoded samples still fit
  // together in one stream.
  if (pieces.empty() || pieces.back().rate_hz != chunk.format.rate_hz ||
      pieces.back().channels != chunk.format.channels) {
    pieces.push_back({chunk.format.rate_hz, chunk.format.channels, {}, precision});
  }
  SoundPiece& piece = pieces.back();
  // The finest chunk decides for the whole piece: 8-bit data followed by 16-bit data at the same
  // rate gives 16.
  piece.precision_bits = std::max(piece.precision_bits, precision);
  for (const int16_t sample : samples) piece.samples.push_back(sample / 32768.0f);
}

std::optional<SoundInput> ReadVoiceFile(const std::string& path, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  if (bytes.size() < kVocHeaderBytes) {
    error = "a voice file's header takes 26 bytes, and it has " + std::to_string(bytes.size());
    return std::nullopt;
  }
  // Little-endian, right behind the 20 characters of the magic: bytes 1A 00 give 26, the smallest
  // offset accepted below.
  const std::size_t first_block = bytes[20] | bytes[21] << 8;
  // An offset equal to the file's size passes: the block data is then an empty span, which is
  // still a valid one.
  if (first_block < kVocHeaderBytes || first_block > bytes.size()) {
    error = "its first block at byte " + std::to_string(first_block) + " lies outside the file";
    return std::nullopt;
  }
  VocPlayer player;
  StartVocPlayer(player, std::span(bytes).subspan(first_block));
  // A file cannot wait for a break: an endless repeat is written once.
  PlayEndlessVocRepeatsOnce(player);
  SoundInput input{"Creative Voice File", {}};
  std::vector<int16_t> buffer(8192);
  std::size_t total = 0;
  for (;;) {
    const VocChunk chunk = DecodeVoc(player, buffer);
    // Frames count all channels together, so a stereo chunk of 100 frames fills 200 places of the
    // buffer; what lies behind them is left from earlier chunks.
    const std::size_t count = chunk.frames * chunk.format.channels;
    if (count > 0) {
      AddChunk(input.pieces, chunk, std::span(buffer).first(count), PrecisionOf(player.codec));
    }
    total += count;
    // Tested after each chunk, because repeats can make a small file decode to far more than its
    // size suggests.
    if (total > kMaxSamples) {
      error = "its repeats make more than " + std::to_string(kMaxSamples) + " samples";
      return std::nullopt;
    }
    // The end is looked at last, so that samples arriving with the final chunk are kept. An empty
    // chunk alone does not end the loop.
    if (chunk.ended) break;
  }
  return input;
}

int PrecisionOf(const SF_INFO& info) {
  switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return 8;
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_ULAW:
      return 16;
    default:
      return 32;
  }
}

std::string FormatName(const SF_INFO& info) {
  // libsndfile looks up the name by the format field set here. Container and encoding are asked
  // for separately, so one unknown name still leaves the other in the text.
  SF_FORMAT_INFO major{info.format & SF_FORMAT_TYPEMASK, nullptr, nullptr};
  SF_FORMAT_INFO minor{info.format & SF_FORMAT_SUBMASK, nullptr, nullptr};
  const bool named_major = sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major) == 0;
  const bool named_minor = sf_command(nullptr, SFC_GET_FORMAT_INFO, &minor, sizeof minor) == 0;
  std::string name = named_major ? major.name : "sound file";
  if (named_minor) name += std::string(" ") + minor.name;
  return name;
}

std::optional<SoundInput> ReadWithSndfile(const std::string& path, std::string& error) {
  SF_INFO info{};
  // The pointer closes the file on every return below; when the open failed it is null and
  // sf_close is not called.
  const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_READ, &info),
                                                         sf_close);
  if (!file) {
    error = sf_strerror(nullptr);
    return std::nullopt;
  }
  SoundPiece piece{static_cast<double>(info.samplerate), info.channels, {}, PrecisionOf(info)};
  std::vector<float> buffer(8192 * static_cast<std::size_t>(info.channels));
  for (;;) {
    // Counts frames, not samples, and scales integer formats to full scale at -1 and +1. It gives
    // 0 both at the end and on an error, which is why sf_error is asked after the loop.
    const sf_count_t frames = sf_readf_float(file.get(), buffer.data(), 8192);
    if (frames <= 0) break;
    piece.samples.insert(piece.samples.end(), buffer.begin(),
                         buffer.begin() + frames * info.channels);
    if (piece.samples.size() > kMaxSamples) {
      error = "it holds more than " + std::to_string(kMaxSamples) + " samples";
      return std::nullopt;
    }
  }
  if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
    error = sf_strerror(file.get());
    return std::nullopt;
  }
  SoundInput input{FormatName(info), {}};
  input.pieces.push_back(std::move(piece));
  return input;
}

}  // namespace

std::optional<SoundInput> ReadSoundInput(const std::string& path, std::string& error) {
  std::error_code failure;
  const auto status = std::filesystem::status(path, failure);
  if (!std::filesystem::exists(status)) {
    error = "no such file";
    return std::nullopt;
  }
  if (std::filesystem::is_directory(status)) {
    error = "it is a directory";
    return std::nullopt;
  }
  std::optional<SoundInput> input =
      StartsWithVocMagic(path) ? ReadVoiceFile(path, error) : ReadWithSndfile(path, error);
  // all_of is true for an empty list too, so a voice file without a single sound block is refused
  // here as well.
  const bool silent =
      input && std::all_of(input->pieces.begin(), input->pieces.end(),
                           [](const SoundPiece& piece) { return piece.samples.empty(); });
  if (silent) {
    error = "it holds no sound";
    return std::nullopt;
  }
  return input;
}
