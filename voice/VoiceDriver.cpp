#include "voice/VoiceDriver.h"

#include "platform/VoiceCard.h"
#include "voice/Voice.h"

namespace {

constexpr uint16_t kFunctionInit = 3;
constexpr uint16_t kFunctionSpeaker = 4;
constexpr uint16_t kFunctionStatusAddress = 5;
constexpr uint16_t kFunctionStartOutput = 6;
constexpr uint16_t kFunctionBreakLoop = 12;

uint16_t CallDriver(DriverCall& call) {
  CallVoiceDriver(DriverBlock.segment, call);
  return call.ax;
}

}  // namespace

uint16_t DriverInit() {
  DriverCall call;
  call.bx = kFunctionInit;
  return CallDriver(call);
}

void DriverSetStatusAddress(std::atomic<uint16_t>& status_word) {
  DriverCall call;
  call.bx = kFunctionStatusAddress;
  call.status_word = &status_word;
  CallDriver(call);
}

void DriverSetSpeaker(uint16_t on) {
  DriverCall call;
  call.bx = kFunctionSpeaker;
  call.ax = on;
  CallDriver(call);
}

void DriverStartOutput(std::span<const uint8_t> voice_data) {
  DriverCall call;
  call.bx = kFunctionStartOutput;
  call.voice_data = voice_data;
  CallDriver(call);
}

uint16_t DriverBreakLoop(uint16_t mode) {
  DriverCall call;
  call.bx = kFunctionBreakLoop;
  call.ax = mode;
  return CallDriver(call);
}
