#include "platform/bios/Keyboard.h"

#include <deque>

#include "platform/machine/MachineParts.h"

namespace {

// The BIOS buffer is small and beeps when full; this one is larger, but a flood of pasted text
// still stops somewhere.
constexpr std::size_t kBufferLimit = 256;

std::deque<PcKey> type_ahead;

}  // namespace

void QueueKey(const PcKey& key) {
  if (type_ahead.size() < kBufferLimit) type_ahead.push_back(key);
}

bool KeyWaiting() { return !type_ahead.empty(); }

std::optional<PcKey> TakeKey() {
  if (type_ahead.empty()) return std::nullopt;
  PcKey key = type_ahead.front();
  type_ahead.pop_front();
  return key;
}

void StartKeyboard() { type_ahead.clear(); }
void StopKeyboard() { type_ahead.clear(); }
