#include "display/terminal/TerminalQuery.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "display/TextColours.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBell = 0x07;
constexpr int kPaletteEntries = 16;
// No answer is longer; a longer one is taken out all the same, and dropped.
constexpr std::size_t kLongestAnswer = 256;

constexpr std::string_view kPaletteAnswer = "\x1b]4;";
constexpr std::string_view kStatusAnswer = "\x1bP1$r";
constexpr std::string_view kStatusRefused = "\x1bP0$r";
constexpr std::string_view kVersionAnswer = "\x1bP>|";
constexpr std::string_view kPrivateAnswer = "\x1b[?";
constexpr std::array<std::string_view, 5> kAnswerStarts = {
    kPaletteAnswer, kStatusAnswer, kStatusRefused, kVersionAnswer, kPrivateAnswer};

// What the bytes so far, from an ESC on, begin: a string answer (OSC or DCS) or a control
// sequence answer once one of the starts is whole; Unfinished while they are the beginning of
// one; None when they are no answer.
enum class AnswerKind { None, Unfinished, String, ControlSequence };

AnswerKind AnswerStartingWith(std::string_view so_far) {
  bool unfinished = false;
  for (const std::string_view start : kAnswerStarts) {
    if (so_far == start)
      return start == kPrivateAnswer ? AnswerKind::ControlSequence : AnswerKind::String;
    if (start.starts_with(so_far)) unfinished = true;
  }
  return unfinished ? AnswerKind::Unfinished : AnswerKind::None;
}

// The probe colour of the 24-bit question: a terminal that keeps it reports 48;2;1;2;3 (or
// 48:2::1:2:3); one that rounds it to its own palette reports something else.
constexpr std::string_view kProbeColour = "\x1b[48;2;1;2;3m";

// The body of an answer: without its start and its terminator (BEL, ST or the final bytes).
std::string_view Body(std::string_view answer, std::string_view start) {
  answer.remove_prefix(start.size());
  if (answer.ends_with("\x1b\\")) answer.remove_suffix(2);
  if (answer.ends_with('\a')) answer.remove_suffix(1);
  return answer;
}

std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (std::size_t at = 0; at <= text.size(); ++at) {
    if (at == text.size() || text[at] == ';' || text[at] == ':') {
      fields.push_back(text.substr(start, at - start));
      start = at + 1;
    }
  }
  return fields;
}

// "48;2;1;2;3", "48:2:1:2:3" and "48:2::1:2:3" (with its colour space) all keep the probe.
bool KeepsProbeColour(std::string_view status) {
  if (!status.ends_with('m')) return false;
  status.remove_suffix(1);
  const std::vector<std::string_view> fields = Fields(status);
  const auto probe_at = [&](std::size_t at) {
    return at + 2 < fields.size() && fields[at] == "1" && fields[at + 1] == "2" &&
           fields[at + 2] == "3";
  };
  for (std::size_t at = 0; at + 1 < fields.size(); ++at) {
    if (fields[at] == "48" && fields[at + 1] == "2" && (probe_at(at + 2) || probe_at(at + 3))) {
      return true;
    }
  }
  return false;
}

