// How the highlight and the visible page move through the entry list. The rules only change
// Current, FirstShown and LastShown (and the listing mode for Space) and say what has to be
// drawn; ShowNavigation draws it. A move within the page redraws two cells, a new page all.
#pragma once

#include <cstdint>

#include "picker/PickerOptions.h"
#include "screen/KeyMap.h"

enum class NavRedraw {
  Nothing,
  MoveBar,  // `previous` back to its own colours, the bar on Current
  Page,     // the whole visible page
  Listing,  // the listing mode changed: the window anew, then the page
};

struct NavOutcome {
  NavRedraw redraw = NavRedraw::Nothing;
  int16_t previous = 0;
};

// The entries on one page: Cols x ListRows.
int16_t PageSize(const PickerState& state);

// Page bounds.
void LastFromFirst(PickerState& state);
void FirstFromLast(PickerState& state);
void ScrollDownRow(PickerState& state);
void ScrollUpRow(PickerState& state);
void GoFirst(PickerState& state);
void GoLastPage(PickerState& state);  // the detailed listing only
// The page, counted in whole pages from the top, that holds Current.
void FindPageOf(PickerState& state);

// Applies the rule for `code` (codes without a rule change nothing).
NavOutcome NavigateList(PickerState& state, KeyCode code);
// Needs the state itself: a new listing mode lays the window out again.
void ShowNavigation(PickerState& state, const NavOutcome& outcome);
