#include "platform/machine/EventPump.h"

#include <vector>

#include "platform/bios/Display.h"
#include "platform/bios/Keyboard.h"
#include "platform/machine/MachineParts.h"
#include "platform/machine/MachineState.h"
#include "platform/mouse/MouseEvents.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/Program.h"

namespace {

// A poll loop's waits: short while it may be a loop that is about to find something (the main
// screen counts idle passes between its messages), long once it has found nothing for a while.
constexpr uint64_t kShortPollMicros = 1000;
constexpr uint32_t kShortPolls = 20;
constexpr uint64_t kLongPollMicros = 250'000;
// ReadKey's wait ends on input; the length only bounds how long a host may go unasked.
constexpr uint64_t kKeyWaitMicros = 250'000;

struct PumpState {
  uint32_t empty_polls = 0;       // polls in a row that found nothing, with no wait between
  bool waited_since_poll = true;  // the machine waited for something else since the last poll
};

PumpState pump;

[[noreturn]] void BreakProgram() {
  ConsoleWrite("^C");
  ConsoleWriteLine();
  Halt(255);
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

// Gives the host the current frame when it changed, then waits on it until `deadline_micros`
// (or earlier: see HostPort::WaitForEvents) and handles what arrived. Returns whether anything
// did.
bool PumpHost(uint64_t deadline_micros, bool for_input) {
  DisplayState& display = Display();
  if (display.changed) {
    display.changed = false;
    Host().Present(CurrentFrame());
  }
  std::vector<HostEvent> events;
  Host().WaitForEvents(deadline_micros, WaitReason{for_input, KeyWaiting()}, events);
  for (const HostEvent& event : events) HandleHostEvent(event);
  return !events.empty();
}

uint64_t NowMicros() { return MachineClock().NowMicros(); }

}  // namespace

void WaitMicros(uint64_t micros) {
  const uint64_t deadline = NowMicros() + micros;
  do {
    PumpHost(deadline, false);
  } while (NowMicros() < deadline);
  pump.waited_since_poll = true;
}

void WaitForKey() {
  while (!KeyWaiting()) PumpHost(NowMicros() + kKeyWaitMicros, true);
  pump.waited_since_poll = true;
}

void PollMachine(PollFor what) {
  uint64_t wait_micros = 0;
  if (pump.waited_since_poll) {
    pump.empty_polls = 0;
  } else {
    ++pump.empty_polls;
    wait_micros = pump.empty_polls <= kShortPolls ? kShortPollMicros : kLongPollMicros;
  }
  pump.waited_since_poll = false;
  if (PumpHost(NowMicros() + wait_micros, what == PollFor::Key)) pump.empty_polls = 0;
}

void PollAnswered() {
  pump.empty_polls = 0;
  pump.waited_since_poll = true;
}

void StartEventPump() { pump = PumpState{}; }
void StopEventPump() { pump = PumpState{}; }
