// The voice driver's five functions, each a far call to offset 0 of DriverBlock with the
// function number in BX.
#pragma once

#include <cstdint>
#include <span>

#include "platform/sound/VoiceCard.h"

// Function 3. Returns 0 when the driver and its card are ready.
uint16_t DriverInit();

// Function 5: the word the driver keeps non-zero while output runs (and sets to a marker's
// value when it reaches one).
void DriverSetStatusAddress(StatusWord& status_word);

// Function 4: 1 speaker on, 0 off.
void DriverSetSpeaker(uint16_t on);

// Function 6: starts playing the voice data blocks (a voice file without its 26-byte header) in
// the background and returns at once. The driver reads nothing outside `voice_data`.
void DriverStartOutput(std::span<const uint8_t> voice_data);

// Function 12: with mode 0 the running repeat loop ends after its current pass. Returns the
// driver's AX.
uint16_t DriverBreakLoop(uint16_t mode);
