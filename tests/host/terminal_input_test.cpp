// The terminal's input in time: real terminals' answers to the start-up questions, cut at every
// byte and the rest delayed, are never keys, and the keys typed around them come out as they
// would alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/terminal/TerminalInput.h"

namespace {

struct Timed {
  uint64_t at_micros;
  std::string bytes;
};

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string Describe(const std::vector<HostEvent>& events) {
  std::string text;
  for (const HostEvent& event : events) {
    if (event.type == HostEvent::Type::Key) {
      text += std::to_string(event.key.character) + "/" + std::to_string(event.key.scan) + " ";
    } else {
      text += "event" + std::to_string(static_cast<int>(event.type)) + " ";
    }
  }
  return text;
}

struct Outcome {
  std::string keys;
  TerminalAnswers answers;
};

// Feeds the parts at their times, with the ticks a host gives when a deadline comes, and runs
// on until nothing waits any more.
Outcome Feed(const std::vector<Timed>& script, bool ask = true) {
  TerminalInput input;
  if (ask) input.AwaitAnswers(0);
  std::vector<HostEvent> events;
  const auto tick_until = [&](uint64_t until) {
    for (uint64_t due = input.NextDeadline(); due <= until; due = input.NextDeadline()) {
      input.Tick(due, events);
    }
  };
  for (const Timed& part : script) {
    tick_until(part.at_micros);
    input.Take(Bytes(part.bytes), part.at_micros, events);
  }
  tick_until(script.back().at_micros + 2 * kLateAnswerMicros);
  EXPECT_EQ(input.NextDeadline(), UINT64_MAX) << "nothing waits in the end";
  return {Describe(events), input.Replies().Answers()};
}

std::string Palette16(const char* format, const char* terminator) {
  // The colours are the terminals' defaults; what matters is the form.
  std::string answers;
  for (int entry = 0; entry < 16; ++entry) {
    char colour[64];
    std::snprintf(colour, sizeof colour, format, entry * 11, entry * 5, entry * 3);
    answers += "\x1b]4;" + std::to_string(entry) + ";" + colour + terminator;
  }
  return answers;
}

struct TerminalCase {
  const char* name;
  std::vector<std::string> answers;  // in the order the questions were asked
  int palette_entries;
  bool direct_colour;
  int synchronized_mode;
  std::string version;
  bool complete;
};

// Captured from xterm 379, rxvt-unicode 9.30, tmux 3.3a and GNU screen 4.09 (Debian 12) with
// the program's own questions; kitty 0.26, VTE 0.70 and the Linux console as their sources
// answer. Screen and tmux answer for themselves; the Linux console is never asked, but its DA1
// answer must not be taken for keys either.
std::vector<TerminalCase> Terminals() {
  return {
      {"xterm",
       {Palette16("rgb:%04x/%04x/%04x", "\x1b\\"), "\x1bP1$r0;48:2::1:2:3m\x1b\\", "\x1b[?2026;0$y",
        "\x1bP>|XTerm(379)\x1b\\", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
       16,
       true,
       0,
       "XTerm(379)",
       true},
      {"rxvt-unicode",
       {Palette16("rgb:%04x/%04x/%04x", "\x1b"), "\x1b[?2026;0$y", "\x1b[?1;2c"},
       16,
       false,
       0,
       "",
       true},
      {"rxvt-unicode cut off after its palette",
       {Palette16("rgb:%04x/%04x/%04x", "\x1b")},
       16,
       false,
       -1,
       "",
       false},
      {"kitty",
       {Palette16("rgb:%02x/%02x/%02x", "\x1b\\"), "\x1bP1$r0;48:2:1:2:3m\x1b\\", "\x1b[?2026;2$y",
        "\x1bP>|kitty(0.26.5)\x1b\\", "\x1b[?62;c"},
       16,
       true,
       2,
       "kitty(0.26.5)",
       true},
      {"VTE",
       {Palette16("rgb:%04x/%04x/%04x", "\x1b\\"), "\x1b[?2026;2$y", "\x1b[?65;1;9c"},
       16,
       false,
       2,
       "",
       true},
      {"VTE answering in BEL",
       {Palette16("rgb:%04x/%04x/%04x", "\a"), "\x1b[?65;1;9c"},
       16,
       false,
       -1,
       "",
       true},
      {"tmux", {"\x1bP>|tmux 3.3a\x1b\\", "\x1b[?1;2c"}, 0, false, -1, "tmux 3.3a", true},
      {"GNU screen", {"\x1b[?1;2c"}, 0, false, -1, "", true},
      {"the Linux console", {"\x1b[?6c"}, 0, false, -1, "", true},
  };
}

constexpr uint64_t kMilli = 1000;

// Typed before the answers came, between two of them, and after: a letter, F1 as the Linux
// console sends it, Tab, Up, and Escape alone at the end.
const std::string kBefore = "a";
const std::string kBetween = "\x1b[[A";
const std::string kAfter = "\t\x1b[A";  // in Stream as two keys

// The bytes in the order they come, and where a key's sequence would be cut (a key cut by a
// pause is two keys, answers or none).
struct Stream {
  std::string bytes;
  std::vector<bool> inside_a_key;

  explicit Stream(const TerminalCase& terminal) {
    Add(kBefore, true);
    for (std::size_t i = 0; i < terminal.answers.size(); ++i) {
      Add(terminal.answers[i], false);
      if (i == 0) Add(kBetween, true);
    }
    Add("\t", true);
    Add("\x1b[A", true);
  }

  void Add(const std::string& part, bool key) {
    for (std::size_t i = 0; i < part.size(); ++i) inside_a_key.push_back(key && i > 0);
    bytes += part;
  }
};

std::string KeysAlone() {
  return Feed({{kMilli, kBefore + kBetween + kAfter}, {100 * kMilli, "\x1b"}}, false).keys;
}

void ExpectAnswers(const TerminalAnswers& answers, const TerminalCase& terminal) {
  EXPECT_EQ(answers.palette_entries, terminal.palette_entries);
  EXPECT_EQ(answers.direct_colour, terminal.direct_colour);
  EXPECT_EQ(answers.synchronized_mode, terminal.synchronized_mode);
  EXPECT_EQ(answers.version, terminal.version);
  EXPECT_EQ(answers.complete, terminal.complete);
}

TEST(TerminalInputTest, RealAnswersCutAnywhereAndDelayedAreNeverKeys) {
  const std::string alone = KeysAlone();
  ASSERT_EQ(alone, "97/30 0/59 9/15 0/72 27/1 ");
  for (const TerminalCase& terminal : Terminals()) {
    const Stream whole(terminal);
    const std::string& stream = whole.bytes;
    // Whole, then cut at every byte with the rest coming after the escape time-out, after the
    // start-up's patience, or just within the wait for late answers.
    for (const uint64_t delay : {uint64_t{0}, 30 * kMilli, 300 * kMilli, 1900 * kMilli}) {
      for (std::size_t cut = 1; cut <= stream.size(); ++cut) {
        if (delay == 0 && cut < stream.size()) continue;
        if (cut < stream.size() && whole.inside_a_key[cut]) continue;
        SCOPED_TRACE(std::string(terminal.name) + ", cut at " + std::to_string(cut) + ", delay " +
                     std::to_string(delay / kMilli) + " ms");
        const uint64_t rest_at = kMilli + delay;
        const Outcome outcome = Feed({{kMilli, stream.substr(0, cut)},
                                      {rest_at, stream.substr(cut)},
                                      {rest_at + 100 * kMilli, "\x1b"}});
        ASSERT_EQ(outcome.keys, alone);
        ExpectAnswers(outcome.answers, terminal);
        if (HasFatalFailure() || HasFailure()) return;
      }
    }
    SCOPED_TRACE(std::string(terminal.name) + ", a byte a millisecond");
    std::vector<Timed> bytes;
    for (std::size_t at = 0; at < stream.size(); ++at) {
      bytes.push_back({(at + 1) * kMilli / 4, stream.substr(at, 1)});
    }
    bytes.push_back({bytes.back().at_micros + 100 * kMilli, "\x1b"});
    const Outcome outcome = Feed(bytes);
    EXPECT_EQ(outcome.keys, alone);
    ExpectAnswers(outcome.answers, terminal);
  }
}

// An Escape pressed while the answers are awaited is held while it may begin one; once the
// next byte shows it did not, it is the Escape key, and no Alt for the key typed after it.
TEST(TerminalInputTest, AnEscapeTypedWhileAnswersAreAwaitedStaysTheEscapeKey) {
  const Outcome typed_before_the_answers =
      Feed({{kMilli, "\x1b"}, {500 * kMilli, "x\x1b[?1;2c"}, {600 * kMilli, "\x1b"}});
  EXPECT_EQ(typed_before_the_answers.keys, "27/1 120/45 27/1 ");
  EXPECT_TRUE(typed_before_the_answers.answers.complete);
  // The answers never came: the wait ends, and the Escape held is the key.
  EXPECT_EQ(Feed({{kMilli, "k\x1b"}}).keys, "107/37 27/1 ");
  // Answers over: ESC and a key at once are Alt with the key, as ever.
  EXPECT_EQ(Feed({{kMilli, "\x1b[?1;2c"}, {5 * kMilli, "\x1bx"}}).keys, "0/45 ");
}

// An answer that begins and never ends (a link lost in its middle) is dropped when the wait
// ends; what follows a broken one stays input.
TEST(TerminalInputTest, AnswersLostOnTheWayAreDropped) {
  const Outcome lost = Feed({{kMilli, "a\x1b]4;1;rgb:cdcd/00"}, {20 * kMilli, "\t"}});
  EXPECT_EQ(lost.keys, "97/30 9/15 ") << "a control cannot be in an answer: it is a key";
  const Outcome never_ended = Feed({{kMilli, "a\x1bP>|XTer"}});
  EXPECT_EQ(never_ended.keys, "97/30 ");
  EXPECT_FALSE(never_ended.answers.complete);
  EXPECT_EQ(never_ended.answers.version, "");
}

}  // namespace
