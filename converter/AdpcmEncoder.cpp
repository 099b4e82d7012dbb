#include "converter/AdpcmEncoder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Codes are decided in chunks of this many (a whole number of bytes of every codec), each
// searched together with the look-ahead after it.
constexpr std::size_t kChunkCodes = 4092;

struct CodeSet {
  std::array<uint8_t, 16> codes{};
  int count = 0;
};

CodeSet AllCodes(int bits) {
  CodeSet set;
  set.count = 1 << bits;
  for (int code = 0; code < set.count; ++code) set.codes[code] = static_cast<uint8_t>(code);
  return set;
}

// The 2.6-bit codec's third code has two bits, stored shifted left by one.
CodeSet ShiftedTwoBitCodes() {
  CodeSet set;
  set.count = 4;
  for (int code = 0; code < 4; ++code) set.codes[code] = static_cast<uint8_t>(code << 1);
  return set;
}

int CodeBits(VocCodec codec) {
  return codec == VocCodec::Adpcm4 ? 4 : codec == VocCodec::Adpcm26 ? 3 : 2;
}

// The codes that the byte's `slot`-th code (from its top bits) can be.
const CodeSet& CodesAt(VocCodec codec, int slot) {
  static const CodeSet kFour = AllCodes(4), kThree = AllCodes(3), kTwo = AllCodes(2),
                       kShifted = ShiftedTwoBitCodes();
  switch (codec) {
    case VocCodec::Adpcm4:
      return kFour;
    case VocCodec::Adpcm26:
      return slot < 2 ? kThree : kShifted;
    default:
      return kTwo;
  }
}

uint8_t PackByte(VocCodec codec, std::span<const uint8_t> codes) {
  switch (codec) {
    case VocCodec::Adpcm4:
      return static_cast<uint8_t>(codes[0] << 4 | codes[1]);
    case VocCodec::Adpcm26:
      return static_cast<uint8_t>(codes[0] << 5 | codes[1] << 2 | codes[2] >> 1);
    default:
      return static_cast<uint8_t>(codes[0] << 6 | codes[1] << 4 | codes[2] << 2 | codes[3]);
  }
}

// True when the code would move the sample outside 0..255, where decoders part: the card and
// ours clamp, SoX lets its state run a step past the top.
bool CodeClamps(VocCodec codec, uint8_t code, const AdpcmState& state) {
  const int sign_bit = 1 << (CodeBits(codec) - 1);
  const int step = AdpcmStep(codec, code & (sign_bit - 1), state.level);
  const int moved = (code & sign_bit) ? state.sample - step : state.sample + step;
  return moved < 0 || moved > 255;
}

// A decoder state (sample and level) as one number, for tables indexed by state.
constexpr std::size_t kLevels = 8;
constexpr std::size_t kStates = 256 * kLevels;

std::size_t StateKey(const AdpcmState& state) { return state.sample * kLevels + state.level; }

// Where each code takes each decoder state, found once by asking the decoder itself, so that
// the search follows it exactly without calling it a thousand times a sample.
class AdpcmMoves {
 public:
  struct Move {
    uint8_t sample = 0;
    uint8_t level = 0;
    bool allowed = false;  // false: the code needs the clamp
  };

  explicit AdpcmMoves(VocCodec codec) : moves_(kStates * kCodes) {
    for (std::size_t key = 0; key < kStates; ++key) {
      const AdpcmState from{static_cast<uint8_t>(key / kLevels),
                            static_cast<uint8_t>(key % kLevels)};
      for (int code = 0; code < (1 << CodeBits(codec)); ++code) {
        AdpcmState to = from;
        DecodeAdpcmCode(codec, static_cast<uint8_t>(code), to);
        moves_[key * kCodes + code] = {to.sample, to.level,
                                       !CodeClamps(codec, static_cast<uint8_t>(code), from)};
      }
    }
  }

  const Move& From(std::size_t key, uint8_t code) const { return moves_[key * kCodes + code]; }

 private:
  static constexpr std::size_t kCodes = 16;
  std::vector<Move> moves_;
};

// A trellis over decoder states: after each code it keeps, for each state reached, the
// cheapest way there (states that are the same have the same future), and of those the
// cheapest `paths`; the cost is the squared distance of the decoded samples to the target.
class AdpcmTrellis {
 public:
  AdpcmTrellis(VocCodec codec, const AdpcmSearch& search)
      : codec_(codec),
        moves_(codec),
        per_byte_(AdpcmCodesPerByte(codec)),
        paths_(static_cast<std::size_t>(std::max(1, search.paths))) {}

