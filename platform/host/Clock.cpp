/*
 * Reads the steady clock in microseconds, and moves virtual time by hand, with the listeners run
 * inside that call.
 */
#include "platform/host/Clock.h"

#include <chrono>
#include <utility>

uint64_t RealClock::NowMicros() const {
  const auto since_boot = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(since_boot).count());
}

void VirtualClock::AdvanceTo(uint64_t micros) {
  if (micros <= now_micros_) return;
  const uint64_t from = now_micros_;
  // Set before the listeners run, so NowMicros() already gives them the new time.
  now_micros_ = micros;
  for (const Listener& listener : listeners_) listener(from, micros);
}

void VirtualClock::AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
