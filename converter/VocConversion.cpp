/*
 * Converts a sound file to a voice file and reports how close the result is. The input is read
 * whole, brought to one rate and channel count, fitted to a block layout, encoded and assembled in
 * memory. The assembled bytes are then decoded again and compared with the sound the encoder was
 * given, and only after that does anything reach the disk. An error in an earlier step therefore
 * leaves the output path untouched. The report collected on the way is turned into lines of text
 * by separate functions that do no conversion.
 */
#include "converter/VocConversion.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>

#include "converter/PcmEncoders.h"
#include "converter/Resample.h"
#include "converter/SoundInput.h"
#include "platform/sound/VocPlayer.h"

namespace {

constexpr std::size_t kTextLimit = 200;

// Text beyond 255 characters is cut, so paths are joined on outside it. The values go to a C
// variadic call: a std::string has to be passed as its c_str().
std::string Printed(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// The sound the encoders are given: every piece at one rate and channel count.
struct PreparedSound {
  std::vector<float> samples;
  int channels = 1;
  double rate_hz = 0;
  // The floor for the maximum taken over the pieces.
  int precision_bits = 8;
  bool resampled = false;
  bool mixed = false;
};

// Without a requested rate the first piece sets it, and the others are resampled to match. The
// widest piece sets the channels unless mono is asked for, so a mono stretch in a stereo file is
// doubled to both sides.
std::optional<PreparedSound> Prepare(const SoundInput& input, const VocConversionRequest& request,
                                     std::string& error) {
  PreparedSound sound;
  int widest = 1;
  for (const SoundPiece& piece : input.pieces) widest = std::max(widest, piece.channels);
  sound.channels = request.mono ? 1 : widest;
  if (sound.channels > 2) {
    error = Printed("it has %d channels and a voice file holds two at most: add --mono", widest);
    return std::nullopt;
  }
  sound.rate_hz = request.rate_hz ? *request.rate_hz : input.pieces.front().rate_hz;
  for (const SoundPiece& piece : input.pieces) {
    // Mixing comes first, so that the resampler works on the final channel count, one channel
    // instead of two for mono.
    std::vector<float> samples = MixChannels(piece.samples, piece.channels, sound.channels);
    sound.mixed |= piece.channels != sound.channels;
    // A piece already at the right rate skips the filter and keeps its exact values, which lets
    // 8-bit input go to an 8-bit codec without dither.
    if (piece.rate_hz != sound.rate_hz) {
      auto resampled = ResampleSound(samples, sound.channels, piece.rate_hz, sound.rate_hz, error);
      if (!resampled) return std::nullopt;
      samples = std::move(*resampled);
      sound.resampled = true;
    }
    sound.precision_bits = std::max(sound.precision_bits, piece.precision_bits);
    sound.samples.insert(sound.samples.end(), samples.begin(), samples.end());
  }
  // Mixed or resampled samples lie between any codec's steps.
  if (sound.mixed || sound.resampled) sound.precision_bits = 32;
  // Reached when resampling rounds a tiny input down to 0 frames.
  if (sound.samples.empty()) {
    error = "it is too short to make one sample at " + Printed("%.0f Hz", sound.rate_hz);
    return std::nullopt;
  }
  return sound;
}

int CodecBits(VocCodec codec) {
  if (codec == VocCodec::Pcm16) return 16;
  return codec == VocCodec::Pcm8 ? 8 : 0;  // ADPCM and companding: no dither
}

std::vector<uint8_t> Encode(VocCodec codec, std::span<const float> samples, TpdfDither* dither,
                            const AdpcmSearch& search) {
  switch (codec) {
    case VocCodec::Pcm8:
      return EncodePcm8(samples, dither);
    case VocCodec::Pcm16:
      return EncodePcm16(samples, dither);
    case VocCodec::ALaw:
      return EncodeALaw(samples);
    case VocCodec::MuLaw:
      return EncodeMuLaw(samples);
    default: {
      std::vector<float> target(samples.size());
      std::transform(samples.begin(), samples.end(), target.begin(),
                     [](float sample) { return 128.0f + 128.0f * sample; });
      return EncodeAdpcm(codec, target, search);
    }
  }
}

// The file's blocks played by the voice driver's interpreter, as full-scale floats.
std::vector<float> DecodeWritten(std::span<const uint8_t> file) {
  VocPlayer player;
  // Skips the file header, since the player is given the blocks alone.
  StartVocPlayer(player, file.subspan(26));
  std::vector<int16_t> buffer(8192);
  std::vector<float> out;
  for (;;) {
    const VocChunk chunk = DecodeVoc(player, buffer);
    for (std::size_t i = 0; i < chunk.frames * chunk.format.channels; ++i) {
      out.push_back(buffer[i] / 32768.0f);
    }
    if (chunk.ended) return out;
  }
}

// Compares over the length of `sound`: a missing decoded sample counts as silence, and extra ones,
// such as those that fill the last ADPCM byte, are ignored. No value means no difference at all. A
// sample of 0.5 heard as 0.49 has signal 0.25 and noise 0.0001, a ratio of 2500 or 34.0 dB.
std::optional<double> SignalToNoise(std::span<const float> sound, std::span<const float> decoded) {
  double signal = 0, noise = 0;
  for (std::size_t i = 0; i < sound.size(); ++i) {
    const double heard = i < decoded.size() ? decoded[i] : 0.0;
    signal += double{sound[i]} * sound[i];
    noise += (heard - sound[i]) * (heard - sound[i]);
  }
  if (noise == 0) return std::nullopt;
  // The lower bound keeps the logarithm finite when the sound is all zeros but its decoding is
  // not.
  return 10 * std::log10(std::max(signal, 1e-30) / noise);
}

// The input's file name for the text block, when asked: no control character (a 0 would end
// the text), and not longer than a line.
std::optional<std::string> TextFor(const VocConversionRequest& request) {
  if (!request.name_text) return std::nullopt;
  std::string text = std::filesystem::path(request.input_path).filename().string();
  if (text.size() > kTextLimit) text.resize(kTextLimit);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

// The report's account of the input and of the sound the encoders are given.
VocConversionReport Describe(const SoundInput& input, const PreparedSound& sound,
                             const VocLayout& layout) {
  VocConversionReport report;
  report.input_format = input.format;
  // Rate and channels are those of the first piece; differences in later pieces show only as
  // `resampled` or `mixed`.
  report.input_rate_hz = input.pieces.front().rate_hz;
  report.input_channels = input.pieces.front().channels;
  report.resampled = sound.resampled;
  report.mixed = sound.mixed;
  report.layout = layout;
  report.frames = sound.samples.size() / static_cast<std::size_t>(sound.channels);
  for (const float sample : sound.samples) {
    report.peak = std::max(report.peak, std::abs(sample));
    // Counts samples, not frames, so a stereo frame can add two. Exactly full scale is not
    // counted.
    if (std::abs(sample) > 1.0f) ++report.clipped;
  }
  return report;
}

// Writes `bytes` to a new file beside `path` and renames it over `path` only once every byte
// is on the disk: a failed write leaves whatever `path` was.
bool WriteWhole(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = path + Printed(".part%d-%d", static_cast<int>(getpid()), attempt);
    // O_EXCL refuses a name that exists, so another file is not overwritten; that case tries the
    // next number, while any other error ends the loop at once. Being in the same directory keeps
    // the later rename within one file system.
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  int failure = 0;
  // A write may take fewer bytes than offered, so the next one starts where it stopped. An
  // interrupted write changes nothing and is tried again. A result of 0 sets no errno and could
  // repeat forever, so it is treated as a full disk.
  for (std::size_t written = 0; written < bytes.size() && failure == 0;) {
    const ssize_t done = write(fd, bytes.data() + written, bytes.size() - written);
    if (done > 0) {
      written += static_cast<std::size_t>(done);
    } else if (done == 0 || errno != EINTR) {
      failure = done == 0 ? ENOSPC : errno;
    }
  }
  if (failure == 0 && fsync(fd) != 0) failure = errno;
  // The file is closed even after a failure, but an earlier error is the one reported.
  if (close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
  // The error was saved in `failure` because later calls may change errno. The temporary file is
  // removed whether the write or the rename failed.
  if (failure != 0) {
    error = "cannot write " + path + ": " + std::strerror(failure);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::optional<VocConversionReport> ConvertToVoc(const VocConversionRequest& request,
                                                std::string& error) {
  // Puts the input's path before the reason. A failure in WriteWhole does not pass through here,
  // as its message already names the output path.
  const auto fail = [&](const std::string& reason) {
    error = request.input_path + ": " + reason;
    return std::nullopt;
  };
  std::string reason;
  const std::optional<SoundInput> input = ReadSoundInput(request.input_path, reason);
  if (!input) return fail(reason);
  const std::optional<PreparedSound> sound = Prepare(*input, request, reason);
  if (!sound) return fail(reason);
  const std::optional<VocLayout> layout = ChooseVocLayout(
      request.codec, sound->rate_hz, sound->channels, reason, request.max_block_body);
  if (!layout) return fail(reason);

  VocConversionReport report = Describe(*input, *sound, *layout);
  // Dither is used only where precision is lost: 16-bit input to 8-bit PCM gets it, 8-bit input
  // does not. CodecBits of 0 turns it off for the other codecs, which any precision would
  // otherwise exceed.
  report.dithered = sound->precision_bits > CodecBits(request.codec) && CodecBits(request.codec);
  TpdfDither dither;
  const std::vector<uint8_t> encoded =
      Encode(request.codec, sound->samples, report.dithered ? &dither : nullptr, request.search);
  report.blocks = VocBlockSizes(*layout, encoded.size()).size();
  const std::vector<uint8_t> file = AssembleVocFile(*layout, encoded, TextFor(request));
  report.bytes = file.size();

  // The measure covers block layout as well as encoding, since the finished file is played. Its
  // reference is the prepared sound: losses from clipping count, those from mixing or resampling
  // do not.
  const std::vector<float> decoded = DecodeWritten(file);
  report.decoded_frames = decoded.size() / layout->channels;
  report.snr_db = SignalToNoise(sound->samples, decoded);
  if (!WriteWhole(request.output_path, file, error)) return std::nullopt;
  return report;
}

std::vector<std::string> DescribeVocConversion(const VocConversionReport& report) {
  std::string made =
      Printed("  from %s, %.0f Hz, %s", report.input_format.c_str(), report.input_rate_hz,
              report.input_channels == 1   ? "mono"
              : report.input_channels == 2 ? "stereo"
                                           : "");
  if (report.input_channels > 2) made += Printed("%d channels", report.input_channels);
  if (report.mixed) made += report.layout.channels == 1 ? "; mixed to mono" : "; made stereo";
  if (report.resampled) made += Printed("; resampled to %.0f Hz", report.layout.rate_hz);
  if (report.dithered) {
    made += Printed("; dithered to %d bits", report.layout.codec == VocCodec::Pcm16 ? 16 : 8);
  }
  std::vector<std::string> lines{made};
  lines.push_back(Printed("  %zu frames encoded in %zu block%s; the file plays %zu", report.frames,
                          report.blocks, report.blocks == 1 ? "" : "s", report.decoded_frames));
  lines.push_back(report.snr_db ? Printed("  signal-to-noise ratio %.1f dB", *report.snr_db)
                                : "  signal-to-noise ratio: none lost (the file decodes exactly)");
  const std::string warning = VocClipWarning(report);
  if (!warning.empty()) lines.push_back("  " + warning);
  return lines;
}

std::string VocClipWarning(const VocConversionReport& report) {
  if (report.clipped == 0) return "";
  // A clipped sample means the peak is above 1, so the logarithm is positive: a peak of 2.0 prints
  // as +6.0 dBFS.
  return Printed("%zu sample%s beyond full scale clipped (peak %+.2f dBFS)", report.clipped,
                 report.clipped == 1 ? "" : "s", 20 * std::log10(report.peak));
}
