#include "platform/sound/CardBrickWall.h"

#include <algorithm>
#include <cmath>

#include "platform/sound/CardModel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCrossings = 32;       // each side of the kernel's centre
constexpr double kKaiserBeta = 7.9;  // about 80 dB down in the stop band
// The sinc's cut-off, as a share of half the voice's rate: its transition band then ends at
// half the rate, where the card's wall stands.
constexpr double kPassShare = 0.92;

// The modified Bessel function I0 by its power series, which for the window's arguments (up to
// kKaiserBeta) is exact to double precision within 30 terms; std::cyl_bessel_i takes many times
// as long, and the tables below need some 20,000 values when the first SB 16 play starts.
double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 30; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

// The kernel `u` zero crossings from its centre.
double Kernel(double u) {
  u = std::abs(u);
  if (u >= kCrossings) return 0;
  const double x = kPi * u;
  const double sinc = u == 0 ? 1 : std::sin(x) / x;
  const double edge = u / kCrossings;
  return sinc * BesselI0(kKaiserBeta * std::sqrt(1 - edge * edge)) / BesselI0(kKaiserBeta);
}

// --- Any tap: the kernel tabulated by zero crossings, read between its steps.

constexpr int kStepsPerCrossing = 128;
using KernelTable = std::array<double, kCrossings * kStepsPerCrossing + 2>;

const KernelTable& Table() {
  static const KernelTable table = [] {
    KernelTable made{};
    for (std::size_t i = 0; i < made.size(); ++i) {
      made[i] = Kernel(static_cast<double>(i) / kStepsPerCrossing);
    }
    return made;
  }();
  return table;
}

double TableAt(const KernelTable& table, double crossings) {
  const double at = crossings * kStepsPerCrossing;
  if (at >= kCrossings * kStepsPerCrossing) return 0;
  const auto index = static_cast<std::size_t>(at);
  const double fraction = at - static_cast<double>(index);
  return table[index] + (table[index + 1] - table[index]) * fraction;
}

// --- Taps of one rate at or below the output's: in input samples the kernel is the same at
// every such rate, so it is precomputed, for each phase of the frame between two samples, as the
// weights of the taps around it.

constexpr int kHalfTaps = 35;  // taps each side: kCrossings / kPassShare, rounded up
constexpr int kBankTaps = 2 * kHalfTaps;
constexpr int kPhases = 256;
using Bank = std::array<std::array<float, kBankTaps>, kPhases + 1>;

// Row p: the frame p / kPhases of a sample past tap `kHalfTaps - 1`; entry m weighs tap m.
const Bank& PhaseBank() {
  static const Bank bank = [] {
    Bank made{};
    for (int p = 0; p <= kPhases; ++p) {
      for (int m = 0; m < kBankTaps; ++m) {
        const double samples_away = static_cast<double>(p) / kPhases + kHalfTaps - 1 - m;
        made[p][m] = static_cast<float>(kPassShare * Kernel(kPassShare * samples_away));
      }
    }
    return made;
  }();
  return bank;
}

double ReachOf(const CardBrickWall& wall, std::size_t tap) {
  return kCrossings / wall.crossings[tap];
}

void DropPassedTaps(CardBrickWall& wall) {
  while (wall.begin < wall.end && wall.time[wall.begin] + ReachOf(wall, wall.begin) <= wall.frame) {
    ++wall.begin;
  }
}

void AddTap(CardBrickWall& wall, const int16_t frame[2], double in_rate_hz, bool in_stereo) {
  if (wall.end == CardBrickWall::kCapacity) {
    const std::size_t count = wall.end - wall.begin;
    for (auto* field : {&wall.left, &wall.right}) {
      std::copy(field->begin() + wall.begin, field->begin() + wall.end, field->begin());
    }
    for (auto* field : {&wall.time, &wall.scale, &wall.crossings}) {
      std::copy(field->begin() + wall.begin, field->begin() + wall.end, field->begin());
    }
    std::copy(wall.run.begin() + wall.begin, wall.run.begin() + wall.end, wall.run.begin());
    wall.begin = 0;
    wall.end = count;
  }
  if (wall.end - wall.begin == CardBrickWall::kMaxTaps) ++wall.begin;
  if (in_rate_hz != wall.run_rate_hz || in_stereo != wall.run_in_stereo) {
    ++wall.runs;
    wall.run_rate_hz = in_rate_hz;
    wall.run_in_stereo = in_stereo;
  }
  // The cut-off is kPassShare of half the slower of the two rates.
  const bool slower = in_rate_hz <= wall.out_rate_hz;
  const std::size_t tap = wall.end++;
  wall.left[tap] = frame[0];
  wall.right[tap] = frame[1];
  wall.time[tap] = wall.arrival;
  wall.scale[tap] = slower ? kPassShare : kPassShare * wall.out_rate_hz / in_rate_hz;
  wall.crossings[tap] = slower ? kPassShare * in_rate_hz / wall.out_rate_hz : kPassShare;
  wall.run[tap] = wall.runs;
  wall.arrival += wall.out_rate_hz / in_rate_hz;
}

// Four sums at once, so that the additions do not wait on each other.
double Dot(const float* weights, const float* values, std::size_t count) {
  float sums[4] = {};
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    sums[0] += weights[i] * values[i];
    sums[1] += weights[i + 1] * values[i + 1];
    sums[2] += weights[i + 2] * values[i + 2];
    sums[3] += weights[i + 3] * values[i + 3];
  }
  for (; i < count; ++i) sums[0] += weights[i] * values[i];
  return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

