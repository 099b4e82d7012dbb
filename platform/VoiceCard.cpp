/*
 * Answers each voice driver call with AX = 1, whatever its function.
 */
#include "platform/VoiceCard.h"

#include "platform/internal/Machine.h"

void StartVoiceCard() {}
void StopVoiceCard() {}

void CallVoiceDriver(uint16_t, DriverCall& call) { call.ax = 1; }
