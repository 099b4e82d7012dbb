#include "platform/Machine.h"

#include <utility>
#include <vector>

#include "platform/Bios.h"
#include "platform/Console.h"
#include "platform/Program.h"
#include "platform/internal/Machine.h"
#include "platform/internal/MachineState.h"

namespace {

// Waits end early on input and on Wake() (the sound card calls it when the status word falls to
// 0), so the length only bounds how often an idle loop looks around.
constexpr uint64_t kIdleMicros = 5000;
constexpr std::size_t kKeyboardBufferLimit = 256;

MachineRecord* current_machine = nullptr;

void QueueKey(const PcKey& key) {
  std::deque<PcKey>& buffer = TheMachine().keyboard;
  // The BIOS buffer is small and beeps when full; this one is larger, but a flood of pasted
  // text still stops somewhere.
  if (buffer.size() < kKeyboardBufferLimit) buffer.push_back(key);
}

[[noreturn]] void BreakProgram() {
  ConsoleWrite("^C");
  ConsoleWriteLine();
  Halt(255);
}

}  // namespace

MachineRecord& TheMachine() { return *current_machine; }
bool MachineExists() { return current_machine != nullptr; }
void InstallMachine(MachineRecord* machine) { current_machine = machine; }

const MachineConfig& Config() { return current_machine->config; }
HostPort& Host() { return *current_machine->host; }
Clock& MachineClock() { return current_machine->host->GetClock(); }
void DeferStderrLine(std::string line) {
  current_machine->deferred_stderr.push_back(std::move(line));
}

uint16_t DisplaySegment() {
  return Config().adapter == Adapter::Mono ? kMonoSegment : kColourSegment;
}

TextFrame CurrentFrame() {
  const VideoState& video = TheMachine().video;
  TextFrame frame;
  frame.cells = video.page;
  frame.cursor_column = video.cursor_column;
  frame.cursor_row = video.cursor_row;
  frame.cursor_start = video.cursor_start;
  frame.cursor_end = video.cursor_end;
  frame.monochrome = Config().adapter == Adapter::Mono;
  return frame;
}

void HandleHostEvent(const HostEvent& event) {
  switch (event.type) {
    case HostEvent::Type::Key:
      QueueKey(event.key);
      break;
    case HostEvent::Type::Mouse:
      MouseFromHost(event.mouse);
      break;
    case HostEvent::Type::Break:
      BreakProgram();
    case HostEvent::Type::Terminate:
      throw SignalEnd{event.signal};
  }
}

void PumpHost(uint64_t deadline_micros) {
  MachineRecord& machine = TheMachine();
  if (machine.video.changed) {
    machine.video.changed = false;
    machine.host->Present(CurrentFrame());
  }
  std::vector<HostEvent> events;
  machine.host->WaitForEvents(deadline_micros, events);
  for (const HostEvent& event : events) HandleHostEvent(event);
}

void MachineIdle() { PumpHost(MachineClock().NowMicros() + kIdleMicros); }