// A colour as the terminal reported it, fit to be sent back: "rgb:" and hexadecimal digits.
bool IsColourSpecification(std::string_view spec) {
  if (!spec.starts_with("rgb:") || spec.size() > 20) return false;
  return std::all_of(spec.begin() + 4, spec.end(), [](char c) {
    return c == '/' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

int ParseNumber(std::string_view text) {
  if (text.empty() || text.size() > 4) return -1;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string PaletteEntry(int index, std::string_view spec) {
  return "\x1b]4;" + std::to_string(index) + ";" + std::string(spec) + "\x1b\\";
}

}  // namespace

std::string StartupQuestions() {
  std::string questions;
  for (int entry = 0; entry < kPaletteEntries; ++entry) questions += PaletteEntry(entry, "?");
  questions += std::string(kProbeColour) + "\x1bP$qm\x1b\\\x1b[m";
  questions += "\x1b[?2026$p";
  questions += "\x1b[>0q";
  questions += "\x1b[c";
  return questions;
}

void ReplyScanner::Record(std::string_view answer) {
  if (answer.starts_with(kPaletteAnswer)) {
    // "index;rgb:..."; tmux 3.3 leaves the index out, which says nothing usable.
    const std::string_view body = Body(answer, kPaletteAnswer);
    const std::size_t separator = body.find(';');
    if (separator == std::string_view::npos) return;
    const int index = ParseNumber(body.substr(0, separator));
    const std::string_view spec = body.substr(separator + 1);
    if (index < 0 || index >= kPaletteEntries || !IsColourSpecification(spec)) return;
    if (palette_[index].empty()) ++answers_.palette_entries;
    palette_[index] = std::string(spec);
  } else if (answer.starts_with(kStatusAnswer)) {
    answers_.direct_colour = KeepsProbeColour(Body(answer, kStatusAnswer));
  } else if (answer.starts_with(kVersionAnswer)) {
    answers_.version = std::string(Body(answer, kVersionAnswer));
  } else if (answer.starts_with(kPrivateAnswer) && answer.ends_with("$y")) {
    const std::vector<std::string_view> fields = Fields(Body(answer, kPrivateAnswer));
    if (fields.size() >= 2 && fields[0] == "2026") {
      answers_.synchronized_mode = ParseNumber(fields[1].substr(0, fields[1].find('$')));
    }
  } else if (answer.starts_with(kPrivateAnswer) && answer.ends_with('c')) {
    answers_.complete = true;
  }
}

std::size_t ReplyScanner::Scan(std::span<const uint8_t> bytes, std::vector<uint8_t>& keys) {
  // A start held from before is read again with what follows it.
  std::string data;
  std::size_t held_count = 0;
  if (state_ == State::Start) {
    data.swap(held_);
    held_count = data.size();
    state_ = State::Ground;
  }
  data.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t released = 0;
  const auto to_keys = [&](std::size_t at) {
    keys.push_back(static_cast<uint8_t>(data[at]));
    if (at < held_count) ++released;
  };
  std::size_t start_at = 0;
  for (std::size_t at = 0; at < data.size();) {
    const auto byte = static_cast<uint8_t>(data[at]);
    switch (state_) {
      case State::Ground:
        if (byte == kEsc) {
          start_at = at;
          state_ = State::Start;
        } else {
          to_keys(at);
        }
        ++at;
        break;
      case State::Start: {
        const std::string_view so_far(data.data() + start_at, at + 1 - start_at);
        const AnswerKind kind = AnswerStartingWith(so_far);
        if (kind == AnswerKind::Unfinished) {
          ++at;
        } else if (kind == AnswerKind::None) {
          // Not an answer: its ESC is input, and what followed it is read again.
          to_keys(start_at);
          at = start_at + 1;
          state_ = State::Ground;
        } else {
          held_ = so_far;
          overlong_ = false;
          state_ = kind == AnswerKind::String ? State::String : State::ControlSequence;
          ++at;
        }
        break;
      }
      case State::String:
        if (byte == kEsc) {
          state_ = State::StringEscape;
        } else if (byte == kBell) {
          Finish();
        } else if (byte < 0x20 || byte == 0x7F) {
          Abandon();
          break;  // the control is input: read it again
        } else {
          Keep(byte);
        }
        ++at;
        break;
      case State::StringEscape:
        Finish();  // ESC \ ends a string; rxvt-unicode ends it with the ESC alone
        if (byte == '\\') ++at;
        break;
      case State::ControlSequence:
        if (byte >= 0x20 && byte <= 0x3F) {
          Keep(byte);
        } else if (byte >= 0x40 && byte <= 0x7E) {
          Keep(byte);
          Finish();
        } else {
          Abandon();
          break;
        }
        ++at;
        break;
    }
  }
  if (state_ == State::Start) held_.assign(data, start_at);
  return released;
}

void ReplyScanner::Close(std::vector<uint8_t>& keys) {
  // Bytes that only began a start (ESC ] is Alt-], a lone ESC the Escape key) were typed.
  if (state_ == State::Start) keys.insert(keys.end(), held_.begin(), held_.end());
  if (state_ == State::StringEscape) Finish();
  Abandon();
}

void ReplyScanner::Keep(uint8_t byte) {
  if (held_.size() < kLongestAnswer) {
    held_ += static_cast<char>(byte);
  } else {
    overlong_ = true;
  }
}

void ReplyScanner::Finish() {
  if (!overlong_) Record(held_);
  Abandon();
}

void ReplyScanner::Abandon() {
  held_.clear();
  overlong_ = false;
  state_ = State::Ground;
}

std::string VgaPaletteSequence() {
  std::string sequence;
  for (int entry = 0; entry < kPaletteEntries; ++entry) {
    const int pc = kAnsiOfPc[entry & 7] + (entry & 8);
    const Rgb& rgb = kVgaPalette[pc];
    char spec[16];
    std::snprintf(spec, sizeof spec, "rgb:%02x/%02x/%02x", rgb.red, rgb.green, rgb.blue);
    sequence += PaletteEntry(entry, spec);
  }
  return sequence;
}

std::string PaletteRestoreSequence(const std::array<std::string, 16>& reported) {
  std::string sequence = "\x1b]104\x1b\\";
  for (int entry = 0; entry < kPaletteEntries; ++entry) {
    if (!reported[entry].empty()) sequence += PaletteEntry(entry, reported[entry]);
  }
  return sequence;
}
