// The one machine that exists at a time: its configuration, the host it is connected to, and
// the lines it has for standard error. Reached only by the machine's own modules; each part of
// the machine keeps its own state in its own module.
#pragma once

#include <string>
#include <vector>

#include "platform/host/HostPort.h"
#include "platform/machine/MachineConfig.h"

struct MachineRecord {
  MachineConfig config;
  HostPort* host = nullptr;
  std::vector<std::string> deferred_stderr;
};

bool MachineExists();
const MachineConfig& Config();
HostPort& Host();
Clock& MachineClock();

// A line for standard error, written after the terminal has been restored at the end.
void DeferStderrLine(std::string line);
const std::vector<std::string>& DeferredStderrLines();

// What ends the program when the host was told to terminate by a signal.
struct SignalEnd {
  int signal;
};
