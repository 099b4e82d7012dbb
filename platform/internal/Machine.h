// The machine's shared parts, for the platform's own modules (not for the program).
#pragma once

#include <string>

#include "platform/MachineConfig.h"
#include "platform/host/HostPort.h"

const MachineConfig& Config();
HostPort& Host();
Clock& MachineClock();

// A line for standard error, written after the terminal has been restored at the end.
void DeferStderrLine(std::string line);

// The machine's parts with state of their own are started when a machine is set up (after the
// host and the configuration exist) and stopped when it is taken down, in reverse order, so
// that a test can build one machine after another.
void StartDos();
void StopDos();
void StartVoiceCard();
void StopVoiceCard();