// The frame from the bank, when the taps within its reach allow; false otherwise.
bool SumFromBank(const CardBrickWall& wall, double sums[2]) {
  if (wall.begin == wall.end) return false;
  const std::size_t last = wall.end - 1;
  if (wall.scale[last] != kPassShare) return false;  // a voice faster than the output
  const double frames_per_tap = wall.out_rate_hz / wall.run_rate_hz;  // the newest tap's run
  const double at = static_cast<double>(last) + (wall.frame - wall.time[last]) / frames_per_tap;
  const double whole = std::floor(at);
  const auto first_tap = static_cast<std::ptrdiff_t>(whole) - kHalfTaps + 1;  // the bank's tap 0
  const auto lo = std::max(static_cast<std::ptrdiff_t>(wall.begin), first_tap);
  const auto hi = std::min(static_cast<std::ptrdiff_t>(wall.end), first_tap + kBankTaps);
  sums[0] = sums[1] = 0;
  if (lo >= hi) return true;
  if (wall.run[lo] != wall.run[last]) return false;
  const double phase = (at - whole) * kPhases;
  const auto row = static_cast<std::size_t>(phase);
  const auto fraction = static_cast<float>(phase - static_cast<double>(row));
  const Bank& bank = PhaseBank();
  const float* below = bank[row].data() + (lo - first_tap);
  const float* above = bank[row + 1].data() + (lo - first_tap);
  const auto count = static_cast<std::size_t>(hi - lo);
  std::array<float, kBankTaps> weights;
  for (std::size_t i = 0; i < count; ++i) weights[i] = below[i] + (above[i] - below[i]) * fraction;
  sums[0] = Dot(weights.data(), wall.left.data() + lo, count);
  const bool right_differs = wall.out_channels == 2 && wall.run_in_stereo;
  sums[1] = right_differs ? Dot(weights.data(), wall.right.data() + lo, count) : sums[0];
  return true;
}

// The frame from every tap within reach, each with its own rate's kernel.
void SumTapByTap(const CardBrickWall& wall, double sums[2]) {
  const KernelTable& table = Table();
  sums[0] = sums[1] = 0;
  for (std::size_t tap = wall.begin; tap < wall.end; ++tap) {
    const double weight = wall.scale[tap] * TableAt(table, std::abs(wall.frame - wall.time[tap]) *
                                                               wall.crossings[tap]);
    sums[0] += wall.left[tap] * weight;
    sums[1] += wall.right[tap] * weight;
  }
}

// Keeps the times small, so that a long play loses no precision.
void Rebase(CardBrickWall& wall) {
  constexpr double kRebaseFrames = 1 << 20;
  if (wall.frame < kRebaseFrames) return;
  const double shift = std::floor(wall.frame);
  wall.frame -= shift;
  wall.arrival -= shift;
  for (std::size_t tap = wall.begin; tap < wall.end; ++tap) wall.time[tap] -= shift;
}

void WriteFrame(CardBrickWall& wall, int16_t* out) {
  DropPassedTaps(wall);
  double sums[2];
  if (!SumFromBank(wall, sums)) SumTapByTap(wall, sums);
  for (int c = 0; c < wall.out_channels; ++c) out[c] = ToCardSample(sums[c]);
  wall.frame += 1;
  Rebase(wall);
}

}  // namespace

void StartBrickWall(CardBrickWall& wall, double out_rate_hz, uint8_t out_channels) {
  wall.out_rate_hz = out_rate_hz;
  wall.out_channels = out_channels;
  wall.begin = wall.end = 0;
  wall.runs = 0;
  wall.run_rate_hz = 0;
  wall.arrival = wall.frame = 0;
  // Made here rather than on the output's thread.
  Table();
  PhaseBank();
}

CardProgress RenderBrickWall(CardBrickWall& wall, std::span<const int16_t> in, uint8_t in_channels,
                             double in_rate_hz, std::span<int16_t> out) {
  const std::size_t in_frames = in.size() / in_channels;
  const std::size_t out_frames = out.size() / wall.out_channels;
  // A frame is written once every sample within the kernel's reach of it has been taken. The
  // reach is the current rate's: at a change to a slower rate the first new samples come a
  // little short of the frames already written, which their kernels' far ends would touch.
  const double reach =
      kCrossings * wall.out_rate_hz / (kPassShare * std::min(in_rate_hz, wall.out_rate_hz));
  CardProgress progress;
  while (progress.written < out_frames) {
    if (wall.arrival <= wall.frame + reach) {
      if (progress.taken == in_frames) break;
      int16_t frame[2];
      FrameInChannels(in.data() + progress.taken * in_channels, in_channels, wall.out_channels,
                      frame);
      AddTap(wall, frame, in_rate_hz, in_channels == 2);
      ++progress.taken;
      continue;
    }
    WriteFrame(wall, out.data() + progress.written * wall.out_channels);
    ++progress.written;
  }
  return progress;
}

std::size_t FinishBrickWall(CardBrickWall& wall, std::span<int16_t> out) {
  const std::size_t out_frames = out.size() / wall.out_channels;
  std::size_t written = 0;
  while (written < out_frames && wall.frame < wall.arrival) {
    WriteFrame(wall, out.data() + written * wall.out_channels);
    ++written;
  }
  return written;
}
