#include "converter/PcmEncoders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/sound/VocCodecs.h"

namespace {

// `value` in steps, rounded (after the dither, if any) and held inside the codec's range. A
// value on a step already loses nothing by the rounding, so it gets no dither: silence stays
// silent instead of turning into hiss.
long Quantise(double value, TpdfDither* dither, long lowest, long highest) {
  if (dither != nullptr && value != std::nearbyint(value)) value += dither->Next();
  return std::clamp(std::lround(value), lowest, highest);
}

// The 256 codes of a companding codec in the order of the values they decode to.
using CodeTable = std::array<std::pair<int16_t, uint8_t>, 256>;

CodeTable SortedCodes(int16_t (*decode)(uint8_t)) {
  CodeTable table;
  for (int code = 0; code < 256; ++code) {
    table[code] = {decode(static_cast<uint8_t>(code)), static_cast<uint8_t>(code)};
  }
  std::sort(table.begin(), table.end());
  return table;
}

uint8_t NearestCode(const CodeTable& table, float sample) {
  const double value = std::clamp(sample * 32768.0, -32768.0, 32767.0);
  auto above = std::lower_bound(table.begin(), table.end(), value,
                                [](const auto& entry, double v) { return entry.first < v; });
  if (above == table.begin()) return above->second;
  if (above == table.end()) return table.back().second;
  const auto below = above - 1;
  return value - below->first <= above->first - value ? below->second : above->second;
}

std::vector<uint8_t> EncodeCompanded(std::span<const float> samples, const CodeTable& table) {
  std::vector<uint8_t> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) out[i] = NearestCode(table, samples[i]);
  return out;
}

}  // namespace

// xorshift32: plenty for dither, and the same on every machine.
float TpdfDither::Uniform() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<float>(state_ >> 8) / 16777216.0f - 0.5f;
}

float TpdfDither::Next() { return Uniform() + Uniform(); }

std::vector<uint8_t> EncodePcm8(std::span<const float> samples, TpdfDither* dither) {
  std::vector<uint8_t> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    out[i] = static_cast<uint8_t>(Quantise(128.0 + 128.0 * samples[i], dither, 0, 255));
  }
  return out;
}

std::vector<uint8_t> EncodePcm16(std::span<const float> samples, TpdfDither* dither) {
  std::vector<uint8_t> out;
  out.reserve(2 * samples.size());
  for (const float sample : samples) {
    const auto value = static_cast<uint16_t>(Quantise(32768.0 * sample, dither, -32768, 32767));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
  }
  return out;
}

std::vector<uint8_t> EncodeALaw(std::span<const float> samples) {
  static const CodeTable kTable = SortedCodes(ALawToLinear);
  return EncodeCompanded(samples, kTable);
}

std::vector<uint8_t> EncodeMuLaw(std::span<const float> samples) {
  static const CodeTable kTable = SortedCodes(MuLawToLinear);
  return EncodeCompanded(samples, kTable);
}
