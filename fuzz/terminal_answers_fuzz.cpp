// The start-up answers among the keys, in time: the fuzzer makes a session of keys typed and
// answers sent (OSC 4, DCS and CSI ? answers of any body, ended by BEL, ST or rxvt-unicode's
// lone ESC; DA1 last, or never), with pauses between them, and cuts the answers anywhere with
// delays of its choosing, as a slow link does. Aborts when the events differ from those of
// the keys typed alone at the same times (a byte of an answer became a key, or a key was lost
// or changed), when the answers read differ from those sent, when a pause or cut changes
// either, and when something still waits for a time once the wait for answers is over.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/terminal/TerminalInput.h"

namespace {

constexpr uint64_t kMilli = 1000;
// Everything is sent within the wait for late answers, with room for its last pause.
constexpr uint64_t kSessionEnd = kLateAnswerMicros - 300 * kMilli;
constexpr std::size_t kMostItems = 64;

void Require(bool promise) {
  if (!promise) abort();
}

// Keys as terminals send them. Left out: those that, typed slowly, spell the start of an
// answer (Alt-[, Alt-], Alt-P, and ], P, [, 4, ;, ?, \ after an Escape): the scanner cannot
// tell those from an answer cut by a slow link, and takes them for one.
constexpr std::array<std::string_view, 22> kKeys = {
    "a",
    "Z",
    "0",
    " ",
    "\t",
    "\r",
    "\x7f",
    "\x03",
    "\x1b[A",
    "\x1b[1;5C",
    "\x1bOP",
    "\x1b[[A",
    "\x1b[<0;10;5M",
    "\x1b[15~",
    "\x1b[200~x\x1b[201~",
    "\xc3\xa9",
    "\x1bx",
    "\x1b\x1b",
    "\x1b\x1b[A",
    "\x1b[Z",
    "\x1b[M !!",
    "\x1b"};  // the last one, Escape alone, is followed by a pause

constexpr std::array<std::string_view, 4> kStringStarts = {"\x1b]4;", "\x1bP1$r", "\x1bP0$r",
                                                           "\x1bP>|"};

struct Item {
  uint64_t at_micros;
  std::string bytes;
  bool answer;
};

struct Answers {
  int palette_entries = 0;
  bool complete = false;
};

std::string Body(FuzzedDataProvider& data, uint8_t lowest, uint8_t highest, std::size_t most) {
  std::string body;
  for (std::size_t length = data.ConsumeIntegralInRange<std::size_t>(0, most); length > 0;
       --length) {
    body += static_cast<char>(data.ConsumeIntegralInRange<uint8_t>(lowest, highest));
  }
  return body;
}

// One answer: a string (its start, a printable body, a terminator) or a control sequence. A
// lone ESC may end a string, since no key that follows begins with a backslash.
std::string AnAnswer(FuzzedDataProvider& data, Answers& sent) {
  if (data.ConsumeBool()) {
    std::string answer = "\x1b[?" + Body(data, 0x30, 0x3F, 12) + Body(data, 0x20, 0x2F, 2);
    char final = data.ConsumeIntegralInRange<char>(0x40, 0x7E);
    if (final == 'c') final = 'y';  // DA1 comes last, as its own item
    return answer + final;
  }
  const std::string_view start = kStringStarts[data.ConsumeIntegralInRange<std::size_t>(0, 3)];
  std::string answer(start);
  if (start == "\x1b]4;" && data.ConsumeBool()) {
    // A palette answer as the terminals give it: it counts, unless another of its entry did.
    const int entry = data.ConsumeIntegralInRange(0, 15);
    answer +=
        std::to_string(entry) + ";rgb:" + std::string(4, "0123456789abcdef"[entry]) + "/0000/ffff";
    sent.palette_entries |= 1 << entry;
  } else {
    // Any text, longer than any answer at times; never a palette entry's number.
    answer += "x" + Body(data, 0x20, 0x7E, data.ConsumeBool() ? 300 : 24);
  }
  switch (data.ConsumeIntegralInRange(0, 2)) {
    case 0:
      return answer + "\a";
    case 1:
      return answer + "\x1b\\";
    default:
      return answer + "\x1b";  // rxvt-unicode's; nothing that follows begins with a backslash
  }
}

// The session: keys and answers in turn, the pause before each, DA1 last or never.
std::vector<Item> Session(FuzzedDataProvider& data, Answers& sent) {
  std::vector<Item> items;
  uint64_t at = kMilli;
  bool after_lone_escape = false;
  for (std::size_t count = 0; count < kMostItems && data.remaining_bytes() > 0; ++count) {
    // At once, or after a pause longer than the escape time-out (always after Escape alone).
    const bool at_once = !after_lone_escape && data.ConsumeBool();
    const uint64_t pause = at_once ? 0 : data.ConsumeIntegralInRange<uint64_t>(30, 300) * kMilli;
    if (at + pause > kSessionEnd) break;
    at += pause;
    const int kind = data.ConsumeIntegralInRange(0, 2);
    if (kind == 0) {
      const std::string_view key =
          kKeys[data.ConsumeIntegralInRange<std::size_t>(0, kKeys.size() - 1)];
      items.push_back({at, std::string(key), false});
      after_lone_escape = key == "\x1b";
    } else {
      items.push_back({at, AnAnswer(data, sent), true});
      after_lone_escape = false;
    }
  }
  if (data.ConsumeBool() && at + 30 * kMilli <= kSessionEnd) {
    items.push_back({at + 30 * kMilli, "\x1b[?" + Body(data, 0x30, 0x3F, 12) + "c", true});
    sent.complete = true;
  }
  return items;
}

struct Part {
  uint64_t at_micros;
  std::string bytes;
};

// The items' bytes as reads: answers cut at the fuzzer's places, each piece after a delay
// within the pause before the next item.
std::vector<Part> Reads(const std::vector<Item>& items, FuzzedDataProvider& data,
                        bool with_answers) {
  std::vector<Part> parts;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    if (!item.answer) {
      parts.push_back({item.at_micros, item.bytes});
      continue;
    }
    if (!with_answers) continue;
    const uint64_t next = i + 1 < items.size() ? items[i + 1].at_micros : kSessionEnd;
    uint64_t at = item.at_micros;
    std::string_view rest = item.bytes;
    while (!rest.empty()) {
      const std::size_t length = data.ConsumeIntegralInRange<std::size_t>(1, rest.size());
      parts.push_back({at, std::string(rest.substr(0, length))});
      rest.remove_prefix(length);
      at = data.ConsumeIntegralInRange<uint64_t>(at, next);
    }
  }
  return parts;
}

