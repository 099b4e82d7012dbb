#include "screen/Retrace.h"

#include "platform/bios/Bios.h"

void WaitForRetraceOn(StatusReader read_status) {
  // A retrace already under way may end before the access: let it pass and catch the start of
  // the next one, unless the long vertical retrace is running, which leaves time enough.
  for (;;) {
    const uint8_t status = read_status();
    if (status & kRetraceVertical) return;
    if (!(status & kRetraceAny)) break;
  }
  while (!(read_status() & kRetraceAny)) {
  }
}

namespace {
uint8_t ReadStatusPort() { return PortIn(kStatusPort); }
}  // namespace

void WaitForRetrace() { WaitForRetraceOn(ReadStatusPort); }
