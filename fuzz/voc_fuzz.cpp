// Arbitrary voice data through everything that plays it: the block interpreter, the stream that
// resamples it (or renders it through a card model), and the voice card on the paced output at the
// data's own rate, reached through the driver's functions as the program calls them. Besides ASan
// and UBSan, each is held to a model of the format (voc-format.md): how many frames the data gives,
// with its repeats, silences and markers, and the break-loop call that ends an endless repeat.
// Units whose model play is long are skipped whole, so that every unit runs in well under a
// millisecond or so.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "platform/machine/MachineParts.h"
#include "platform/sound/VocStream.h"
#include "platform/testing/TestMachine.h"
#include "voice/Voice.h"
#include "voice/VoiceDriver.h"

namespace {

// Past these the unit is skipped: a long play costs time and finds nothing a short one would.
constexpr uint64_t kMaxModelFrames = 16'384;
constexpr uint64_t kMaxModelBlocks = 4'096;
constexpr double kMaxStreamFrames = 32'768;
constexpr double kMaxCardSeconds = 0.05;

void Require(bool promise) {
  if (!promise) std::abort();
}

// ---- The model: what the data should give, block by block, without decoding a sample. ----

struct Segment {
  double rate_hz;
  uint64_t frames;
};

struct ModelPlay {
  std::vector<Segment> segments;  // sound and silence in order, one per block that made frames
  std::vector<uint16_t> markers;  // the non-zero marker values reached
  uint64_t frames = 0;
  bool too_long = false;
};

enum class Codec { Linear8, Linear16, Adpcm4, Adpcm26, Adpcm2, Ct16 };

std::optional<Codec> PackCodec(uint8_t pack) {
  static constexpr Codec kCodecs[] = {Codec::Linear8, Codec::Adpcm4, Codec::Adpcm26, Codec::Adpcm2};
  if (pack > 3) return std::nullopt;
  return kCodecs[pack];
}

std::optional<Codec> FormatCodec(uint16_t format) {
  switch (format) {
    case 0x0000:
    case 0x0006:
    case 0x0007:
      return Codec::Linear8;
    case 0x0001:
      return Codec::Adpcm4;
    case 0x0002:
      return Codec::Adpcm26;
    case 0x0003:
      return Codec::Adpcm2;
    case 0x0004:
      return Codec::Linear16;
    case 0x0200:
      return Codec::Ct16;
    default:
      return std::nullopt;
  }
}

// Frames of `bytes` bytes of sound. An 8-bit ADPCM block begins with its reference byte, which
// is one sample; a continuation (type 2) has none.
uint64_t FramesOf(Codec codec, uint8_t channels, uint64_t bytes, bool with_reference) {
  const auto coded = [&](uint64_t per_byte) {
    if (!with_reference) return bytes * per_byte;
    return bytes == 0 ? 0 : 1 + (bytes - 1) * per_byte;
  };
  switch (codec) {
    case Codec::Linear8:
      return bytes / channels;
    case Codec::Linear16:
      return bytes / (2u * channels);
    case Codec::Adpcm4:
      return coded(2);
    case Codec::Adpcm26:
      return coded(3);
    case Codec::Adpcm2:
      return coded(4);
    case Codec::Ct16:
      return bytes * 2;
  }
  return 0;
}

class Model {
 public:
  // The play of `data` when the break-loop function is called once `break_after` frames have
  // been produced.
  Model(std::span<const uint8_t> data, uint64_t break_after)
      : data_(data), break_after_(break_after) {}

  ModelPlay Play() {
    uint64_t blocks = 0;
    while (!ended_ && !play_.too_long) {
      if (++blocks > kMaxModelBlocks || play_.frames > kMaxModelFrames) play_.too_long = true;
      if (!break_asked_ && play_.frames >= break_after_) AskBreak();
      NextBlock();
    }
    return play_;
  }

 private:
  uint32_t Read(std::size_t at, int count) const {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | data_[at + i];
    return value;
  }

  void AskBreak() {
    break_asked_ = true;
    if (repeat_active_) {
      repeat_endless_ = false;
      passes_left_ = 0;
    } else {
      break_pending_ = true;
    }
  }

  void Produce(double rate_hz, uint64_t frames) {
    if (frames == 0) return;
    play_.segments.push_back({rate_hz, frames});
    play_.frames += frames;
    pass_frames_ += frames;
  }

  void Sound(Codec codec, double rate_hz, uint8_t channels, uint64_t bytes) {
    const bool compressed = codec != Codec::Linear8 && codec != Codec::Linear16;
    if (channels < 1 || channels > 2 || (compressed && channels != 1)) {
      ended_ = true;
      return;
    }
    have_sound_ = true;
    codec_ = codec;
    rate_hz_ = rate_hz;
    channels_ = channels;
    const bool reference =
        codec == Codec::Adpcm4 || codec == Codec::Adpcm26 || codec == Codec::Adpcm2;
    Produce(rate_hz, FramesOf(codec, channels, bytes, reference));
  }

