// The sound card's own output stage: what a model of Sound Blaster did to the samples between
// its DMA and its line out, rendered at the output's rate.
//
// The 8-bit cards (SB 1.x, 2.0, Pro) latch each sample on their DAC's clock (45,454 Hz) and hold
// it until the next one arrives: a zero-order hold, whose images of the sound above the voice's
// rate are the sound of a low-rate voice on those cards. A fixed analogue low-pass follows: a
// second-order one at 3.8 kHz (SB 1.x), 4.8 kHz (SB 2.0) and 3.2 kHz (SB Pro), all taken here as
// Butterworth responses. The SB 16 instead interpolates, with a brick wall at half the voice's
// rate. `Clean` is no card at all: the stream's own linear resampler, untouched.
//
// The hold is exact: each sample holds from the DAC tick at which it arrives to the tick at which
// the next one does, at any rate and across rate changes, and the staircase is integrated over
// each output frame. The filters run in double precision on coefficients computed for the
// output's rate; their state lives across rate changes (the output's rate never changes inside
// a play), and values too small to matter are flushed, so that silence never turns into a run of
// denormal arithmetic. Pure code; the record holds everything, so rendering never allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/sound/CardBrickWall.h"

enum class CardModel : uint8_t { Clean, Sb1, Sb2, SbPro, Sb16 };

std::optional<CardModel> CardModelNamed(std::string_view name);
std::string_view CardModelName(CardModel model);

inline constexpr double kCardDacRateHz = 45454;
// A rate that holds the images an 8-bit card's DAC makes up to half its clock (22.7 kHz; above
// it its own steps and filter leave little), and the brick wall of an SB 16 at its fastest voice.
inline constexpr double kCardRecordingRateHz = 48000;

// The corner of the model's analogue low-pass; 0 for the models without one.
double CardLowPassHz(CardModel model);

// The rate a play asks of an output that can take any (a WAV file): the voice's own when there
// is no card to hear, else one that can hold the card's sound.
double CardPlayRate(CardModel model, double voice_rate_hz);

// A frame of `in_channels` samples in the output's channels (1 or 2): mono doubled, or stereo
// mixed down. `frame[1]` repeats `frame[0]` when the output is mono.
void FrameInChannels(const int16_t* in, uint8_t in_channels, uint8_t out_channels,
                     int16_t frame[2]);

// A level as a 16-bit sample: clamped, rounded half away from zero (as std::lround, which is a
// call into the maths library and a good part of a model's time).
inline int16_t ToCardSample(double value) {
  if (value >= 32767) return 32767;
  if (value <= -32768) return -32768;
  return static_cast<int16_t>(value >= 0 ? value + 0.5 : value - 0.5);
}

// The DAC: the held sample and the output frame whose integral of the staircase is under way.
// Times are in DAC ticks.
struct CardHold {
  double ticks_per_frame = 1;
  double arrival = 0;    // when the next sample reaches the DAC; it shows from the tick after
  double position = 0;   // the staircase is integrated up to here
  double frame_end = 1;  // of the output frame being integrated
  double held[2] = {};
  double sum[2] = {};
};

// A second-order low-pass, one state per channel (transposed direct form II).
struct CardLowPass {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double z1[2] = {}, z2[2] = {};
};

struct CardOutput {
  CardModel model = CardModel::Clean;
  double out_rate_hz = 48000;
  uint8_t out_channels = 2;
  CardHold hold;
  CardLowPass low_pass;
  CardBrickWall brick_wall;
};

void StartCardOutput(CardOutput& card, CardModel model, double out_rate_hz, uint8_t out_channels);

// Takes frames of `in_channels` interleaved samples at `in_rate_hz` and writes output frames,
// until the input is used up or `out` is full. Not for `Clean`.
CardProgress RenderCard(CardOutput& card, std::span<const int16_t> in, uint8_t in_channels,
                        double in_rate_hz, std::span<int16_t> out);

// After the last input frame: the rest of its sound. Fewer frames than fit means it has ended.
std::size_t FinishCard(CardOutput& card, std::span<int16_t> out);
