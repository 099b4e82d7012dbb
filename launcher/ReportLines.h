// What the launcher tells the user on standard error: every line made visible
// (platform/host/VisibleText.h), since names, paths, device names and the libraries' errors
// come from outside. An error is one line, whatever its length, for the scripts that read it;
// what follows the full-screen program's last screen (a fatal report) is wrapped at spaces to
// fit an 80-column terminal under it, the lines after the first indented. A word longer than
// a line (a long path) keeps a line of its own.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

constexpr int kReportColumns = 80;

// `message` may hold several lines, each ended or separated by a new line. `columns` 0: no
// wrapping.
std::string ReportLines(std::string_view message, int columns);

// Writes ReportLines(message, 0) to `stream`.
void Report(std::FILE* stream, std::string_view message);
// Writes ReportLines(message, kReportColumns) to standard error.
void ReportAfterScreen(std::string_view message);
