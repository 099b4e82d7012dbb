#include "platform/host/terminal/Presenter.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/host/terminal/Cp437.h"

namespace {

constexpr int kPageColumns = 80;
constexpr int kPageRows = 25;

// A frame below this size reaches the terminal in one read and cannot tear, so it is not
// worth the 16 bytes of synchronized-update brackets.
constexpr std::size_t kSynchronizeAbove = 256;
// Rewriting unchanged cells to get past them beats a cursor move only for a few cells.
constexpr int kLongestRewrite = 8;

constexpr std::string_view kBeginSynchronized = "\x1b[?2026h";
constexpr std::string_view kEndSynchronized = "\x1b[?2026l";
// Autowrap off, so that a cell in the last column never scrolls the screen; default pen.
constexpr std::string_view kFullRedraw = "\x1b[?7l\x1b[m";
// Erasing paints in the current background colour (all terminals of the xterm family and the
// Linux console do), so one erase of the whole screen draws the page's commonest blank.
constexpr std::string_view kEraseScreen = "\x1b[2J";
constexpr std::string_view kEraseToEndOfLine = "\x1b[K";
constexpr std::string_view kEraseToEndOfScreen = "\x1b[J";

struct Rgb {
  uint8_t red, green, blue;
};

// The VGA's 16 text colours: DAC levels 0, 21 and 42 (of 63) are 0x00, 0x55 and 0xAA.
constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// PC colour order (blue, green, cyan, red, ...) to ANSI order (red, green, yellow, blue, ...).
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kBlack = 0;
constexpr int kLightGrey = 7;
constexpr int kWhite = 15;

// The monochrome display knows no colours: attribute 07h is normal, 0Fh bright, 70h reverse,
// 01h underlined, and no foreground with no background is invisible.
Pen MonochromePen(uint8_t attribute) {
  Pen pen;
  pen.blink = (attribute & 0x80) != 0;
  pen.background = kBlack;
  const int foreground = attribute & 0x07;
  const int background = (attribute >> 4) & 0x07;
  if (foreground == 0 && background == 0) {
    pen.foreground = kBlack;
  } else if (foreground == 0 && background == 7) {
    pen.foreground = kBlack;
    pen.background = kLightGrey;
  } else {
    pen.foreground = (attribute & 0x08) != 0 ? kWhite : kLightGrey;
    pen.underline = foreground == 1;
  }
  return pen;
}

Pen PenOf(uint8_t attribute, bool monochrome) {
  if (monochrome) return MonochromePen(attribute);
  return Pen{attribute & 0x0F, (attribute >> 4) & 0x07, (attribute & 0x80) != 0, false};
}

bool IsBlankGlyph(uint8_t character) {
  return character == 0x00 || character == 0x20 || character == 0xFF;
}

// A blank shows only its background (unless underlined), so its foreground and blink can be
// whatever the pen has already.
bool IsPlainBlank(const TextFrame& frame, int index) {
  return IsBlankGlyph(frame.cells[index * 2]) &&
         !PenOf(frame.cells[index * 2 + 1], frame.monochrome).underline;
}

int BackgroundAt(const TextFrame& frame, int index) {
  return PenOf(frame.cells[index * 2 + 1], frame.monochrome).background;
}

bool LookSame(const TextFrame& shown, const TextFrame& next, int index) {
  if (IsPlainBlank(shown, index) && IsPlainBlank(next, index)) {
    return BackgroundAt(shown, index) == BackgroundAt(next, index);
  }
  return shown.cells[index * 2] == next.cells[index * 2] &&
         PenOf(shown.cells[index * 2 + 1], shown.monochrome) ==
             PenOf(next.cells[index * 2 + 1], next.monochrome);
}

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

void AppendColour(std::string& out, int colour, bool background, ColourMode mode) {
  if (colour < 0) {
    out += background ? "49" : "39";
    return;
  }
  if (mode == ColourMode::TrueColour) {
    const Rgb& rgb = kVgaPalette[colour];
    out += background ? "48;2;" : "38;2;";
    AppendNumber(out, rgb.red);
    out += ';';
    AppendNumber(out, rgb.green);
    out += ';';
    AppendNumber(out, rgb.blue);
    return;
  }
  const int ansi = kAnsiOfPc[colour & 7];
  if (background) {
    AppendNumber(out, 40 + ansi);
  } else {
    AppendNumber(out, (colour >= 8 ? 90 : 30) + ansi);
  }
}

// One SGR sequence with only the parts that differ.
void AppendPenChange(const Pen& from, const Pen& to, ColourMode mode, std::string& out) {
  if (from == to) return;
  out += "\x1b[";
  bool first = true;
  const auto separate = [&] {
    if (!first) out += ';';
    first = false;
  };
  if (to.foreground != from.foreground) {
    separate();
    AppendColour(out, to.foreground, false, mode);
  }
  if (to.background != from.background) {
    separate();
    AppendColour(out, to.background, true, mode);
  }
  if (to.blink != from.blink) {
    separate();
    out += to.blink ? "5" : "25";
  }
  if (to.underline != from.underline) {
    separate();
    out += to.underline ? "4" : "24";
  }
  out += 'm';
}

std::string Sequence(int count, char final) {
  std::string text = "\x1b[";
  if (count != 1) AppendNumber(text, count);
  text += final;
  return text;
}

std::string CursorPosition(int row, int column) {
  std::string text = "\x1b[";
  if (row > 0 || column > 0) AppendNumber(text, row + 1);
  if (column > 0) {
    text += ';';
    AppendNumber(text, column + 1);
  }
  text += 'H';
  return text;
}

std::string VerticalMove(int from_row, int to_row) {
  // Output processing is off in raw mode, so a line feed moves straight down.
  constexpr int kMostLineFeeds = 3;
  const int down = to_row - from_row;
  if (down == 0) return {};
  if (down > 0 && down <= kMostLineFeeds) return std::string(down, '\n');
  return down > 0 ? Sequence(down, 'B') : Sequence(-down, 'A');
}

const std::string& Shorter(const std::string& a, const std::string& b) {
  return b.size() < a.size() ? b : a;
}

struct Layout {
  int rows;     // page rows shown
  int columns;  // page columns shown
  bool notice;  // the terminal is too small: the notice goes on the row below the page
};

Layout LayoutFor(TerminalSize size) {
  const bool small = size.columns < kPageColumns || size.rows < kPageRows;
  if (!small) return Layout{kPageRows, kPageColumns, false};
  return Layout{std::clamp(size.rows - 1, 0, kPageRows), std::clamp(size.columns, 0, kPageColumns),
                true};
}

struct CursorLook {
  bool visible;
  bool block;
};

CursorLook CursorLookOf(const TextFrame& frame, const Layout& layout) {
  const int start = frame.cursor_start & 0x1F;
  const int end = frame.cursor_end & 0x1F;
  const int last_line = frame.monochrome ? 13 : 7;
  const bool off = (frame.cursor_start & 0x20) != 0 || start > end;
  const bool on_screen = frame.cursor_row < layout.rows && frame.cursor_column < layout.columns;
  return CursorLook{!off && on_screen, start == 0 && end >= last_line};
}

// Writes one frame's worth of changes, tracking where the terminal's cursor and pen are.
struct Painter {
  TerminalScreen& screen;
  const TextFrame& next;
  TerminalSize size;
  const TerminalTraits& traits;
  std::string& out;

