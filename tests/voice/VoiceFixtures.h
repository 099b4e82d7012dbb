// Voice files made to order for the voice module's tests, and the fatal report they expect.
#pragma once

#include <cstdint>
#include <string>

#include "support/TestDrive.h"

// A voice file of `size` bytes: the 26-byte header (version 1.10) and one type 1 block whose
// time constant (byte 30) is `rate_byte`, with no end block: its pack byte and samples are bytes
// that follow from `seed`, so that two files differ. Below 32 bytes the file is cut short.
Bytes MakeVoiceFile(std::size_t size, uint8_t rate_byte, uint8_t seed = 1);

// The two lines of the fatal report, as the console wrote them.
std::string FatalReport(const std::string& message);