std::string Describe(const std::vector<HostEvent>& events) {
  std::string text;
  for (const HostEvent& event : events) {
    text += static_cast<char>(event.type);
    if (event.type == HostEvent::Type::Key) {
      text += static_cast<char>(event.key.character);
      text += static_cast<char>(event.key.scan);
    } else if (event.type == HostEvent::Type::Mouse) {
      text += static_cast<char>(event.mouse.kind);
      text += static_cast<char>(event.mouse.column);
    }
  }
  return text;
}

struct Outcome {
  std::string events;
  TerminalAnswers answers;
};

Outcome Feed(const std::vector<Part>& parts, bool ask) {
  TerminalInput input;
  if (ask) input.AwaitAnswers(0);
  std::vector<HostEvent> events;
  const auto tick_until = [&](uint64_t until) {
    for (uint64_t due = input.NextDeadline(); due <= until; due = input.NextDeadline()) {
      input.Tick(due, events);
    }
  };
  for (const Part& part : parts) {
    tick_until(part.at_micros);
    input.Take(std::span(reinterpret_cast<const uint8_t*>(part.bytes.data()), part.bytes.size()),
               part.at_micros, events);
  }
  tick_until(2 * kLateAnswerMicros);
  Require(input.NextDeadline() == UINT64_MAX);
  Require(!input.AwaitingAnswers());
  Require(!input.Replies().Holding());
  return {Describe(events), input.Replies().Answers()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  Answers sent;
  const std::vector<Item> items = Session(data, sent);
  if (items.empty()) return 0;
  const Outcome keys_alone = Feed(Reads(items, data, false), false);
  const Outcome whole = Feed(Reads(items, data, true), true);
  Require(whole.events == keys_alone.events);
  Require(whole.answers.complete == sent.complete);
  Require(whole.answers.palette_entries == __builtin_popcount(sent.palette_entries));
  const Outcome cut_again = Feed(Reads(items, data, true), true);
  Require(cut_again.events == keys_alone.events);
  Require(cut_again.answers.palette_entries == whole.answers.palette_entries);
  return 0;
}
