#include "display/terminal/Presenter.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "display/Cp437.h"
#include "display/TextColours.h"
#include "display/terminal/PageRows.h"
#include "display/terminal/Sgr.h"

namespace {

constexpr int kPageCells = kPageColumns * kPageRows;

// A frame below this size reaches the terminal in one read and cannot tear, so it is not
// worth the 16 bytes of synchronized-update brackets.
constexpr std::size_t kSynchronizeAbove = 256;
// Rewriting unchanged cells to get past them beats a cursor move only for a few cells.
constexpr int kLongestRewrite = 8;

constexpr std::string_view kEndSynchronized = "\x1b[?2026l";
// Autowrap off, so that a cell in the last column never scrolls the screen; default pen.
constexpr std::string_view kFullRedraw = "\x1b[?7l\x1b[m";
// Erasing paints in the current background colour where the terminal erases in colour, so
// one erase of the whole screen draws the page's commonest blank.
constexpr std::string_view kEraseScreen = "\x1b[2J";
constexpr std::string_view kEraseToEndOfLine = "\x1b[K";
constexpr std::string_view kEraseToEndOfScreen = "\x1b[J";

constexpr int kBlack = 0;
constexpr int kLightGrey = 7;

Pen PenOf(uint8_t attribute, bool monochrome) {
  const CellColours colours = ColoursOf(attribute, monochrome);
  return Pen{colours.foreground, colours.background, colours.blink, colours.underline};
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

// How a blank looks: its background, or on a terminal without colours whether it is in reverse
// video (light grey) or not (black).
int BlankLookAt(const TextFrame& frame, int index, bool colourless) {
  const int background = BackgroundAt(frame, index);
  if (!colourless) return background;
  return IsLightBackground(background) ? kLightGrey : kBlack;
}

// The same character and attribute look the same: most cells of a frame are, and need no
// colour worked out.
bool SameBytes(const TextFrame& shown, const TextFrame& next, int index) {
  return shown.cells[index * 2] == next.cells[index * 2] &&
         shown.cells[index * 2 + 1] == next.cells[index * 2 + 1] &&
         shown.monochrome == next.monochrome;
}

// Whether a page row's bytes are all as shown: the rows a tick leaves alone.
bool SameRowBytes(const TextFrame& shown, const TextFrame& next, int page_row) {
  const auto row_start = static_cast<std::ptrdiff_t>(page_row) * kPageColumns * 2;
  return shown.monochrome == next.monochrome &&
         std::equal(next.cells.begin() + row_start,
                    next.cells.begin() + row_start + kPageColumns * 2,
                    shown.cells.begin() + row_start);
}

bool LookSame(const TextFrame& shown, const TextFrame& next, int index, bool colourless) {
  if (SameBytes(shown, next, index)) return true;
  if (IsPlainBlank(shown, index) && IsPlainBlank(next, index)) {
    return BlankLookAt(shown, index, colourless) == BlankLookAt(next, index, colourless);
  }
  return shown.cells[index * 2] == next.cells[index * 2] &&
         PenOf(shown.cells[index * 2 + 1], shown.monochrome) ==
             PenOf(next.cells[index * 2 + 1], next.monochrome);
}

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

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

// Where the page's cells go on the terminal.
struct Layout {
  std::vector<int> page_rows;  // terminal row r shows page row page_rows[r]
  int columns;                 // page columns shown
  bool notice;                 // narrower than the page: the notice takes the last row

  int Rows() const { return static_cast<int>(page_rows.size()); }
  int TerminalRowOf(int page_row) const {
    const auto found = std::find(page_rows.begin(), page_rows.end(), page_row);
    return found == page_rows.end() ? -1 : static_cast<int>(found - page_rows.begin());
  }
};

bool CursorSwitchedOn(const TextFrame& frame) {
  const int start = frame.cursor_start & 0x1F;
  const int end = frame.cursor_end & 0x1F;
  return (frame.cursor_start & 0x20) == 0 && start <= end;
}

// The rows the user is looking at: the cursor's and those of the change from `screen` to `next`.
RowFocus FocusOf(const TerminalScreen& screen, const TextFrame& next, bool colourless) {
  RowFocus focus;
  if (CursorSwitchedOn(next)) focus.cursor = next.cursor_row;
  if (!screen.known) return focus;
  for (int row = 0; row < kPageRows; ++row) {
    if (SameRowBytes(screen.frame, next, row)) continue;
    for (int column = 0; column < kPageColumns; ++column) {
      if (LookSame(screen.frame, next, row * kPageColumns + column, colourless)) continue;
      if (focus.changed_first < 0) focus.changed_first = row;
      focus.changed_last = row;
      break;
    }
  }
  return focus;
}

// The focus matters only to a terminal too short for the page, so only there is it worked out.
Layout LayoutFor(TerminalSize size, const TerminalScreen& screen, const TextFrame& next,
                 bool colourless) {
  const bool narrow = size.columns < kPageColumns;
  const int page_room = std::max(0, size.rows - (narrow ? 1 : 0));
  const RowFocus focus = page_room < kPageRows ? FocusOf(screen, next, colourless) : RowFocus{};
  return Layout{ChoosePageRows(next, page_room, focus, screen.page_rows),
                std::clamp(size.columns, 0, kPageColumns), narrow && size.rows > 0};
}

struct CursorLook {
  bool visible;
  bool block;
};

CursorLook CursorLookOf(const TextFrame& frame, const Layout& layout) {
  const int start = frame.cursor_start & 0x1F;
  const int end = frame.cursor_end & 0x1F;
  const int last_line = frame.monochrome ? 13 : 7;
  const bool on_screen =
      layout.TerminalRowOf(frame.cursor_row) >= 0 && frame.cursor_column < layout.columns;
  return CursorLook{CursorSwitchedOn(frame) && on_screen, start == 0 && end >= last_line};
}

// Writes one frame's worth of changes, tracking where the terminal's cursor and pen are.
// Rows are the terminal's; the cells come from the page rows the layout puts on them.
struct Painter {
  TerminalScreen& screen;
  const TextFrame& next;
  TerminalSize size;
  const TerminalTraits& traits;
  const Layout& layout;
  std::string& out;
  bool redraw_all = false;  // the terminal was erased to its own colours: draw every cell

  int IndexAt(int row, int column) const { return layout.page_rows[row] * kPageColumns + column; }
  Pen PenAt(int index) const { return PenOf(next.cells[index * 2 + 1], next.monochrome); }
  uint8_t CharacterAt(int index) const { return next.cells[index * 2]; }

  bool Colourless() const { return traits.colours == ColourMode::Monochrome; }
  // An erase leaves blanks that look like the page's: in the current background where the
  // terminal erases in colour, in normal video (a dark blank) where it shows no colours.
  bool ErasesToBlanks() const { return traits.erase_in_colour || Colourless(); }
  int BlankLook(int index) const { return BlankLookAt(next, index, Colourless()); }
  bool Changed(int index) const {
    return redraw_all || !LookSame(screen.frame, next, index, Colourless());
  }

  // The pen that draws the cell with the fewest changes to the current one.
  Pen DrawingPen(int index) const {
    if (!IsPlainBlank(next, index)) return PenAt(index);
    return Pen{screen.pen.foreground, PenAt(index).background, screen.pen.blink, false};
  }

  std::string_view GlyphAt(int index) const {
    const Pen pen = PenAt(index);
    // Text in its own background colour is invisible, also where colours become attributes.
    if (traits.colours == ColourMode::Monochrome && !next.monochrome &&
        pen.foreground == pen.background) {
      return " ";
    }
    const uint8_t character = CharacterAt(index);
    return traits.glyphs == GlyphSet::Ascii ? Cp437AsciiGlyph(character) : Cp437Glyph(character);
  }

  // The bytes that rewrite the cells from the cursor up to `column` of its row, or nothing
  // when that needs a colour change or is too long to pay.
  std::string RewriteUpTo(int column) const {
    const int gap = column - screen.cursor_column;
    if (gap <= 0 || gap > kLongestRewrite) return {};
    std::string text;
    for (int c = screen.cursor_column; c < column; ++c) {
      const int index = IndexAt(screen.cursor_row, c);
      if (DrawingPen(index) != screen.pen) return {};
      text += GlyphAt(index);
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
    const int index = IndexAt(row, column);
    MoveTo(row, column);
    SetPen(DrawingPen(index));
    const std::string_view glyph = GlyphAt(index);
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
                          BlankLook(index) == BlankLook(other);
      const bool same = CharacterAt(other) == CharacterAt(index) && PenAt(other) == PenAt(index);
      if (!blanks && !same) break;
      ++copies;
      if (Changed(other)) worth = copies;
    }
    if (worth == 0 || glyph.size() * worth <= Sequence(worth, 'b').size()) return 0;
    return worth;
  }

  // Erases `count` cells from the cursor in the current background; the cursor stays.
  void EraseCells(int row, int column, int count) {
    MoveTo(row, column);
    SetPen(DrawingPen(IndexAt(row, column)));
    out += Sequence(count, 'X');
  }
};

// How many cells from `column` are worth one erase: the blank run that looks the same, up to
// the last changed cell in it. 0 when writing blanks is cheaper, or when an erase cannot draw
// that blank (without colours it draws one in normal video).
int ErasableRun(const Painter& painter, int row, int column) {
  const TextFrame& next = painter.next;
  const int first = painter.IndexAt(row, column);
  if (!IsPlainBlank(next, first)) return 0;  // an erased cell is not underlined
  const int look = painter.BlankLook(first);
  if (painter.Colourless() && look != kBlack) return 0;
  int last_changed = column;
  for (int c = column + 1; c < painter.layout.columns; ++c) {
    const int index = painter.IndexAt(row, c);
    if (!IsPlainBlank(next, index) || painter.BlankLook(index) != look) break;
    if (painter.Changed(index)) last_changed = c;
  }
  const int count = last_changed - column + 1;
  const std::size_t erase_cost = Sequence(count, 'X').size() + Sequence(count, 'C').size();
  return static_cast<std::size_t>(count) > erase_cost ? count : 0;
}

void PaintCells(Painter& painter) {
  const Layout& layout = painter.layout;
  // Without REP, a run of blanks is cheapest erased, where the terminal erases characters.
  const bool erase_runs = painter.traits.repeats == RepeatSupport::None &&
                          painter.traits.erase_characters && painter.ErasesToBlanks();
  for (int row = 0; row < layout.Rows(); ++row) {
    if (!painter.redraw_all &&
        SameRowBytes(painter.screen.frame, painter.next, layout.page_rows[row])) {
      continue;  // the rows a tick leaves alone cost no more than this
    }
    for (int column = 0; column < layout.columns; ++column) {
      if (!painter.Changed(painter.IndexAt(row, column))) continue;
      if (const int run = erase_runs ? ErasableRun(painter, row, column) : 0; run > 0) {
        painter.EraseCells(row, column, run);
        column += run - 1;
        continue;
      }
      column += painter.PutCells(row, column, layout.columns - 1) - 1;
    }
  }
}

// The background of most blank cells shown, which one erase of the screen then draws.
int CommonestBlankBackground(const Painter& painter) {
  if (painter.Colourless()) return kBlack;
  std::array<int, 8> counts{};
  for (int row = 0; row < painter.layout.Rows(); ++row) {
    for (int column = 0; column < painter.layout.columns; ++column) {
      const int index = painter.IndexAt(row, column);
      if (IsPlainBlank(painter.next, index)) ++counts[BackgroundAt(painter.next, index)];
    }
  }
  return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// Clears the screen, in the commonest blank's colour where the terminal erases in colour, and
// takes that as what was shown before; elsewhere every cell is drawn after the erase.
void EraseForFullRedraw(Painter& painter) {
  painter.out += kFullRedraw;
  painter.screen.pen = Pen{};
  painter.screen.cursor_row = -1;
  painter.screen.cursor_column = -1;
  if (!painter.ErasesToBlanks()) {
    painter.out += kEraseScreen;
    painter.redraw_all = true;
    return;
  }
  const int background = CommonestBlankBackground(painter);
  painter.SetPen(Pen{-1, background, false, false});
  painter.out += kEraseScreen;
  TextFrame& shown = painter.screen.frame;
  for (int index = 0; index < kPageCells; ++index) {
    shown.cells[index * 2] = ' ';
    shown.cells[index * 2 + 1] = static_cast<uint8_t>(background << 4 | 0x07);
  }
  shown.monochrome = false;
}

// On a terminal larger than the page, what lies outside it is the terminal's own blank. Only
// an erase in colour has painted it otherwise.
void ClearOutsideThePage(Painter& painter) {
  const bool wider = painter.size.columns > kPageColumns;
  const bool taller = painter.size.rows > painter.layout.Rows() + (painter.layout.notice ? 1 : 0);
  if (!painter.traits.erase_in_colour || (!wider && !taller)) return;
  painter.SetPen(Pen{});
  if (wider) {
    for (int row = 0; row < painter.layout.Rows(); ++row) {
      painter.MoveTo(row, kPageColumns);
      painter.out += kEraseToEndOfLine;
    }
  }
  if (taller) {
    painter.MoveTo(painter.layout.Rows(), 0);
    painter.out += kEraseToEndOfScreen;
  }
}

// The notice shown on a terminal that is too narrow for the page.
std::string NarrowTerminalNotice(TerminalSize size) {
  return "Quendrel needs 80 columns; this terminal has " + std::to_string(size.columns) + ".";
}

void PaintNotice(Painter& painter) {
  if (!painter.layout.notice) return;
  painter.MoveTo(painter.size.rows - 1, 0);
  painter.SetPen(Pen{});
  std::string notice = NarrowTerminalNotice(painter.size);
  notice.resize(std::min<std::size_t>(notice.size(), std::max(0, painter.size.columns - 1)));
  painter.out += "\x1b[7m" + notice + "\x1b[27m";
  painter.screen.cursor_column = static_cast<int>(notice.size());
}

void PaintCursor(Painter& painter, bool full, CursorLook before) {
  const CursorLook look = CursorLookOf(painter.next, painter.layout);
  if (!look.visible) return;
  const bool shape_changed = full || !before.visible || look.block != painter.screen.cursor_block;
  if (painter.traits.cursor_shape && shape_changed) {
    painter.out += look.block ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as on a PC
  }
  painter.MoveTo(painter.layout.TerminalRowOf(painter.next.cursor_row), painter.next.cursor_column);
  if (full || !before.visible) painter.out += "\x1b[?25h";
  painter.screen.cursor_block = look.block;
}

}  // namespace

int PageRowAt(const TerminalScreen& screen, int terminal_row) {
  const std::vector<int>& rows = screen.page_rows;
  const int index = terminal_row - 1;
  if (rows.empty() || index < 0) return terminal_row;
  if (index < static_cast<int>(rows.size())) return rows[index] + 1;
  return rows.back() + 1 + index - static_cast<int>(rows.size()) + 1;
}

std::size_t PresentFrame(TerminalScreen& screen, const TextFrame& next, TerminalSize size,
                         const TerminalTraits& traits, std::string& out) {
  const bool colourless = traits.colours == ColourMode::Monochrome;
  const Layout layout = LayoutFor(size, screen, next, colourless);
  const bool full = !screen.known || !(screen.size == size) || layout.page_rows != screen.page_rows;
  const CursorLook before{screen.cursor_visible && screen.known, screen.cursor_block};
  const CursorLook look = CursorLookOf(next, layout);

  std::string body;
  Painter painter{screen, next, size, traits, layout, body};
  if (full) EraseForFullRedraw(painter);
  // Hide the cursor first, so that it does not wander over the screen while cells are drawn.
  if (!look.visible && (full || before.visible)) body += "\x1b[?25l";
  PaintCells(painter);
  if (full) {
    ClearOutsideThePage(painter);
    PaintNotice(painter);
  }
  const bool cursor_moved = next.cursor_row != screen.frame.cursor_row ||
                            next.cursor_column != screen.frame.cursor_column;
  if (full || !body.empty() || cursor_moved || look.visible != before.visible ||
      look.block != before.block) {
    PaintCursor(painter, full, before);
  }

  screen.known = true;
  screen.size = size;
  screen.page_rows = layout.page_rows;
  screen.frame = next;
  screen.cursor_visible = look.visible;
  if (body.empty()) return 0;
  const std::size_t start = out.size();
  const bool synchronize = traits.synchronized_updates && body.size() > kSynchronizeAbove;
  if (synchronize) out += kBeginSynchronizedUpdate;
  out += body;
  if (synchronize) out += kEndSynchronized;
  return out.size() - start;
}
