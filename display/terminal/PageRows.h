// Which of the page's 25 rows a terminal with fewer rows shows.
//
// Most terminal windows open at 24 rows, one short of the page, and most of the program's
// screens leave some rows blank. So a short terminal leaves out blank rows, from the bottom of
// the page up, as many as it lacks; only when blank rows run short does it leave out rows that
// hold something, again from the bottom up, but never the cursor's row or the rows of the last
// change, which are what the user is looking at. The choice is kept from frame to frame while
// it stays as good, so that a moving line does not make the layout jump.
#pragma once

#include <vector>

#include "platform/host/HostPort.h"

// The page rows (0-based) that must stay in view.
struct RowFocus {
  int cursor = -1;         // the row of the visible cursor; -1 when it is hidden
  int changed_first = -1;  // the rows the last change touched; -1 when nothing changed
  int changed_last = -1;
};

// A row that holds nothing: blanks only, all in one background colour.
bool IsBlankRow(const TextFrame& frame, int row);

// The page rows a terminal of `terminal_rows` rows shows, top to bottom: every row when the
// terminal has 25 or more. `shown_before` is the previous choice.
std::vector<int> ChoosePageRows(const TextFrame& frame, int terminal_rows, const RowFocus& focus,
                                const std::vector<int>& shown_before);

// The rows printed on the normal screen after the end: those above `end_row` (exclusive), at
// most `most_rows` of them; blank rows go first, from the bottom up, then the rows at the top,
// so that the last ones written stay.
std::vector<int> ChooseFinalRows(const TextFrame& frame, int end_row, int most_rows);
