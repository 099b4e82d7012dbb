/*
 * Each wrapper puts its function number in BX, adds its argument and goes through CallDriver. The
 * segment is read from DriverBlock on every call, so LoadDriver must have filled the block first.
 */
#include "voice/VoiceDriver.h"

#include "platform/sound/VoiceCard.h"
#include "voice/Voice.h"

namespace {

uint16_t CallDriver(DriverCall& call) {
  CallVoiceDriver(DriverBlock.segment, call);
  return call.ax;
}

}  // namespace

uint16_t DriverInit() {
  DriverCall call;
  call.bx = VoiceDriverFunction::kInitialise;
  return CallDriver(call);
}

void DriverSetStatusAddress(StatusWord& status_word) {
  DriverCall call;
  call.bx = VoiceDriverFunction::kSetStatusAddress;
  // The driver goes on writing to this word after the call returns, so it must outlive the output;
  // InitVoice passes the global VoiceStatus.
  call.status_word = &status_word;
  CallDriver(call);
}

void DriverSetSpeaker(uint16_t on) {
  DriverCall call;
  call.bx = VoiceDriverFunction::kSpeaker;
  call.ax = on;
  CallDriver(call);
}

void DriverStartOutput(std::span<const uint8_t> voice_data) {
  DriverCall call;
  call.bx = VoiceDriverFunction::kStartOutput;
  call.voice_data = voice_data;
  CallDriver(call);
}

uint16_t DriverBreakLoop(uint16_t mode) {
  DriverCall call;
  call.bx = VoiceDriverFunction::kBreakLoop;
  call.ax = mode;
  return CallDriver(call);
}
