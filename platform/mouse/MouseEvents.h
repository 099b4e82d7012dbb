// The mouse driver's side of the host's pointer reports, for the machine's event pump.
#pragma once

#include "platform/host/HostPort.h"

// The host's pointer moved or a button changed: the driver's own pointer moves by as much.
void MouseFromHost(const MouseReport& report);
