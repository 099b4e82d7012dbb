// The BIOS keyboard's type-ahead buffer, filled by the host's keys and emptied by the run-time's
// key reads.
#pragma once

#include <optional>

#include "platform/host/HostPort.h"

void QueueKey(const PcKey& key);
bool KeyWaiting();
std::optional<PcKey> TakeKey();
