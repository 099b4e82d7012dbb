/*
 * Checks the rules that move the bar and the page through the list, on a bare PickerState with no
 * machine or screen. List builds a starting position, NavigateList applies one key, and the tests
 * compare the new position and the redraw it asks for. Tables cover the detailed, brief and short
 * listings and the switch between them. Consistent states what must hold after a key, and a long
 * run of random keys checks it for many list and page sizes.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "picker/Navigation.h"
#include "picker/PickerOptions.h"

namespace {

struct View {
  int16_t current, first, last;
  friend bool operator==(const View&, const View&) = default;
};

std::ostream& operator<<(std::ostream& out, const View& v) {
  return out << "current " << v.current << ", shown " << v.first << "-" << v.last;
}

// Builds a position from its first shown entry and lets LastFromFirst derive the last one, so the
// two agree from the start. first must begin a row and current must lie on the page, or Consistent
// fails before a key has done anything. One column means the detailed listing.
PickerState List(int count, int cols, int rows, int current, int first) {
  PickerState s;
  s.EntryCount = static_cast<uint16_t>(count);
  s.Cols = static_cast<uint8_t>(cols);
  s.Detailed = cols == 1;
  s.ListRows = static_cast<uint8_t>(rows);
  s.Current = static_cast<int16_t>(current);
  s.FirstShown = static_cast<int16_t>(first);
  LastFromFirst(s);
  return s;
}

View ViewOf(const PickerState& s) { return {s.Current, s.FirstShown, s.LastShown}; }

// The page invariants every rule keeps.
::testing::AssertionResult Consistent(const PickerState& s) {
  const int page = s.Cols * s.ListRows;
  // With no entries this cannot hold, since FirstShown is at least 1 and LastShown at most
  // EntryCount; the lists here have one entry or more.
  const bool ordered = 1 <= s.FirstShown && s.FirstShown <= s.Current && s.Current <= s.LastShown &&
                       s.LastShown <= s.EntryCount;
  // A page begins at the start of a row: with five columns FirstShown can be 1, 6, 11 and so on.
  // Otherwise entries would change columns as the list scrolls.
  const bool row_aligned = (s.FirstShown - 1) % s.Cols == 0;
  // The page is full unless the list ends first: 43 entries shown from 6 in 5 x 8 end at 43, not
  // 45.
  const bool last_bound = s.LastShown == std::min<int>(s.FirstShown + page - 1, s.EntryCount);
  if (ordered && row_aligned && last_bound) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ViewOf(s) << " of " << s.EntryCount;
}

struct Case {
  const char* name;
  int count, cols, rows, current, first;
  KeyCode key;
  View after;
  NavRedraw redraw;
};

class ListNavigation : public ::testing::Test {
 protected:
  // NavigateList reads the options for the space key, so each test starts from their defaults.
  void SetUp() override { SetPickerDefaults(); }

  void Check(const Case& c) {
    PickerState s = List(c.count, c.cols, c.rows, c.current, c.first);
    const NavOutcome outcome = NavigateList(s, c.key);
    EXPECT_EQ(ViewOf(s), c.after) << c.name;
    EXPECT_EQ(outcome.redraw, c.redraw) << c.name;
    // A moved bar leaves the rest of the page alone, so the outcome must name the entry it left,
    // to be painted without the bar. The other kinds of redraw are not checked for it.
    if (outcome.redraw == NavRedraw::MoveBar) {
      EXPECT_EQ(outcome.previous, c.current) << c.name;
    }
    EXPECT_TRUE(Consistent(s)) << c.name;
  }
};

constexpr NavRedraw kNothing = NavRedraw::Nothing;
constexpr NavRedraw kBar = NavRedraw::MoveBar;
constexpr NavRedraw kPage = NavRedraw::Page;

TEST_F(ListNavigation, DetailedListing) {
  // Page Down adds a page to both the bar and the first entry, then holds them to the list: from
  // 11 on page 9-16 the bar goes to 19, but the page starts at 20 - 8 + 1 = 13 rather than 17.
  // From 14 on page 13-20 the page cannot move, so just the bar goes to 20. Page Up asks for a
  // whole page even where the page stays the same, unlike Home.
  const Case cases[] = {
      {"down within the page", 20, 1, 8, 1, 1, KeyDown, {2, 1, 8}, kBar},
      {"down off the page scrolls a row", 20, 1, 8, 8, 1, KeyDown, {9, 2, 9}, kPage},
      {"mouse down", 20, 1, 8, 3, 1, KeyMouseDown, {4, 1, 8}, kBar},
      {"down at the last entry", 20, 1, 8, 20, 13, KeyDown, {20, 13, 20}, kNothing},
      {"up at the first entry", 20, 1, 8, 1, 1, KeyUp, {1, 1, 8}, kNothing},
      {"up off the page", 20, 1, 8, 5, 5, KeyMouseUp, {4, 4, 11}, kPage},
      {"right is down by one", 20, 1, 8, 8, 1, KeyRight, {9, 2, 9}, kPage},
      {"right at the end", 20, 1, 8, 20, 13, KeyRight, {20, 13, 20}, kNothing},
      {"left at the start", 20, 1, 8, 1, 1, KeyLeft, {1, 1, 8}, kNothing},
      {"mouse sideways does nothing", 20, 1, 8, 4, 1, KeyMouseRight, {4, 1, 8}, kNothing},
      {"mouse left does nothing", 20, 1, 8, 4, 1, KeyMouseLeft, {4, 1, 8}, kNothing},
      {"end shows the last page", 20, 1, 8, 3, 1, KeyEnd, {20, 13, 20}, kPage},
      {"end on the last page", 20, 1, 8, 15, 13, KeyEnd, {20, 13, 20}, kBar},
      {"home on the first page", 20, 1, 8, 5, 1, KeyHome, {1, 1, 8}, kBar},
      {"home further down", 20, 1, 8, 9, 5, KeyHome, {1, 1, 8}, kPage},
      {"ctrl-home at the first", 20, 1, 8, 1, 1, KeyCtrlHome, {1, 1, 8}, kNothing},
      {"ctrl-home further down", 20, 1, 8, 9, 5, KeyCtrlHome, {1, 1, 8}, kPage},
      {"ctrl-end", 20, 1, 8, 2, 1, KeyCtrlEnd, {20, 13, 20}, kPage},
      {"ctrl-end at the last", 20, 1, 8, 20, 13, KeyCtrlEnd, {20, 13, 20}, kNothing},
      {"page down", 20, 1, 8, 3, 1, KeyPgDn, {11, 9, 16}, kPage},
      {"page down to a full last page", 20, 1, 8, 11, 9, KeyPgDn, {19, 13, 20}, kPage},
      {"page down with the last shown", 20, 1, 8, 14, 13, KeyPgDn, {20, 13, 20}, kBar},
      {"page down at the last", 20, 1, 8, 20, 13, KeyPgDn, {20, 13, 20}, kNothing},
      {"page up on the first page redraws", 20, 1, 8, 5, 1, KeyPgUp, {1, 1, 8}, kPage},
      {"page up", 20, 1, 8, 15, 13, KeyPgUp, {7, 5, 12}, kPage},
      {"page up stops at the top", 20, 1, 8, 4, 3, KeyPgUp, {1, 1, 8}, kPage},
      {"page up at the first", 20, 1, 8, 1, 1, KeyPgUp, {1, 1, 8}, kNothing},
      {"other keys", 20, 1, 8, 4, 1, KeyF1, {4, 1, 8}, kNothing},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(ListNavigation, BriefListing) {
  // Up and Down move by a row, five entries: 3 goes to 8, while 39 of 43 stays, as 44 does not
  // exist. The arrow keys run on from one row to the next, but sideways mouse movement stops at
  // the row's ends. Home and End work within the row here, not on the whole list. Ctrl-End shows
  // the last eight of the ten rows, and the third row begins with entry 11.
  const Case cases[] = {
      {"down to the row below", 50, 5, 8, 3, 1, KeyDown, {8, 1, 40}, kBar},
      {"down with no entry under it", 43, 5, 8, 39, 1, KeyDown, {39, 1, 40}, kNothing},
      {"up from the first shown row", 50, 5, 8, 7, 6, KeyUp, {2, 1, 40}, kPage},
      {"right runs on into the next row", 50, 5, 8, 35, 1, KeyRight, {36, 1, 40}, kBar},
      {"right off the page scrolls a row", 50, 5, 8, 40, 1, KeyRight, {41, 6, 45}, kPage},
      {"left off the page scrolls back", 50, 5, 8, 6, 6, KeyLeft, {5, 1, 40}, kPage},
      {"mouse right at a row's end", 50, 5, 8, 40, 1, KeyMouseRight, {40, 1, 40}, kNothing},
      {"mouse right along the row", 50, 5, 8, 38, 1, KeyMouseRight, {39, 1, 40}, kBar},
      {"mouse right at the last shown", 43, 5, 8, 43, 6, KeyMouseRight, {43, 6, 43}, kNothing},
      {"mouse left at a row's start", 50, 5, 8, 36, 1, KeyMouseLeft, {36, 1, 40}, kNothing},
      {"mouse left along the row", 50, 5, 8, 37, 1, KeyMouseLeft, {36, 1, 40}, kBar},
      {"home goes to the row's start", 50, 5, 8, 38, 1, KeyHome, {36, 1, 40}, kBar},
      {"home at the row's start", 50, 5, 8, 36, 1, KeyHome, {36, 1, 40}, kNothing},
      {"ctrl-home goes to the first", 50, 5, 8, 38, 1, KeyCtrlHome, {1, 1, 40}, kBar},
      {"ctrl-home from a later page", 50, 5, 8, 38, 6, KeyCtrlHome, {1, 1, 40}, kPage},
      {"end goes to the row's end", 50, 5, 8, 37, 1, KeyEnd, {40, 1, 40}, kBar},
      {"end on a short last row", 43, 5, 8, 41, 6, KeyEnd, {43, 6, 43}, kBar},
      {"end at the row's end", 50, 5, 8, 40, 1, KeyEnd, {40, 1, 40}, kNothing},
      {"ctrl-end fills eight rows", 50, 5, 8, 1, 1, KeyCtrlEnd, {50, 11, 50}, kPage},
      {"page down to the last page", 50, 5, 8, 3, 1, KeyPgDn, {43, 11, 50}, kPage},
      {"page up", 50, 5, 8, 43, 11, KeyPgUp, {3, 1, 40}, kPage},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(ListNavigation, ShortLists) {
  // With fewer entries than a page the first shown stays 1 and the last is the count. Page Down
  // from 2 would reach 10 and is held to 5.
  const Case cases[] = {
      {"page down", 5, 1, 8, 2, 1, KeyPgDn, {5, 1, 5}, kBar},
      {"ctrl-end", 5, 1, 8, 2, 1, KeyCtrlEnd, {5, 1, 5}, kBar},
      {"end", 5, 1, 8, 2, 1, KeyEnd, {5, 1, 5}, kBar},
      {"page up", 5, 1, 8, 4, 1, KeyPgUp, {1, 1, 5}, kPage},
      {"home", 5, 1, 8, 4, 1, KeyHome, {1, 1, 5}, kBar},
      {"ctrl-home", 5, 1, 8, 4, 1, KeyCtrlHome, {1, 1, 5}, kBar},
      {"brief page down", 7, 5, 8, 2, 1, KeyPgDn, {7, 1, 7}, kBar},
      {"brief ctrl-end", 7, 5, 8, 2, 1, KeyCtrlEnd, {7, 1, 7}, kBar},
      {"single entry", 1, 1, 8, 1, 1, KeyDown, {1, 1, 1}, kNothing},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(ListNavigation, SpaceSwitchesTheListingAndKeepsTheEntry) {
  struct SwitchCase {
    const char* name;
    int count, cols, current, first;
    View after;
  };
  // The new page is the whole page that holds the current entry, counted from the top: with eight
  // rows entry 20 lies in 17-24. If that page would run past the end, it moves back until it is
  // full. Entry 41 alone fills the ninth row of five, so eight rows ending there start at entry 6;
  // in one column they start at 41 - 8 + 1 = 34.
  const SwitchCase cases[] = {
      {"to brief: the last page ends with entry 41 alone", 41, 1, 41, 34, {41, 6, 41}},
      {"to brief: first page", 41, 1, 12, 5, {12, 1, 40}},
      {"to detailed: last entry on the bottom row", 41, 5, 41, 6, {41, 34, 41}},
      {"to detailed: whole pages from the top", 41, 5, 20, 1, {20, 17, 24}},
      {"to brief: a short list", 5, 1, 3, 1, {3, 1, 5}},
  };
  for (const SwitchCase& c : cases) {
    PickerState s = List(c.count, c.cols, 8, c.current, c.first);
    const bool was_detailed = s.Detailed;
    EXPECT_EQ(NavigateList(s, KeySpace).redraw, NavRedraw::Listing) << c.name;
    EXPECT_EQ(s.Detailed, !was_detailed) << c.name;
    // The detailed listing has one column; the brief one takes PickColumns, 5 by default.
    EXPECT_EQ(s.Cols, s.Detailed ? 1 : 5) << c.name;
    EXPECT_EQ(ViewOf(s), c.after) << c.name;
    EXPECT_TRUE(Consistent(s)) << c.name;
  }
}

TEST_F(ListNavigation, SpaceFollowsTheOptions) {
  PickColumns = 3;
  PickerState s = List(41, 1, 8, 41, 34);
  NavigateList(s, KeySpace);
  EXPECT_EQ(s.Cols, 3);
  EXPECT_TRUE(Consistent(s));
  // With the toggle off the space key must leave the position and the column count untouched, not
  // just ask for no redraw.
  PickToggle = false;
  const View before = ViewOf(s);
  EXPECT_EQ(NavigateList(s, KeySpace).redraw, NavRedraw::Nothing);
  EXPECT_EQ(ViewOf(s), before);
  EXPECT_EQ(s.Cols, 3);
  SetPickerDefaults();
}

// Every rule keeps the page invariants, whatever the list and the keys.
TEST_F(ListNavigation, RandomKeysKeepThePageConsistent) {
  const KeyCode keys[] = {KeyDown,     KeyUp,        KeyLeft,       KeyRight, KeyMouseDown,
                          KeyMouseUp,  KeyMouseLeft, KeyMouseRight, KeyHome,  KeyEnd,
                          KeyCtrlHome, KeyCtrlEnd,   KeyPgUp,       KeyPgDn,  KeySpace};
  // A fixed seed gives the same keys on each run, so a failure can be repeated.
  std::mt19937 random(1991);
  // 39, 40 and 41 lie around one full page of five columns and eight rows, where a last row
  // appears or falls away.
  for (int count : {1, 2, 7, 39, 40, 41, 50, 123, 2000}) {
    for (int columns : {1, 3, 5}) {
      for (int rows : {1, 3, 8, 23}) {
        // List sets the columns of the state, but a switch by the space key takes them from the
        // option, so both get the same value.
        PickColumns = static_cast<uint8_t>(columns);
        PickerState s = List(count, columns, rows, 1, 1);
        // The position carries over from key to key, so later steps start from places that the
        // tables do not set up. The check follows each key, and the message names the one that
        // broke the page.
        for (int step = 0; step < 300; ++step) {
          const KeyCode key = keys[random() % std::size(keys)];
          NavigateList(s, key);
          ASSERT_TRUE(Consistent(s)) << "count " << count << " columns " << columns << " rows "
                                     << rows << " after key " << int(key);
        }
      }
    }
  }
  SetPickerDefaults();
}

}  // namespace
