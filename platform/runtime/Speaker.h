// The PC speaker's tone as the run-time's Sound and NoSound left it: kept, never sounded.
#pragma once

#include <cstdint>

uint16_t SpeakerHertz();  // 0 while silent
