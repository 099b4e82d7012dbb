/*
 * Sorts SIGINT from all other signals, which become Terminate, and raises a signal again under its
 * default action.
 */
#include "platform/host/Signals.h"

#include <csignal>

HostEvent SignalEvent(int signal_number) {
  HostEvent event;
  event.type = signal_number == SIGINT ? HostEvent::Type::Break : HostEvent::Type::Terminate;
  event.signal = signal_number;
  return event;
}

void EndBySignal(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}
