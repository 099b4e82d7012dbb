#include "platform/host/Signals.h"

#include <csignal>

void EndBySignal(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}
