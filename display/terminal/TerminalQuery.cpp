#include "display/terminal/TerminalQuery.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "display/TextColours.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBell = 0x07;
constexpr int kPaletteEntries = 16;
// No answer is longer; a longer run is not one and goes to the keys.
constexpr std::size_t kLongestAnswer = 256;

constexpr std::string_view kPaletteAnswer = "\x1b]4;";
constexpr std::string_view kStatusAnswer = "\x1bP1$r";
constexpr std::string_view kStatusRefused = "\x1bP0$r";
constexpr std::string_view kVersionAnswer = "\x1bP>|";
constexpr std::string_view kPrivateAnswer = "\x1b[?";
constexpr std::array<std::string_view, 5> kAnswerStarts = {
    kPaletteAnswer, kStatusAnswer, kStatusRefused, kVersionAnswer, kPrivateAnswer};

// The probe colour of the 24-bit question: a terminal that keeps it reports 48;2;1;2;3 (or
// 48:2::1:2:3); one that rounds it to its own palette reports something else.
constexpr std::string_view kProbeColour = "\x1b[48;2;1;2;3m";

bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

bool StartsWithBytes(std::span<const uint8_t> bytes, std::string_view start, std::size_t count) {
  return std::equal(start.begin(), start.begin() + static_cast<std::ptrdiff_t>(count),
                    bytes.begin());
}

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

ReplyScanner::Match ReplyScanner::MatchAnswer(std::span<const uint8_t> bytes, std::size_t& length) {
  bool partial = false;
  for (const std::string_view start : kAnswerStarts) {
    const std::size_t count = std::min(bytes.size(), start.size());
    if (!StartsWithBytes(bytes, start, count)) continue;
    if (count < start.size()) {
      partial = true;
      continue;
    }
    std::size_t at = start.size();
    if (start == kPrivateAnswer) {
      // CSI ? digits and semicolons, then c (DA1) or $ y (DECRQM).
      while (at < bytes.size() && (IsDigit(bytes[at]) || bytes[at] == ';')) ++at;
      if (at >= bytes.size()) return at < kLongestAnswer ? Match::Partial : Match::No;
      if (bytes[at] == 'c') {
        length = at + 1;
        return Match::Whole;
      }
      if (bytes[at] != '$') return Match::No;
      if (at + 1 >= bytes.size()) return Match::Partial;
      if (bytes[at + 1] != 'y') return Match::No;
      length = at + 2;
      return Match::Whole;
    }
    // A string, up to BEL or ST.
    for (; at < bytes.size() && at < kLongestAnswer; ++at) {
      if (bytes[at] == kBell) {
        length = at + 1;
        return Match::Whole;
      }
      if (bytes[at] != kEsc) continue;
      if (at + 1 >= bytes.size()) return Match::Partial;
      if (bytes[at + 1] != '\\') return Match::No;
      length = at + 2;
      return Match::Whole;
    }
    return at >= kLongestAnswer ? Match::No : Match::Partial;
  }
  return partial ? Match::Partial : Match::No;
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

void ReplyScanner::Scan(std::span<const uint8_t> bytes, bool timed_out,
                        std::vector<uint8_t>& keys) {
  std::vector<uint8_t> data;
  data.swap(held_);
  data.insert(data.end(), bytes.begin(), bytes.end());
  std::size_t at = 0;
  while (at < data.size()) {
    if (data[at] != kEsc) {
      keys.push_back(data[at++]);
      continue;
    }
    std::size_t length = 0;
    const Match match = MatchAnswer(std::span(data).subspan(at), length);
    if (match == Match::Whole) {
      Record(std::string_view(reinterpret_cast<const char*>(data.data()) + at, length));
      at += length;
      continue;
    }
    if (match == Match::Partial && !timed_out) {
      held_.assign(data.begin() + static_cast<std::ptrdiff_t>(at), data.end());
      return;
    }
    keys.push_back(data[at++]);
  }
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