  // Searches codes for `target` from `start` (at the start of a byte) and appends the first
  // `commit` codes of the cheapest path to `codes`; returns the state they lead to.
  AdpcmState Decide(AdpcmState start, std::span<const float> target, std::size_t commit,
                    std::vector<uint8_t>& codes) {
    live_.assign(1, {StateKey(start), 0.0, 0, 0});
    history_.resize(target.size() * paths_);
    for (std::size_t at = 0; at < target.size(); ++at) Advance(at, target[at]);
    std::size_t path = BestLivePath();
    std::vector<uint8_t> decided(target.size());
    for (std::size_t at = target.size(); at-- > 0;) {
      decided[at] = history_[at * paths_ + path].code;
      path = history_[at * paths_ + path].parent;
    }
    AdpcmState state = start;
    for (std::size_t at = 0; at < commit; ++at) {
      DecodeAdpcmCode(codec_, decided[at], state);
      codes.push_back(decided[at]);
    }
    return state;
  }

 private:
  struct Node {
    std::size_t state;  // StateKey
    double cost;
    uint16_t parent;  // index of the path it extends, among those kept after the code before
    uint8_t code;
  };
  struct Link {
    uint16_t parent = 0;
    uint8_t code = 0;
  };

  void Advance(std::size_t at, float target) {
    const CodeSet& set = CodesAt(codec_, static_cast<int>(at % per_byte_));
    ++generation_;
    next_.clear();
    for (std::size_t from = 0; from < live_.size(); ++from) {
      for (int i = 0; i < set.count; ++i) {
        const uint8_t code = set.codes[i];
        const AdpcmMoves::Move& move = moves_.From(live_[from].state, code);
        if (!move.allowed) continue;
        const double error = move.sample - target;
        Offer({move.sample * kLevels + move.level, live_[from].cost + error * error,
               static_cast<uint16_t>(from), code});
      }
    }
    if (next_.size() > paths_) {
      std::nth_element(next_.begin(), next_.begin() + static_cast<std::ptrdiff_t>(paths_),
                       next_.end(), [](const Node& a, const Node& b) { return a.cost < b.cost; });
      next_.resize(paths_);
    }
    for (std::size_t i = 0; i < next_.size(); ++i) {
      history_[at * paths_ + i] = {next_[i].parent, next_[i].code};
    }
    live_.swap(next_);
  }

  // Keeps the node unless a cheaper one already reached its state.
  void Offer(const Node& node) {
    const std::size_t key = node.state;
    if (seen_generation_[key] == generation_) {
      Node& held = next_[seen_index_[key]];
      if (node.cost < held.cost) held = node;
      return;
    }
    seen_generation_[key] = generation_;
    seen_index_[key] = next_.size();
    next_.push_back(node);
  }

  std::size_t BestLivePath() const {
    const auto best = std::min_element(
        live_.begin(), live_.end(), [](const Node& a, const Node& b) { return a.cost < b.cost; });
    return static_cast<std::size_t>(best - live_.begin());
  }

  VocCodec codec_;
  AdpcmMoves moves_;
  std::size_t per_byte_;
  std::size_t paths_;
  std::vector<Node> live_, next_;
  std::vector<Link> history_;
  uint32_t generation_ = 0;
  std::array<uint32_t, kStates> seen_generation_{};
  std::array<std::size_t, kStates> seen_index_{};
};

uint8_t NearestSample(float value) {
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

int AdpcmCodesPerByte(VocCodec codec) {
  return codec == VocCodec::Adpcm4 ? 2 : codec == VocCodec::Adpcm26 ? 3 : 4;
}

std::size_t AdpcmSamplesInBytes(VocCodec codec, std::size_t bytes) {
  return bytes == 0 ? 0 : 1 + (bytes - 1) * static_cast<std::size_t>(AdpcmCodesPerByte(codec));
}

std::size_t AdpcmBytesForSamples(VocCodec codec, std::size_t samples) {
  if (samples == 0) return 0;
  const auto per_byte = static_cast<std::size_t>(AdpcmCodesPerByte(codec));
  return 1 + (samples - 1 + per_byte - 1) / per_byte;
}

std::vector<uint8_t> EncodeAdpcm(VocCodec codec, std::span<const float> target,
                                 const AdpcmSearch& search) {
  const uint8_t reference = NearestSample(target[0]);
  const std::size_t per_byte = static_cast<std::size_t>(AdpcmCodesPerByte(codec));
  // The codes after the reference, the last byte filled by holding the last sample.
  std::vector<float> wanted(target.begin() + 1, target.end());
  wanted.resize((wanted.size() + per_byte - 1) / per_byte * per_byte, target.back());

  std::vector<uint8_t> codes;
  codes.reserve(wanted.size());
  AdpcmTrellis trellis(codec, search);
  AdpcmState state{reference, 0};
  for (std::size_t at = 0; at < wanted.size();) {
    const std::size_t span = std::min(wanted.size() - at, kChunkCodes + search.look_ahead);
    const std::size_t commit = at + span == wanted.size() ? span : kChunkCodes;
    state = trellis.Decide(state, std::span(wanted).subspan(at, span), commit, codes);
    at += commit;
  }

  std::vector<uint8_t> out{reference};
  for (std::size_t at = 0; at < codes.size(); at += per_byte) {
    out.push_back(PackByte(codec, std::span(codes).subspan(at, per_byte)));
  }
  return out;
}
