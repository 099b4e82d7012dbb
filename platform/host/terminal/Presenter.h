// The display page to terminal bytes: only what changed since the last frame, with the
// shortest cursor moves, colour changes as deltas, and the cursor's visibility and shape.
//
// Pure: the presenter writes nothing itself. It keeps what the terminal shows in a
// `TerminalScreen` and appends the bytes that turn that into the next frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host/HostPort.h"

enum class ColourMode {
  Ansi16,      // the 16 ANSI colours (bright ones through 90-97)
  TrueColour,  // the VGA palette exactly, as 24-bit colours
};

// What the terminal can do beyond the basics.
// REP (CSI n b) repeats the character just written.
enum class RepeatSupport {
  None,        // no REP: the Linux console, GNU screen
  SingleByte,  // after one-byte characters only: tmux repeats nothing after a multi-byte one
  Any,         // after any character: the xterm family
};

struct TerminalTraits {
  ColourMode colours = ColourMode::Ansi16;
  RepeatSupport repeats = RepeatSupport::None;
};

struct TerminalSize {
  int columns = 80;
  int rows = 25;
  bool operator==(const TerminalSize&) const = default;
};

// The SGR state of the terminal: PC colours, or -1 for the terminal's own default.
struct Pen {
  int foreground = -1;
  int background = -1;
  bool blink = false;
  bool underline = false;  // the monochrome display's underline attribute
  bool operator==(const Pen&) const = default;
};

// What the terminal shows, as far as the presenter knows.
struct TerminalScreen {
  bool known = false;  // false at the start and after a resize or resume: redraw everything
  TextFrame frame;
  TerminalSize size;
  Pen pen;
  int cursor_column = -1;  // 0-based; -1 when not known
  int cursor_row = -1;
  bool cursor_visible = false;
  bool cursor_block = false;
};

// Appends to `out` the bytes that make the terminal show `next`, updates `screen` to match
// and returns the number of bytes appended: 0 when nothing changed. A terminal smaller than
// 80 x 25 gets what fits and, on its last row, a one-line notice.
std::size_t PresentFrame(TerminalScreen& screen, const TextFrame& next, TerminalSize size,
                         const TerminalTraits& traits, std::string& out);

// The notice shown on a terminal that is too small for the page.
std::string SmallTerminalNotice(TerminalSize size);
