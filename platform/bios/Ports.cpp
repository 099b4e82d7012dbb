#include "platform/bios/Ports.h"

#include "platform/bios/Bios.h"
#include "platform/machine/MachineParts.h"
#include "platform/machine/MachineState.h"

namespace {

struct PortState {
  uint32_t status_reads = 0;
  bool interrupts_enabled = true;
};

PortState ports;

// A display that draws: mostly scanning, now and then a horizontal retrace (bit 0), and once per
// frame a vertical retrace (bits 3 and 0).
uint8_t ModelledStatus(uint32_t reads) {
  uint32_t phase = reads % 64;
  if (phase == 0) return 0x09;
  return (phase % 4 == 0) ? 0x01 : 0x00;
}

}  // namespace

uint8_t PortIn(uint16_t port) {
  if (port != kStatusPort) return 0xFF;
  ++ports.status_reads;
  if (const std::optional<uint8_t> answer = Host().DisplayStatus()) return *answer;
  return ModelledStatus(ports.status_reads);
}

void DisableInterrupts() { ports.interrupts_enabled = false; }
void EnableInterrupts() { ports.interrupts_enabled = true; }

uint32_t StatusPortReads() { return ports.status_reads; }
bool InterruptsEnabled() { return ports.interrupts_enabled; }

void StartPorts() { ports = PortState{}; }
void StopPorts() { ports = PortState{}; }
