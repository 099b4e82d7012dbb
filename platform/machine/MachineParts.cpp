#include "platform/machine/MachineParts.h"

#include <array>

namespace {

struct MachinePart {
  void (*start)();
  void (*stop)();
};

// The hardware first, then the run-time and DOS that sit on it, then the sound card, whose
// driver takes its memory from DOS and reports through the host.
constexpr std::array kParts{
    MachinePart{StartDisplay, StopDisplay},     MachinePart{StartPorts, StopPorts},
    MachinePart{StartKeyboard, StopKeyboard},   MachinePart{StartMouse, StopMouse},
    MachinePart{StartEventPump, StopEventPump}, MachinePart{StartConsole, StopConsole},
    MachinePart{StartHeap, StopHeap},           MachinePart{StartDosMemory, StopDosMemory},
    MachinePart{StartDosDrive, StopDosDrive},   MachinePart{StartDosFiles, StopDosFiles},
    MachinePart{StartVoiceCard, StopVoiceCard},
};

MachineRecord* current_machine = nullptr;

}  // namespace

bool MachineExists() { return current_machine != nullptr; }
const MachineConfig& Config() { return current_machine->config; }
HostPort& Host() { return *current_machine->host; }
Clock& MachineClock() { return current_machine->host->GetClock(); }

void DeferStderrLine(std::string line) {
  current_machine->deferred_stderr.push_back(std::move(line));
}
const std::vector<std::string>& DeferredStderrLines() { return current_machine->deferred_stderr; }

void StartMachine(MachineRecord& record) {
  current_machine = &record;
  for (const MachinePart& part : kParts) part.start();
}

void StopMachine() {
  for (auto part = kParts.rbegin(); part != kParts.rend(); ++part) part->stop();
  current_machine = nullptr;
}
