// Time for the machine: the real monotonic clock, or a virtual one for tests that jumps ahead
// at once whenever the machine waits, and tells its listeners (the paced audio outputs) how far;
// and the calendar time that files carry.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// A moment in local time, as a file's modification time is shown.
struct CalendarTime {
  int year = 1980;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t NowMicros() const = 0;
  virtual bool IsVirtual() const = 0;
};

class RealClock final : public Clock {
 public:
  uint64_t NowMicros() const override;
  bool IsVirtual() const override { return false; }
};

class VirtualClock final : public Clock {
 public:
  using Listener = std::function<void(uint64_t from_micros, uint64_t to_micros)>;

  uint64_t NowMicros() const override { return now_micros_; }
  bool IsVirtual() const override { return true; }

  // Moves time forward to `micros` (never back), calling every listener on the caller's thread.
  void AdvanceTo(uint64_t micros);
  void AddListener(Listener listener);

 private:
  uint64_t now_micros_ = 0;
  std::vector<Listener> listeners_;
};