  void NextBlock() {
    const std::size_t at = position_;
    const bool extended = extended_pending_;
    extended_pending_ = false;
    if (at >= data_.size() || data_[at] == 0 || data_.size() - at < 4) {
      ended_ = true;
      return;
    }
    const uint32_t length = Read(at + 1, 3);
    const std::size_t begin = at + 4;
    const std::size_t size = std::min<std::size_t>(length, data_.size() - begin);
    // A block cut off by the end of the data plays as far as it goes, and nothing after it.
    position_ = size < length ? data_.size() : begin + size;
    switch (data_[at]) {
      case 1: {
        if (size < 2) break;
        const uint8_t time_constant = data_[begin];
        std::optional<Codec> codec = PackCodec(extended ? extended_pack_ : data_[begin + 1]);
        if (!codec) {
          ended_ = true;
          break;
        }
        if (extended) {
          Sound(*codec, extended_rate_hz_, extended_channels_, size - 2);
        } else {
          Sound(*codec, 1e6 / (256 - time_constant), 1, size - 2);
        }
        break;
      }
      case 2:
        if (have_sound_) Produce(rate_hz_, FramesOf(codec_, channels_, size, false));
        break;
      case 3:
        if (size >= 3) Produce(1e6 / (256 - data_[begin + 2]), Read(begin, 2) + 1);
        break;
      case 4:
        if (size >= 2 && Read(begin, 2) != 0) play_.markers.push_back(Read(begin, 2));
        break;
      case 6:
        if (size >= 2) StartRepeat(Read(begin, 2));
        break;
      case 7:
        // A repeat end cut off by the end of the data ends the play: it does not go round.
        if (size == length) EndPass();
        break;
      case 8:
        if (size >= 4 && data_[begin + 3] <= 1) {
          extended_pending_ = true;
          extended_channels_ = data_[begin + 3] + 1;
          extended_pack_ = data_[begin + 2];
          extended_rate_hz_ = 256e6 / (extended_channels_ * (65536.0 - Read(begin, 2)));
        }
        break;
      case 9: {
        if (size < 12) break;
        const uint32_t rate_hz = Read(begin, 4);
        const std::optional<Codec> codec = FormatCodec(static_cast<uint16_t>(Read(begin + 6, 2)));
        if (rate_hz == 0 || !codec) {
          ended_ = true;
          break;
        }
        Sound(*codec, rate_hz, data_[begin + 5], size - 12);
        break;
      }
      default:
        break;
    }
  }

  // A repeat inside a repeat replaces it; after the break, the next repeat, and every endless
  // one, plays once.
  void StartRepeat(uint16_t count) {
    repeat_active_ = true;
    repeat_endless_ = count == 0xFFFF;
    passes_left_ = count;
    repeat_start_ = position_;
    pass_frames_ = 0;
    if (break_pending_ || (break_asked_ && repeat_endless_)) {
      break_pending_ = false;
      repeat_endless_ = false;
      passes_left_ = 0;
    }
  }

  // A pass without a frame ends its repeat: repeating it changes nothing that is heard.
  void EndPass() {
    if (!repeat_active_) return;
    if ((!repeat_endless_ && passes_left_ == 0) || pass_frames_ == 0) {
      repeat_active_ = false;
      return;
    }
    if (!repeat_endless_) --passes_left_;
    position_ = repeat_start_;
    pass_frames_ = 0;
  }