  Pen PenAt(int index) const { return PenOf(next.cells[index * 2 + 1], next.monochrome); }

  // The pen that draws the cell with the fewest changes to the current one.
  Pen DrawingPen(int index) const {
    if (!IsPlainBlank(next, index)) return PenAt(index);
    return Pen{screen.pen.foreground, PenAt(index).background, screen.pen.blink, false};
  }
  uint8_t CharacterAt(int index) const { return next.cells[index * 2]; }

  // The bytes that rewrite the cells from the cursor up to `column` of its row, or nothing
  // when that needs a colour change or is too long to pay.
  std::string RewriteUpTo(int column) const {
    const int gap = column - screen.cursor_column;
    if (gap <= 0 || gap > kLongestRewrite) return {};
    std::string text;
    for (int c = screen.cursor_column; c < column; ++c) {
      const int index = screen.cursor_row * kPageColumns + c;
      if (DrawingPen(index) != screen.pen) return {};
      text += Cp437Glyph(CharacterAt(index));
    }
    return text;
  }

  std::string HorizontalMove(int column, bool same_row) const {
    const int from = screen.cursor_column;
    const std::string from_left = column == 0 ? std::string("\r") : "\r" + Sequence(column, 'C');
    if (from < 0) return from_left;
    if (column == from) return {};
    if (column < from) return Shorter(Sequence(from - column, 'D'), from_left);
    std::string best = Shorter(Sequence(column - from, 'C'), from_left);
    if (same_row) {
      const std::string rewrite = RewriteUpTo(column);
      if (!rewrite.empty()) best = Shorter(best, rewrite);
    }
    return best;
  }

