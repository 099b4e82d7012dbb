// The voice module: start-up of the voice driver (DOS memory, loading and checking
// CT-VOICE.DRV, starting the driver) and the fatal error report that ends the program when
// voice output cannot work.
#pragma once

#include <cstdint>

#include "platform/runtime/CountedString.h"
#include "platform/sound/VoiceCard.h"
#include "voice/DosMemory.h"

inline constexpr uint16_t kDriverBlockBytes = 2500;  // DOS gives 157 paragraphs (2512 bytes)

// Start of the DOS block holding the driver image, and the driver's entry point.
extern FarPointer DriverBlock;
// First the result of the block's allocation; from DriverSetStatusAddress on, written by the
// driver only: non-zero while output runs. Read it afresh on every poll.
extern StatusWord VoiceStatus;
// DriverInit returned 0.
extern bool DriverReady;

// The voice module's initialiser. May end the program with FatalError.
void InitVoice();

// Writes "The Following Error Has Occurred: " + message and the remedy line where the console
// cursor stands, in light grey on black, and ends the program with exit code 1.
[[noreturn]] void FatalError(const String255& message);

// Reads prefix + "CT-VOICE.DRV" into DriverBlock and checks its signature.
void LoadDriver(const String255& prefix);