  std::span<const uint8_t> data_;
  uint64_t break_after_;
  ModelPlay play_;
  std::size_t position_ = 0;
  bool ended_ = false;
  bool have_sound_ = false;
  Codec codec_ = Codec::Linear8;
  double rate_hz_ = 0;
  uint8_t channels_ = 1;
  bool extended_pending_ = false;
  double extended_rate_hz_ = 0;
  uint8_t extended_channels_ = 1;
  uint8_t extended_pack_ = 0;
  bool repeat_active_ = false;
  bool repeat_endless_ = false;
  uint16_t passes_left_ = 0;
  std::size_t repeat_start_ = 0;
  uint64_t pass_frames_ = 0;
  bool break_asked_ = false;
  bool break_pending_ = false;
};

// The frames the play should give at `out_rate_hz`, and how far a correct resampler may be off:
// at each change of rate, up to one frame of the slower block (where the step between the two
// blocks' frames falls), and a frame for the rounding at the end.
struct OutputLength {
  double frames = 0;
  double tolerance = 2;
};

OutputLength LengthAt(const ModelPlay& play, double out_rate_hz) {
  OutputLength length;
  for (std::size_t i = 0; i < play.segments.size(); ++i) {
    const Segment& segment = play.segments[i];
    length.frames += static_cast<double>(segment.frames) * out_rate_hz / segment.rate_hz;
    if (i > 0 && play.segments[i - 1].rate_hz != segment.rate_hz) {
      length.tolerance += out_rate_hz / std::min(play.segments[i - 1].rate_hz, segment.rate_hz) + 1;
    }
  }
  return length;
}

// ---- The three ways the data plays. ----

void CheckPlayer(std::span<const uint8_t> data, uint64_t break_after, const ModelPlay& model) {
  VocPlayer player;
  StartVocPlayer(player, data);
  static int16_t samples[2048];
  uint64_t frames = 0;
  bool broken = false;
  std::vector<uint16_t> markers;
  while (!player.ended) {
    if (!broken && frames >= break_after) {
      BreakVocRepeat(player);
      broken = true;
    }
    const VocChunk chunk = DecodeVoc(player, samples);
    frames += chunk.frames;
    if (chunk.marker != 0) markers.push_back(chunk.marker);
    Require(chunk.frames > 0 || chunk.marker != 0 || chunk.ended);
    Require(frames <= model.frames);
  }
  Require(frames == model.frames);
  Require(markers == model.markers);
}

// The stream through one of the card models, chosen by the data's length so that the corpus
// keeps its meaning: the DAC's hold ends up to a tick and a frame after the sound, the SB 16's
// wall up to a frame.
void CheckStream(std::span<const uint8_t> data, VocFormat output, const ModelPlay& model) {
  static VocStream stream;
  const auto card = static_cast<CardModel>(data.size() % 5);
  StartVocStream(stream, data, output, card);
  BreakVocStream(stream);
  static int16_t samples[1000];  // not a multiple of every chunk size on purpose
  OutputLength expected = LengthAt(model, output.rate_hz);
  if (card != CardModel::Clean) expected.tolerance += output.rate_hz / kCardDacRateHz + 2;
  if (expected.frames > kMaxStreamFrames) return;
  double frames = 0;
  for (;;) {
    const std::size_t got = RenderVocStream(stream, samples, nullptr, nullptr);
    frames += static_cast<double>(got);
    Require(frames <= expected.frames + expected.tolerance);
    if (got < std::size(samples) / output.channels) break;
  }
  Require(std::abs(frames - expected.frames) <= expected.tolerance);
}

// The machine the card plays on: the program's voice start-up once, as at its start.
TestMachine& CardMachine() {
  static TestMachine machine(TestMachine::DefaultConfig());  // null audio, virtual clock
  static const bool started = [] {
    machine.Run([] { InitVoice(); });
    Require(DriverReady);
    return true;
  }();
  (void)started;
  return machine;
}

// Starts output and asks for the break at once, as the program's play command does, then waits
// for the status word to fall to 0. The play lasts as long as its frames at the data's own rate
// (the paced output's), heard up to a millisecond late.
void CheckCard(std::span<const uint8_t> data, const ModelPlay& model) {
  const std::optional<VocFormat> format = FirstVocFormat(data);
  const double rate_hz = format ? format->rate_hz : 22050;
  const OutputLength expected = LengthAt(model, rate_hz);
  // The paced output renders every frame at that rate, however high the data says it is
  // (tests/audio/UnboundedPlayRateTest.cpp): a short play at a huge rate is a long unit.
  if (expected.frames / rate_hz > kMaxCardSeconds || expected.frames > kMaxStreamFrames) return;
  TestMachine& machine = CardMachine();
  uint64_t elapsed_micros = 0;
  const TestRun run = machine.Run([&] {
    const uint64_t start = MachineClock().NowMicros();
    DriverStartOutput(data);
    DriverBreakLoop(0);
    while (VoiceStatus != 0) {
      Require(MachineClock().NowMicros() - start < 2'000'000 + kMaxCardSeconds * 1e6);
    }
    elapsed_micros = MachineClock().NowMicros() - start;
  });
  Require(run.exit_code == 0);
  const double heard = static_cast<double>(elapsed_micros) * rate_hz / 1e6;
  const double late = rate_hz * 0.002;  // the virtual clock's steps and the wake
  Require(heard >= expected.frames - expected.tolerance - 1);
  Require(heard <= expected.frames + expected.tolerance + late + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = bytes[0];
  const std::span<const uint8_t> data(bytes + 1, size - 1);

  // The break at once, or after some frames: what was playing then ends with its pass.
  static constexpr uint64_t kBreakAfter[] = {0, 1, 10, 100, 1000, 3000, 8000, 16000};
  const uint64_t break_after = kBreakAfter[choice >> 5];
  const ModelPlay later = Model(data, break_after).Play();
  const ModelPlay at_once = Model(data, 0).Play();
  if (later.too_long || at_once.too_long) return 0;
  CheckPlayer(data, break_after, later);

  static constexpr double kRates[] = {4000, 11025, 22050, 44100, 48000, 96000, 10000, 62500};
  const VocFormat output{kRates[choice & 7], static_cast<uint8_t>(choice & 8 ? 2 : 1)};
  CheckStream(data, output, at_once);
  if (choice & 16) CheckCard(data, at_once);
  return 0;
}