  void MoveTo(int row, int column) {
    if (row == screen.cursor_row && column == screen.cursor_column) return;
    std::string best = CursorPosition(row, column);
    if (screen.cursor_row >= 0) {
      const bool same_row = row == screen.cursor_row;
      best = Shorter(best, VerticalMove(screen.cursor_row, row) + HorizontalMove(column, same_row));
    }
    out += best;
    screen.cursor_row = row;
    screen.cursor_column = column;
  }

  void AdvanceCursor(int column) {
    // With autowrap off the cursor stays put in the terminal's last column.
    screen.cursor_column = column + 1 < size.columns ? column + 1 : -1;
  }

  void SetPen(const Pen& pen) {
    AppendPenChange(screen.pen, pen, traits.colours, out);
    screen.pen = pen;
  }

  // Writes the cell at (row, column) and, where the terminal can repeat it, the copies of it
  // that follow; returns the number of cells written.
  int PutCells(int row, int column, int last_column) {
    const int index = row * kPageColumns + column;
    MoveTo(row, column);
    SetPen(DrawingPen(index));
    const std::string_view glyph = Cp437Glyph(CharacterAt(index));
    out += glyph;
    const bool repeatable = traits.repeats == RepeatSupport::Any ||
                            (traits.repeats == RepeatSupport::SingleByte && glyph.size() == 1);
    const int copies = repeatable ? CopiesWorthRepeating(index, last_column - column, glyph) : 0;
    if (copies > 0) out += Sequence(copies, 'b');
    AdvanceCursor(column + copies);
    return copies + 1;
  }

  // How many of the cells after `index` (at most `room`) look like it, up to the last one that
  // changed; 0 when repeating costs more than writing them.
  int CopiesWorthRepeating(int index, int room, std::string_view glyph) const {
    int copies = 0;
    int worth = 0;
    for (int i = 1; i <= room; ++i) {
      const int other = index + i;
      const bool blanks = IsPlainBlank(next, index) && IsPlainBlank(next, other) &&
                          BackgroundAt(next, index) == BackgroundAt(next, other);
      const bool same = CharacterAt(other) == CharacterAt(index) && PenAt(other) == PenAt(index);
      if (!blanks && !same) break;
      ++copies;
      if (!LookSame(screen.frame, next, other)) worth = copies;
    }
    if (worth == 0 || glyph.size() * worth <= Sequence(worth, 'b').size()) return 0;
    return worth;
  }

