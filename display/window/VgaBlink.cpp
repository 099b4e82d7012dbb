#include "display/window/VgaBlink.h"

namespace {

// Frames per microsecond as a fraction: 25,175,000 / (800 x 449) / 1,000,000, reduced.
constexpr uint64_t kFramesNumerator = 1007;
constexpr uint64_t kMicrosDenominator = 14'368'000;
constexpr uint64_t kFramesPerCursorPhase = 8;
constexpr uint64_t kFramesPerCharacterPhase = 16;

uint64_t FrameAt(uint64_t micros) { return micros * kFramesNumerator / kMicrosDenominator; }

// The first microsecond of `frame`.
uint64_t StartOfFrame(uint64_t frame) {
  return (frame * kMicrosDenominator + kFramesNumerator - 1) / kFramesNumerator;
}

}  // namespace

BlinkPhases BlinkPhasesAt(uint64_t micros) {
  const uint64_t frame = FrameAt(micros);
  return BlinkPhases{(frame / kFramesPerCharacterPhase) % 2 == 0,
                     (frame / kFramesPerCursorPhase) % 2 == 0};
}

uint64_t NextBlinkChangeMicros(uint64_t micros) {
  // Every character phase change is also a cursor phase change.
  const uint64_t next_frame = (FrameAt(micros) / kFramesPerCursorPhase + 1) * kFramesPerCursorPhase;
  return StartOfFrame(next_frame);
}
