// The display page to terminal bytes: only what changed since the last frame, with the
// shortest cursor moves, colour changes as deltas, and the cursor's visibility and shape.
//
// Pure: the presenter writes nothing itself. It keeps what the terminal shows in a
// `TerminalScreen` and appends the bytes that turn that into the next frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/terminal/Sgr.h"
#include "display/terminal/TerminalSize.h"
#include "display/terminal/TerminalTraits.h"
#include "platform/host/HostPort.h"

// What a frame begins with when the terminal is to show it whole (mode 2026): the frame's end
// ends the update.
constexpr std::string_view kBeginSynchronizedUpdate = "\x1b[?2026h";

// What the terminal shows, as far as the presenter knows.
struct TerminalScreen {
  bool known = false;  // false at the start and after a resize or resume: redraw everything
  TextFrame frame;
  TerminalSize size;
  std::vector<int> page_rows;  // the page row (0-based) on each terminal row, top down
  Pen pen;
  int cursor_column = -1;  // 0-based; -1 when not known
  int cursor_row = -1;
  bool cursor_visible = false;
  bool cursor_block = false;
};

// Appends to `out` the bytes that make the terminal show `next`, updates `screen` to match
// and returns the number of bytes appended: 0 when nothing changed.
//
// The page sits at the terminal's top left. A terminal with fewer than 25 rows shows the rows
// that PageRows.h chooses; one narrower than 80 columns shows what fits and, on its last row,
// a one-line notice.
std::size_t PresentFrame(TerminalScreen& screen, const TextFrame& next, TerminalSize size,
                         const TerminalTraits& traits, std::string& out);

// The page row (1-based) under a terminal row (1-based), for the mouse. Rows below the page
// count on from its last row shown.
int PageRowAt(const TerminalScreen& screen, int terminal_row);
