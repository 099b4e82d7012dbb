/*
 * Turns navigation keys into changes of the highlighted entry and the visible range, then repaints
 * as little as the change allows. Entries are numbered from 1 and laid out row by row, Cols to a
 * row, so a step of Cols is vertical and a step of 1 horizontal. NavigateList picks the rule,
 * which updates the shared PickerState and returns a NavOutcome; ShowNavigation must get that
 * outcome before the next key, or screen and state drift apart. The rules assume a list with at
 * least one entry and a Current inside the visible range.
 */
#include "picker/Navigation.h"

#include <algorithm>

#include "picker/PickWindow.h"
#include "screen/Cursor.h"
#include "screen/DirectVideo.h"

namespace {

bool AtFirstRow(const PickerState& s) { return s.Current <= s.Cols; }
// Asks whether an entry lies directly below. With 10 entries in 3 columns it is already true at 8,
// although 10 is on a further row.
bool AtLastRow(const PickerState& s) { return s.Current + s.Cols > s.EntryCount; }
// One column needs its own case, because a remainder by 1 is 0 and can't equal 1.
bool AtRowStart(const PickerState& s) { return s.Cols == 1 || s.Current % s.Cols == 1; }
bool AtRowEnd(const PickerState& s) { return s.Current % s.Cols == 0; }

NavOutcome MoveBarTo(PickerState& s, int16_t n) {
  // Saved before Current changes, since ShowNavigation needs the old position to take the bar off
  // it.
  const int16_t previous = s.Current;
  s.Current = n;
  return {NavRedraw::MoveBar, previous};
}

NavOutcome PageOutcome() { return {NavRedraw::Page, 0}; }
NavOutcome NoOutcome() { return {}; }

// Moves Current by `delta`, scrolling one row when it leaves the page.
NavOutcome StepBy(PickerState& s, int delta) {
  const int16_t previous = s.Current;
  s.Current = static_cast<int16_t>(s.Current + delta);
  // Scrolling one row is enough because a step is at most Cols. Right from the last entry of a
  // full page lands on the first entry of the next row.
  if (s.Current > s.LastShown) {
    ScrollDownRow(s);
    return PageOutcome();
  }
  if (s.Current < s.FirstShown) {
    ScrollUpRow(s);
    return PageOutcome();
  }
  return {NavRedraw::MoveBar, previous};
}

NavOutcome Down(PickerState& s) { return AtLastRow(s) ? NoOutcome() : StepBy(s, s.Cols); }
NavOutcome Up(PickerState& s) { return AtFirstRow(s) ? NoOutcome() : StepBy(s, -s.Cols); }
NavOutcome Right(PickerState& s) { return s.Current == s.EntryCount ? NoOutcome() : StepBy(s, 1); }
NavOutcome Left(PickerState& s) { return s.Current == 1 ? NoOutcome() : StepBy(s, -1); }

// The mouse moves along its row only and never scrolls.
NavOutcome MouseRight(PickerState& s) {
  // With one column each entry ends its row, so the mouse can't move the bar sideways there.
  if (AtRowEnd(s) || s.Current >= s.LastShown) return NoOutcome();
  return MoveBarTo(s, s.Current + 1);
}

NavOutcome MouseLeft(PickerState& s) {
  return AtRowStart(s) ? NoOutcome() : MoveBarTo(s, s.Current - 1);
}

NavOutcome ToFirstEntry(PickerState& s) {
  if (s.FirstShown == 1) return MoveBarTo(s, 1);
  GoFirst(s);
  return PageOutcome();
}

NavOutcome Home(PickerState& s) {
  if (s.Cols == 1) return ToFirstEntry(s);
  if (AtRowStart(s)) return NoOutcome();
  // With 3 columns and Current 8, (8 - 1) % 3 is 1, so the bar goes to 7.
  return MoveBarTo(s, s.Current - (s.Current - 1) % s.Cols);
}

NavOutcome End(PickerState& s) {
  if (s.Cols == 1) {
    if (s.EntryCount <= s.LastShown) return MoveBarTo(s, s.EntryCount);
    GoLastPage(s);
    return PageOutcome();
  }
  // Must come before the sum below, which for a Current already at a row end would give the end of
  // the next row.
  if (AtRowEnd(s)) return NoOutcome();
  const int16_t row_end = static_cast<int16_t>(s.Current + s.Cols - s.Current % s.Cols);
  // With 3 columns, 8 leads to 8 + 3 - 2 = 9; the minimum stops the bar at the last entry when the
  // final row is short.
  return MoveBarTo(s, std::min(row_end, s.LastShown));
}

NavOutcome CtrlHome(PickerState& s) { return s.Current == 1 ? NoOutcome() : ToFirstEntry(s); }

NavOutcome CtrlEnd(PickerState& s) {
  if (s.Current == s.EntryCount) return NoOutcome();
  if (s.LastShown == s.EntryCount) return MoveBarTo(s, s.EntryCount);
  // LastShown is set first because FirstFromLast counts back from it.
  s.LastShown = s.EntryCount;
  FirstFromLast(s);
  s.Current = s.EntryCount;
  return PageOutcome();
}

// Redraws even when the page did not move.
NavOutcome PgUp(PickerState& s) {
  if (s.Current == 1) return NoOutcome();
  const int16_t page = PageSize(s);
  if (s.FirstShown > 1) s.FirstShown = std::max<int16_t>(s.FirstShown - page, 1);
  // Recomputed from the new FirstShown, so a jump cut short at entry 1 still shows a full page if
  // there are enough entries.
  LastFromFirst(s);
  s.Current = std::max<int16_t>(s.Current - page, 1);
  return PageOutcome();
}

NavOutcome PgDn(PickerState& s) {
  if (s.Current == s.EntryCount) return NoOutcome();
  // The end of the list is already visible, so only the bar moves, to the last entry.
  if (s.LastShown >= s.EntryCount) return MoveBarTo(s, s.LastShown);
  const int16_t page = PageSize(s);
  s.FirstShown += page;
  s.LastShown += page;
  s.Current += page;
  if (s.LastShown > s.EntryCount) {
    // The last page is shown full, ending with the last entry.
    s.LastShown = s.EntryCount;
    FirstFromLast(s);
    while (s.Current < s.FirstShown) s.Current += s.Cols;
    // With 25 entries, 10 rows and one column, paging from 11..20 with Current 18 gives 21..30 and
    // 28; the page is pulled back to 16..25 and Current cut to 25.
    if (s.Current > s.LastShown) s.Current = s.LastShown;
  }
  return PageOutcome();
}

NavOutcome SwitchListingMode(PickerState& s) {
  if (!PickToggle) return NoOutcome();
  s.Detailed = !s.Detailed;
  // Cols has to change before FindPageOf, which takes the page size from it. Current is kept, so
  // the same entry stays highlighted in the other listing.
  s.Cols = s.Detailed ? 1 : PickColumns;
  FindPageOf(s);
  return {NavRedraw::Listing, 0};
}

void RedrawWindowAndList(PickerState& s) {
  // The old window, of the other width, goes with the screen that was under it.
  CopyToScreen(s.SavedScreen, CellPointer{ScreenSeg, 0}, static_cast<uint16_t>(ScreenRows * 80));
  ComputeLayout(s);
  DrawWindow(s);
  if (!HeaderInUse(s)) DrawTitle(s);
  RedrawList(s);
}

}  // namespace

