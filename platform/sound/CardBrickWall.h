// The SB 16's output stage: band-limited interpolation of the voice's samples at the output's
// times, a Kaiser-windowed sinc whose cut-off stands just below half the voice's rate (or of the
// output's, when that is lower), so that nothing of the voice's images is left above it.
//
// Each sample is a tap that carries its own rate's kernel, so that a rate change needs nothing
// reset: across it the two rates' kernels overlap and the sound goes on. Where every tap within
// reach of a frame shares one rate at or below the output's (nearly always), the frame is a dot
// product with a precomputed bank of the kernel at 256 phases; elsewhere each tap's weight is
// looked up on its own. Pure code; the record holds everything, so rendering never allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct CardBrickWall {
  static constexpr std::size_t kCapacity = 1024;
  // Taps kept at most: enough for a voice up to seven times the output's rate; faster ones
  // lose the far ends of their kernels.
  static constexpr std::size_t kMaxTaps = 512;
  double out_rate_hz = 48000;
  uint8_t out_channels = 2;
  // The taps [begin, end), in the order they came, one array per field.
  std::array<float, kCapacity> left{};
  std::array<float, kCapacity> right{};
  std::array<double, kCapacity> time{};       // in output frames
  std::array<double, kCapacity> scale{};      // the kernel's height at the tap's rate
  std::array<double, kCapacity> crossings{};  // zero crossings of its kernel per output frame
  std::array<uint32_t, kCapacity> run{};      // taps of one run came at one rate
  std::size_t begin = 0;
  std::size_t end = 0;
  uint32_t runs = 0;
  double run_rate_hz = 0;
  bool run_in_stereo = false;  // a mono voice has its right channel the same as its left
  double arrival = 0;          // the time of the next sample
  double frame = 0;            // the time of the next output frame
};

void StartBrickWall(CardBrickWall& wall, double out_rate_hz, uint8_t out_channels);

struct CardProgress {
  std::size_t taken = 0;    // input frames
  std::size_t written = 0;  // output frames
};

// Takes frames of `in_channels` interleaved samples at `in_rate_hz` until they are used up or
// `out` is full.
CardProgress RenderBrickWall(CardBrickWall& wall, std::span<const int16_t> in, uint8_t in_channels,
                             double in_rate_hz, std::span<int16_t> out);

// After the last sample: the frames up to the end of its time.
std::size_t FinishBrickWall(CardBrickWall& wall, std::span<int16_t> out);
