#include "platform/sound/CardModel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct NamedModel {
  CardModel model;
  std::string_view name;
  double low_pass_hz;
};

constexpr std::array<NamedModel, 5> kModels{{
    {CardModel::Clean, "clean", 0},
    {CardModel::Sb1, "sb1", 3800},
    {CardModel::Sb2, "sb2", 4800},
    {CardModel::SbPro, "sbpro", 3200},
    {CardModel::Sb16, "sb16", 0},
}};

// Far below a sample's least step: a filter left ringing into silence decays geometrically and
// would reach denormals within a few thousand frames, each costing many times the arithmetic of
// a normal number. It is set to zero here instead, long before.
constexpr double kInaudible = 1e-20;

double Flushed(double value) { return std::abs(value) < kInaudible ? 0.0 : value; }

// --- The low-pass: the analogue Butterworth section through the bilinear transform, its
// corner pre-warped so that the digital filter meets the analogue one there exactly.

constexpr double kButterworthQ = 0.70710678118654752;  // 1 / sqrt(2)

void DesignLowPass(CardLowPass& filter, double corner_hz, double rate_hz) {
  filter = CardLowPass{};
  if (corner_hz <= 0) return;
  // A corner at or above half the rate has no digital equivalent; such a slow output could
  // not carry the difference anyway.
  const double corner = std::min(corner_hz, 0.45 * rate_hz);
  const double k = std::tan(kPi * corner / rate_hz);
  const double norm = 1 / (1 + k / kButterworthQ + k * k);
  filter.b0 = k * k * norm;
  filter.b1 = 2 * filter.b0;
  filter.b2 = filter.b0;
  filter.a1 = 2 * (k * k - 1) * norm;
  filter.a2 = (1 - k / kButterworthQ + k * k) * norm;
}

double LowPass(CardLowPass& filter, int channel, double in) {
  const double out = filter.b0 * in + filter.z1[channel];
  filter.z1[channel] = Flushed(filter.b1 * in - filter.a1 * out + filter.z2[channel]);
  filter.z2[channel] = Flushed(filter.b2 * in - filter.a2 * out);
  return out;
}

// --- The hold.

// Where the held sample gives way: at the first DAC tick after the next sample's arrival (a
// sample arriving on a tick shows from that tick).
double HeldUntil(const CardHold& hold) { return std::ceil(hold.arrival); }

void Integrate(CardHold& hold, double until, uint8_t channels) {
  const double span = until - hold.position;
  for (int c = 0; c < channels; ++c) hold.sum[c] += hold.held[c] * span;
  hold.position = until;
}

void WriteHeldFrame(CardOutput& card, int16_t* out) {
  CardHold& hold = card.hold;
  for (int c = 0; c < card.out_channels; ++c) {
    const double mean = hold.sum[c] / hold.ticks_per_frame;
    out[c] = ToCardSample(LowPass(card.low_pass, c, mean));
    hold.sum[c] = 0;
  }
  hold.frame_end += hold.ticks_per_frame;
}

// Keeps the times small, so that a long play loses no precision. Whole ticks are taken away,
// which leaves the tick grid where it was.
void Rebase(CardHold& hold) {
  constexpr double kRebaseTicks = 1 << 20;
  if (hold.position < kRebaseTicks) return;
  const double shift = std::floor(hold.position);
  hold.position -= shift;
  hold.arrival -= shift;
  hold.frame_end -= shift;
}

CardProgress RenderHeld(CardOutput& card, std::span<const int16_t> in, uint8_t in_channels,
                        double in_rate_hz, std::span<int16_t> out) {
  CardHold& hold = card.hold;
  const std::size_t in_frames = in.size() / in_channels;
  const std::size_t out_frames = out.size() / card.out_channels;
  const double ticks_per_sample = kCardDacRateHz / in_rate_hz;
  CardProgress progress;
  while (progress.written < out_frames) {
    const double until = HeldUntil(hold);
    if (until < hold.frame_end) {
      if (progress.taken == in_frames) break;
      Integrate(hold, until, card.out_channels);
      int16_t frame[2];
      FrameInChannels(in.data() + progress.taken * in_channels, in_channels, card.out_channels,
                      frame);
      hold.held[0] = frame[0];
      hold.held[1] = frame[1];
      hold.arrival += ticks_per_sample;
      ++progress.taken;
      continue;
    }
    Integrate(hold, hold.frame_end, card.out_channels);
    WriteHeldFrame(card, out.data() + progress.written * card.out_channels);
    ++progress.written;
    Rebase(hold);
  }
  return progress;
}

// The last sample holds until its time is up; the frame it ends in is completed with silence.
std::size_t FinishHeld(CardOutput& card, std::span<int16_t> out) {
  CardHold& hold = card.hold;
  const std::size_t out_frames = out.size() / card.out_channels;
  std::size_t written = 0;
  const double until = HeldUntil(hold);
  while (written < out_frames && hold.frame_end - hold.ticks_per_frame < until) {
    Integrate(hold, std::min(until, hold.frame_end), card.out_channels);
    hold.position = hold.frame_end;
    WriteHeldFrame(card, out.data() + written * card.out_channels);
    ++written;
  }
  return written;
}

}  // namespace

std::optional<CardModel> CardModelNamed(std::string_view name) {
  for (const NamedModel& named : kModels) {
    if (named.name == name) return named.model;
  }
  return std::nullopt;
}

std::string_view CardModelName(CardModel model) {
  return kModels[static_cast<std::size_t>(model)].name;
}

double CardLowPassHz(CardModel model) {
  return kModels[static_cast<std::size_t>(model)].low_pass_hz;
}

double CardPlayRate(CardModel model, double voice_rate_hz) {
  return model == CardModel::Clean ? voice_rate_hz : kCardRecordingRateHz;
}

void FrameInChannels(const int16_t* in, uint8_t in_channels, uint8_t out_channels,
                     int16_t frame[2]) {
  if (in_channels == 2 && out_channels == 1) {
    frame[0] = frame[1] = static_cast<int16_t>((in[0] + in[1]) >> 1);
    return;
  }
  frame[0] = in[0];
  frame[1] = in_channels == 2 ? in[1] : in[0];
}

void StartCardOutput(CardOutput& card, CardModel model, double out_rate_hz, uint8_t out_channels) {
  card.model = model;
  card.out_rate_hz = out_rate_hz;
  card.out_channels = out_channels == 1 ? 1 : 2;
  card.hold = CardHold{};
  card.hold.ticks_per_frame = kCardDacRateHz / out_rate_hz;
  card.hold.frame_end = card.hold.ticks_per_frame;
  DesignLowPass(card.low_pass, CardLowPassHz(model), out_rate_hz);
  if (model == CardModel::Sb16) StartBrickWall(card.brick_wall, out_rate_hz, card.out_channels);
}

CardProgress RenderCard(CardOutput& card, std::span<const int16_t> in, uint8_t in_channels,
                        double in_rate_hz, std::span<int16_t> out) {
  if (card.model == CardModel::Sb16) {
    return RenderBrickWall(card.brick_wall, in, in_channels, in_rate_hz, out);
  }
  return RenderHeld(card, in, in_channels, in_rate_hz, out);
}

std::size_t FinishCard(CardOutput& card, std::span<int16_t> out) {
  return card.model == CardModel::Sb16 ? FinishBrickWall(card.brick_wall, out)
                                       : FinishHeld(card, out);
}
