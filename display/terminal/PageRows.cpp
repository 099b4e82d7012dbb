/*
 * Marks rows to leave out in a table of 25 flags, then lists the unmarked ones in page order. Both
 * choosers work out how many rows are lacking and run passes that draw down that one count, so the
 * order of the passes decides what is given up first. The frame-to-frame chooser then weighs its
 * fresh result against the caller's previous one, since nothing is remembered here between calls.
 */
#include "display/terminal/PageRows.h"

#include <algorithm>
#include <array>

namespace {

bool IsBlankCharacter(uint8_t character) {
  return character == 0x00 || character == 0x20 || character == 0xFF;
}

using Hidden = std::array<bool, kPageRows>;

// Holds a reference, so the focus must outlive it. A hidden cursor, -1, matches no row.
struct Keep {
  const RowFocus& focus;
  bool change_fits;  // the rows of the last change fit the terminal, with the cursor's row

  bool operator()(int row) const {
    if (row == focus.cursor) return true;
    return change_fits && row >= focus.changed_first && row <= focus.changed_last;
  }
};

Keep KeepFor(const RowFocus& focus, int terminal_rows) {
  if (focus.changed_first < 0) return Keep{focus, false};
  const int span = focus.changed_last - focus.changed_first + 1;
  // The cursor's row costs extra only outside the change: rows 3 to 10 with the cursor on 20 need
  // 8 + 1 = 9 rows. With only 8, the cursor's row alone is kept.
  const bool cursor_outside = focus.cursor >= 0 && (focus.cursor < focus.changed_first ||
                                                    focus.cursor > focus.changed_last);
  return Keep{focus, span + (cursor_outside ? 1 : 0) <= terminal_rows};
}

// Hides rows from the bottom up that `may_hide` allows, until `lacking` is 0.
template <typename MayHide>
void HideFromBottom(Hidden& hidden, int& lacking, MayHide may_hide) {
  for (int row = kPageRows - 1; row >= 0 && lacking > 0; --row) {
    // Skipping rows already hidden makes each one count once across passes.
    if (!hidden[row] && may_hide(row)) {
      hidden[row] = true;
      --lacking;
    }
  }
}

int HiddenRowsWithContent(const TextFrame& frame, const Hidden& hidden) {
  int count = 0;
  for (int row = 0; row < kPageRows; ++row) count += hidden[row] && !IsBlankRow(frame, row);
  return count;
}

std::vector<int> ShownRows(const Hidden& hidden) {
  std::vector<int> rows;
  for (int row = 0; row < kPageRows; ++row) {
    if (!hidden[row]) rows.push_back(row);
  }
  return rows;
}

// The previous choice, when it is for the same number of rows.
bool HiddenBefore(const std::vector<int>& shown_before, int terminal_rows, Hidden& hidden) {
  // On false `hidden` may be untouched or half filled, so it must not be used.
  if (static_cast<int>(shown_before.size()) != terminal_rows) return false;
  hidden.fill(true);
  for (const int row : shown_before) {
    if (row < 0 || row >= kPageRows) return false;
    hidden[row] = false;
  }
  return true;
}

}  // namespace

bool IsBlankRow(const TextFrame& frame, int row) {
  const int first = row * kPageColumns * 2;
  // Only the three background bits are compared; the foreground and the top bit may vary along a
  // blank row.
  const int background = frame.cells[first + 1] & 0x70;
  for (int column = 0; column < kPageColumns; ++column) {
    const int cell = first + column * 2;
    if (!IsBlankCharacter(frame.cells[cell]) || (frame.cells[cell + 1] & 0x70) != background) {
      return false;
    }
    // An underlined blank shows a line on the monochrome display.
    if (frame.monochrome && (frame.cells[cell + 1] & 0x07) == 0x01) return false;
  }
  return true;
}

std::vector<int> ChoosePageRows(const TextFrame& frame, int terminal_rows, const RowFocus& focus,
                                const std::vector<int>& shown_before) {
  const int rows = std::clamp(terminal_rows, 0, kPageRows);
  Hidden hidden{};
  if (rows == kPageRows) return ShownRows(hidden);
  int lacking = kPageRows - rows;
  const Keep keep = KeepFor(focus, rows);
  HideFromBottom(hidden, lacking, [&](int row) { return IsBlankRow(frame, row); });
  HideFromBottom(hidden, lacking, [&](int row) { return !keep(row); });
  // Has work left only when the terminal has no rows and the cursor's row was spared.
  HideFromBottom(hidden, lacking, [](int) { return true; });

  Hidden before{};
  if (lacking == 0 && HiddenBefore(shown_before, rows, before)) {
    bool hides_kept = false;
    for (int row = 0; row < kPageRows; ++row) hides_kept |= before[row] && keep(row);
    // A tie keeps the old choice: if row 10 was left out and row 24 is now blank too, both choices
    // hide no content and row 10 stays out.
    if (!hides_kept &&
        HiddenRowsWithContent(frame, before) <= HiddenRowsWithContent(frame, hidden)) {
      return shown_before;
    }
  }
  return ShownRows(hidden);
}

std::vector<int> ChooseFinalRows(const TextFrame& frame, int end_row, int most_rows) {
  const int end = std::clamp(end_row, 0, kPageRows);
  Hidden hidden{};
  for (int row = end; row < kPageRows; ++row) hidden[row] = true;
  // Rows from `end` on are hidden already and not counted: with `end` 25 and room for 20, 5 are
  // lacking; 3 blank rows go, then rows 0 and 1 if they hold something.
  int lacking = std::max(0, end - std::max(0, most_rows));
  HideFromBottom(hidden, lacking, [&](int row) { return IsBlankRow(frame, row); });
  for (int row = 0; row < end && lacking > 0; ++row) {
    if (!hidden[row]) {
      hidden[row] = true;
      --lacking;
    }
  }
  return ShownRows(hidden);
}
