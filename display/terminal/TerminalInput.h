// What a terminal sends, in time: while the answers to the start-up questions are awaited they
// are taken out of it (TerminalQuery.h), and the rest is decoded into keys and mouse reports
// (InputDecoder.h), a lone ESC becoming the Escape key once the escape time-out passed.
//
// The answers are awaited from the moment the questions were asked until the last answer
// (DA1) came, or kLateAnswerMicros at most: a slow link brings them late, cut anywhere, and
// they are still no keys. An answer unfinished when the wait ends is dropped. Keys typed
// meanwhile come out in order. Pure: the caller reads, keeps the clock and says when.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "display/terminal/InputDecoder.h"
#include "display/terminal/TerminalQuery.h"
#include "platform/host/HostPort.h"

// How long answers are awaited at most after the questions.
constexpr uint64_t kLateAnswerMicros = 2'000'000;

class TerminalInput {
 public:
  // The questions were asked at `asked_micros`: answers are awaited from then on.
  void AwaitAnswers(uint64_t asked_micros);

  // Bytes read at `now`; the events they complete are appended to `out`.
  void Take(std::span<const uint8_t> bytes, uint64_t now, std::vector<HostEvent>& out);
  // Nothing more was read until `now`: what waited for a time that has come is settled (a lone
  // ESC is the Escape key, an unfinished sequence is dropped, the answers' wait ends).
  void Tick(uint64_t now, std::vector<HostEvent>& out);
  // When Tick has something to settle; UINT64_MAX when nothing waits for a time.
  uint64_t NextDeadline() const;

  bool AwaitingAnswers() const { return awaiting_answers_; }
  // True once, after the wait for answers ended: what they said may change the profile.
  bool TakeAnswersEnded();
  const ReplyScanner& Replies() const { return replies_; }

 private:
  void EndAnswers();
  bool PendingTimesOut() const;
  void Decode(bool timed_out, std::vector<HostEvent>& out);

  ReplyScanner replies_;
  InputDecoder decoder_;
  std::vector<uint8_t> pending_;  // key bytes not decoded yet: an unfinished sequence
  bool awaiting_answers_ = false;
  bool answers_ended_ = false;
  uint64_t asked_micros_ = 0;
  uint64_t last_input_micros_ = 0;
};
