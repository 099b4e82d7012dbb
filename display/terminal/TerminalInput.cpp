#include "display/terminal/TerminalInput.h"

#include <algorithm>
#include <limits>
#include <utility>

void TerminalInput::AwaitAnswers(uint64_t asked_micros) {
  awaiting_answers_ = true;
  asked_micros_ = asked_micros;
}

void TerminalInput::Take(std::span<const uint8_t> bytes, uint64_t now,
                         std::vector<HostEvent>& out) {
  if (!awaiting_answers_) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  } else {
    const bool escape_waited =
        replies_.HoldsLoneEscape() && now - last_input_micros_ >= kEscapeTimeoutMicros;
    const std::size_t before = pending_.size();
    const std::size_t released = replies_.Scan(bytes, pending_);
    if (escape_waited && released > 0) {
      // The ESC held over a pause began no answer: it stood alone, the Escape key, and is no
      // Alt for what came after the pause.
      const std::vector<uint8_t> after(pending_.begin() + static_cast<std::ptrdiff_t>(before) + 1,
                                       pending_.end());
      pending_.resize(before + 1);
      Decode(true, out);
      pending_.insert(pending_.end(), after.begin(), after.end());
    }
    if (replies_.Answers().complete) EndAnswers();
  }
  last_input_micros_ = now;
  Decode(false, out);
}

void TerminalInput::Tick(uint64_t now, std::vector<HostEvent>& out) {
  if (awaiting_answers_ && now - asked_micros_ >= kLateAnswerMicros) EndAnswers();
  if (PendingTimesOut() && now - last_input_micros_ >= kEscapeTimeoutMicros) Decode(true, out);
}

// An unfinished sequence times out, unless the scanner holds an ESC that may go on with it
// (ESC, then the ESC held: Alt-Escape once the held one is known to begin no answer).
bool TerminalInput::PendingTimesOut() const {
  return !pending_.empty() && !replies_.HoldsLoneEscape();
}

uint64_t TerminalInput::NextDeadline() const {
  uint64_t deadline = std::numeric_limits<uint64_t>::max();
  if (PendingTimesOut()) deadline = last_input_micros_ + kEscapeTimeoutMicros;
  if (awaiting_answers_) deadline = std::min(deadline, asked_micros_ + kLateAnswerMicros);
  return deadline;
}

bool TerminalInput::TakeAnswersEnded() { return std::exchange(answers_ended_, false); }

void TerminalInput::EndAnswers() {
  awaiting_answers_ = false;
  answers_ended_ = true;
  replies_.Close(pending_);
}

void TerminalInput::Decode(bool timed_out, std::vector<HostEvent>& out) {
  decoder_.DecodeAvailable(pending_, timed_out, out);
}