  // Erases `count` cells from the cursor in the current background; the cursor stays.
  void EraseCells(int row, int column, int count) {
    MoveTo(row, column);
    SetPen(DrawingPen(row * kPageColumns + column));
    out += Sequence(count, 'X');
  }
};

bool CellChanged(const TerminalScreen& screen, const TextFrame& next, int index) {
  return !LookSame(screen.frame, next, index);
}

// How many cells from `column` are worth one erase: the blank run in one pen, up to the last
// changed cell in it. 0 when writing blanks is cheaper.
int ErasableRun(const Painter& painter, const Layout& layout, int row, int column) {
  const TextFrame& next = painter.next;
  const int first = row * kPageColumns + column;
  if (!IsPlainBlank(next, first)) return 0;  // an erased cell is not underlined
  const int background = BackgroundAt(next, first);
  int last_changed = column;
  for (int c = column + 1; c < layout.columns; ++c) {
    const int index = row * kPageColumns + c;
    if (!IsPlainBlank(next, index) || BackgroundAt(next, index) != background) break;
    if (CellChanged(painter.screen, next, index)) last_changed = c;
  }
  const int count = last_changed - column + 1;
  const std::size_t erase_cost = Sequence(count, 'X').size() + Sequence(count, 'C').size();
  return static_cast<std::size_t>(count) > erase_cost ? count : 0;
}

void PaintCells(Painter& painter, const Layout& layout) {
  for (int row = 0; row < layout.rows; ++row) {
    for (int column = 0; column < layout.columns; ++column) {
      const int index = row * kPageColumns + column;
      if (!CellChanged(painter.screen, painter.next, index)) continue;
      if (const int run = painter.traits.repeats != RepeatSupport::None
                              ? 0
                              : ErasableRun(painter, layout, row, column);
          run > 0) {
        painter.EraseCells(row, column, run);
        column += run - 1;
        continue;
      }
      column += painter.PutCells(row, column, layout.columns - 1) - 1;
    }
  }
}

// The background of most blank cells shown, which one erase of the screen then draws.
int CommonestBlankBackground(const TextFrame& frame, const Layout& layout) {
  std::array<int, 8> counts{};
  for (int row = 0; row < layout.rows; ++row) {
    for (int column = 0; column < layout.columns; ++column) {
      const int index = row * kPageColumns + column;
      if (IsPlainBlank(frame, index)) ++counts[BackgroundAt(frame, index)];
    }
  }
  return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// Clears the screen in the commonest blank's colour and takes that as what was shown before.
void EraseForFullRedraw(Painter& painter, const Layout& layout) {
  const int background = CommonestBlankBackground(painter.next, layout);
  painter.out += kFullRedraw;
  painter.screen.pen = Pen{};
  painter.SetPen(Pen{-1, background, false, false});
  painter.out += kEraseScreen;
  TextFrame& shown = painter.screen.frame;
  for (int index = 0; index < 2000; ++index) {
    shown.cells[index * 2] = ' ';
    shown.cells[index * 2 + 1] = static_cast<uint8_t>(background << 4 | 0x07);
  }
  shown.monochrome = false;
  painter.screen.cursor_row = -1;
  painter.screen.cursor_column = -1;
}

// On a terminal larger than the page, what lies outside it is the terminal's own blank.
void ClearOutsideThePage(Painter& painter, const Layout& layout) {
  const bool wider = painter.size.columns > kPageColumns;
  const bool taller = painter.size.rows > kPageRows;
  if (layout.notice || (!wider && !taller)) return;
  painter.SetPen(Pen{});
  if (wider) {
    for (int row = 0; row < kPageRows; ++row) {
      painter.MoveTo(row, kPageColumns);
      painter.out += kEraseToEndOfLine;
    }
  }
  if (taller) {
    painter.MoveTo(kPageRows, 0);
    painter.out += kEraseToEndOfScreen;
  }
}

void PaintNotice(Painter& painter, const Layout& layout) {
  if (!layout.notice || painter.size.rows <= 0) return;
  painter.MoveTo(layout.rows, 0);
  painter.SetPen(Pen{});
  std::string notice = SmallTerminalNotice(painter.size);
  notice.resize(std::min<std::size_t>(notice.size(), std::max(0, painter.size.columns - 1)));
  painter.out += "\x1b[7m" + notice + "\x1b[27m";
  painter.screen.cursor_column = static_cast<int>(notice.size());
}

void PaintCursor(Painter& painter, const Layout& layout, bool full, CursorLook before) {
  const CursorLook look = CursorLookOf(painter.next, layout);
  if (!look.visible) return;
  if (full || !before.visible || look.block != painter.screen.cursor_block) {
    painter.out += look.block ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as on a PC
  }
  painter.MoveTo(painter.next.cursor_row, painter.next.cursor_column);
  if (full || !before.visible) painter.out += "\x1b[?25h";
  painter.screen.cursor_block = look.block;
}

}  // namespace

std::string SmallTerminalNotice(TerminalSize size) {
  return "Quendrel needs an 80 x 25 terminal; this one is " + std::to_string(size.columns) + " x " +
         std::to_string(size.rows) + ".";
}

std::size_t PresentFrame(TerminalScreen& screen, const TextFrame& next, TerminalSize size,
                         const TerminalTraits& traits, std::string& out) {
  const bool full = !screen.known || !(screen.size == size);
  const Layout layout = LayoutFor(size);
  const CursorLook before{screen.cursor_visible && screen.known, screen.cursor_block};
  const CursorLook look = CursorLookOf(next, layout);

  std::string body;
  Painter painter{screen, next, size, traits, body};
  if (full) EraseForFullRedraw(painter, layout);
  // Hide the cursor first, so that it does not wander over the screen while cells are drawn.
  if (!look.visible && (full || before.visible)) body += "\x1b[?25l";
  PaintCells(painter, layout);
  if (full) {
    ClearOutsideThePage(painter, layout);
    PaintNotice(painter, layout);
  }
  const bool cursor_moved = next.cursor_row != screen.frame.cursor_row ||
                            next.cursor_column != screen.frame.cursor_column;
  if (full || !body.empty() || cursor_moved || look.visible != before.visible ||
      look.block != before.block) {
    PaintCursor(painter, layout, full, before);
  }

  screen.known = true;
  screen.size = size;
  screen.frame = next;
  screen.cursor_visible = look.visible;
  if (body.empty()) return 0;
  const std::size_t start = out.size();
  const bool synchronize = body.size() > kSynchronizeAbove;
  if (synchronize) out += kBeginSynchronized;
  out += body;
  if (synchronize) out += kEndSynchronized;
  return out.size() - start;
}