int16_t PageSize(const PickerState& s) { return static_cast<int16_t>(s.Cols * s.ListRows); }

void LastFromFirst(PickerState& s) {
  s.LastShown = std::min<int16_t>(s.FirstShown + PageSize(s) - 1, s.EntryCount);
}

// Counts back a full page and does not stop at 1, so the list must hold at least a page of
// entries; the callers see to that.
void FirstFromLast(PickerState& s) {
  if (s.Cols == 1) {
    s.FirstShown = static_cast<int16_t>(s.LastShown - s.ListRows + 1);
    return;
  }
  // With 3 columns, 4 rows and LastShown 20, the last row starts at 19 and the page at 19 - 9 =
  // 10. Starting on a row boundary keeps the columns in place.
  const int16_t last_row_start = static_cast<int16_t>(s.LastShown - (s.LastShown - 1) % s.Cols);
  s.FirstShown = static_cast<int16_t>(last_row_start - s.Cols * (s.ListRows - 1));
}

void ScrollDownRow(PickerState& s) {
  // Moving by whole rows keeps FirstShown at the start of a row.
  s.FirstShown += s.Cols;
  LastFromFirst(s);
}

void ScrollUpRow(PickerState& s) {
  s.FirstShown -= s.Cols;
  LastFromFirst(s);
}

void GoFirst(PickerState& s) {
  s.FirstShown = 1;
  LastFromFirst(s);
  s.Current = 1;
}

void GoLastPage(PickerState& s) {
  // Not limited to 1 either: End comes here only when entries remain below the page, so there are
  // more of them than rows.
  s.FirstShown = static_cast<int16_t>(s.EntryCount - s.ListRows + 1);
  s.LastShown = static_cast<int16_t>(s.EntryCount);
  s.Current = static_cast<int16_t>(s.EntryCount);
}

void FindPageOf(PickerState& s) {
  const int16_t page = PageSize(s);
  for (int16_t first = 1; first <= s.EntryCount; first = static_cast<int16_t>(first + page)) {
    s.FirstShown = first;
    s.LastShown = static_cast<int16_t>(first + page - 1);
    if (s.LastShown > s.EntryCount) {
      s.LastShown = static_cast<int16_t>(s.EntryCount);
      // A list shorter than a page keeps FirstShown at 1. With 25 entries, page 10 and one column,
      // the third try, 21..30, becomes 16..25.
      if (s.EntryCount >= page) FirstFromLast(s);
    }
    if (s.FirstShown <= s.Current && s.Current <= s.LastShown) return;
  }
}

NavOutcome NavigateList(PickerState& s, KeyCode code) {
  switch (code) {
    case KeyDown:
    case KeyMouseDown:
      return Down(s);
    case KeyUp:
    case KeyMouseUp:
      return Up(s);
    case KeyRight:
      return Right(s);
    case KeyLeft:
      return Left(s);
    // The mouse has its own sideways rules, which stay within the row, while the arrow keys run on
    // into the next or previous one.
    case KeyMouseRight:
      return MouseRight(s);
    case KeyMouseLeft:
      return MouseLeft(s);
    case KeyHome:
      return Home(s);
    case KeyEnd:
      return End(s);
    case KeyCtrlHome:
      return CtrlHome(s);
    case KeyCtrlEnd:
      return CtrlEnd(s);
    case KeyPgUp:
      return PgUp(s);
    case KeyPgDn:
      return PgDn(s);
    case KeySpace:
      return SwitchListingMode(s);
    default:
      return NoOutcome();
  }
}

void ShowNavigation(PickerState& s, const NavOutcome& outcome) {
  switch (outcome.redraw) {
    case NavRedraw::Nothing:
      return;
    case NavRedraw::MoveBar:
      // The old entry is drawn before the bar because both can be the same, as with End on the
      // last entry of a short row; the other order would wipe the bar.
      DrawEntry(s, outcome.previous);
      DrawBar(s, s.Current);
      return;
    case NavRedraw::Page:
      RedrawList(s);
      return;
    case NavRedraw::Listing:
      RedrawWindowAndList(s);
      return;
  }
}
