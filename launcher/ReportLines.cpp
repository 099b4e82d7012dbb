/*
 * Formats messages for the terminal: ReportLines splits a message at its line breaks, passes each
 * line through VisibleText and wraps it at blanks. Report asks for 0 columns, which leaves lines
 * unwrapped; ReportAfterScreen wraps at kReportColumns.
 */
#include "launcher/ReportLines.h"

#include <vector>

#include "platform/host/VisibleText.h"

namespace {

constexpr std::string_view kContinuation = "  ";

// Columns a terminal gives the text: one for each character, not for each byte of it.
int Width(std::string_view text) {
  // UTF-8 continuation bytes have 10 as their top bits and are not counted: "é" is C3 A9 and
  // counts 1.
  int width = 0;
  for (const char byte : text) width += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return width;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const std::size_t space = line.find(' ');
    // A blank at position 0 means a run of blanks, which yields no empty word.
    if (space != 0) words.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return words;
}

// One line of the message, wrapped; a line of leading blanks keeps them.
std::string Wrap(std::string_view line, int columns) {
  const std::size_t indent_length = line.find_first_not_of(' ');
  if (columns <= 0 || indent_length == std::string_view::npos) return std::string(line) + "\n";
  const std::string_view indent = line.substr(0, indent_length);
  std::string wrapped(indent);
  int width = Width(indent);
  bool line_empty = true;
  for (const std::string_view word : Words(line.substr(indent_length))) {
    const int needed = Width(word) + (line_empty ? 0 : 1);
    // At 10 columns, "  abc defgh" breaks: 5 + 6 is 11. A word too long for any line is kept
    // whole.
    if (!line_empty && width + needed > columns) {
      wrapped += "\n";
      wrapped += indent;
      wrapped += kContinuation;
      width = Width(indent) + Width(kContinuation);
      line_empty = true;
    }
    if (!line_empty) wrapped += ' ';
    wrapped += word;
    width += Width(word) + (line_empty ? 0 : 1);
    line_empty = false;
  }
  return wrapped + "\n";
}

}  // namespace

std::string ReportLines(std::string_view message, int columns) {
  // Dropped so that a final line break adds no blank line.
  if (message.ends_with('\n')) message.remove_suffix(1);
  std::string report;
  for (;;) {
    const std::size_t end = message.find('\n');
    report += Wrap(VisibleText(message.substr(0, end)), columns);
    if (end == std::string_view::npos) break;
    message.remove_prefix(end + 1);
  }
  return report;
}

void Report(std::FILE* stream, std::string_view message) {
  std::fputs(ReportLines(message, 0).c_str(), stream);
}

void ReportAfterScreen(std::string_view message) {
  std::fputs(ReportLines(message, kReportColumns).c_str(), stderr);
}
