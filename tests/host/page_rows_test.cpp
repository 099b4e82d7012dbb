// Which page rows a short terminal shows: page rows in, terminal rows out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/terminal/PageRows.h"

namespace {

// A page drawn from one letter a row, top down: '.' blank on black, 'b' blank on blue,
// 'h' blank on black but for half a row of blue, 'x' text.
TextFrame Page(const std::string& rows) {
  TextFrame frame;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const int cell = (row * 80 + column) * 2;
      const char kind = rows[row];
      frame.cells[cell] = kind == 'x' && column < 10 ? 'x' : ' ';
      const bool blue = kind == 'b' || (kind == 'h' && column >= 40);
      frame.cells[cell + 1] = blue ? 0x1F : 0x07;
    }
  }
  return frame;
}

// The hidden rows, 1-based, bottom up: easier to read than the rows shown.
std::vector<int> Hidden(const std::vector<int>& shown) {
  std::vector<int> hidden;
  for (int row = 24; row >= 0; --row) {
    if (std::find(shown.begin(), shown.end(), row) == shown.end()) hidden.push_back(row + 1);
  }
  return hidden;
}

std::vector<int> ShownExcept(std::vector<int> hidden) {
  std::vector<int> shown;
  for (int row = 0; row < 25; ++row) {
    if (std::find(hidden.begin(), hidden.end(), row + 1) == hidden.end()) shown.push_back(row);
  }
  return shown;
}

// The main screen: status row, the intro's panel (its blank rows blue), the scroller, the blank
// save-prompt row, the two bottom rows.
const std::string kMain = "xxxxxxxbxxxxxxbbbbbbbx.xx";
const std::string kSavePrompt = "xxxxxxxbxxxxxxbbbbbbbxxxx";
const std::string kPicker = "xxxxxxxxxxxxxxxbbbbbbx.xx";
const std::string kFull = "xxxxxxxxxxxxxxxxxxxxxxxxx";

TEST(PageRowsTest, ShortTerminalsLeaveOutBlankRowsFromTheBottomUp) {
  struct Case {
    const char* name;
    std::string page;
    int terminal_rows;
    RowFocus focus;
    std::vector<int> hidden;  // 1-based, bottom up
  };
  const Case cases[] = {
      {"a full-size terminal shows every row", kMain, 25, {}, {}},
      {"a taller one too", kMain, 40, {}, {}},
      {"80x24: the empty save-prompt row goes", kMain, 24, {}, {23}},
      {"with the prompt up, the panel's lowest blank row", kSavePrompt, 24, {-1, 22, 22}, {21}},
      {"a row of two colours holds something", "xxxxxxxxxxxxxxxxxxxxhxxxx", 24, {}, {25}},
      {"16 rows: every blank row of the main screen",
       kMain,
       16,
       {},
       {23, 21, 20, 19, 18, 17, 16, 15, 8}},
      {"blank rows run short: rows with text go from the bottom, the change stays",
       kPicker,
       16,
       {-1, 4, 14},
       {25, 24, 23, 21, 20, 19, 18, 17, 16}},
      {"the cursor's row stays", kFull, 24, {24, -1, -1}, {24}},
      {"the rows of the change stay", kFull, 22, {-1, 22, 24}, {22, 21, 20}},
      {"a change as tall as the terminal stays", kFull, 20, {-1, 5, 24}, {5, 4, 3, 2, 1}},
      {"so with the cursor on its first row", kFull, 20, {5, 5, 24}, {5, 4, 3, 2, 1}},
      {"or on its last", kFull, 20, {24, 5, 24}, {5, 4, 3, 2, 1}},
      {"with the cursor's row outside it, it is one row too tall",
       kFull,
       20,
       {0, 5, 24},
       {25, 24, 23, 22, 21}},
      {"a change larger than the terminal is no guide",
       kFull,
       20,
       {-1, 0, 24},
       {25, 24, 23, 22, 21}},
      {"a terminal without rows shows none", kMain, 0, {}, Hidden({})},
  };
  for (const Case& c : cases) {
    const std::vector<int> shown = ChoosePageRows(Page(c.page), c.terminal_rows, c.focus, {});
    EXPECT_EQ(shown.size(), static_cast<std::size_t>(std::min(25, c.terminal_rows))) << c.name;
    EXPECT_EQ(Hidden(shown), c.hidden) << c.name;
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << c.name;
  }
}

TEST(PageRowsTest, AChoiceStaysWhileItIsAsGood) {
  // The save prompt made row 21 go; with the prompt gone, the layout stays as it was.
  const std::vector<int> before = ShownExcept({21});
  EXPECT_EQ(ChoosePageRows(Page(kMain), 24, {-1, 22, 22}, before), before);
  // The scroller writing on row 22 is no reason to change either.
  EXPECT_EQ(ChoosePageRows(Page(kMain), 24, {-1, 21, 21}, before), before);
  // A hidden row that gets text comes back.
  EXPECT_EQ(Hidden(ChoosePageRows(Page("xxxxxxxbxxxxxxbbbbbbxx.xx"), 24, {-1, 20, 20}, before)),
            std::vector<int>{23});
  // So does one that now hides text when a blank row could go instead.
  const std::vector<int> hides_text = ShownExcept({1});
  EXPECT_EQ(Hidden(ChoosePageRows(Page(kMain), 24, {}, hides_text)), std::vector<int>{23});
  // A choice for another number of rows is no choice.
  EXPECT_EQ(Hidden(ChoosePageRows(Page(kMain), 24, {}, ShownExcept({21, 20}))),
            std::vector<int>{23});
}

TEST(PageRowsTest, TheFinalScreenEndsAtTheCursorsRowAndLeavesARowForThePrompt) {
  struct Case {
    const char* name;
    std::string page;
    int end_row;    // the first row not printed (the cursor's, where the prompt goes)
    int most_rows;  // the terminal's rows, less one for the prompt
    std::vector<int> shown;
  };
  const Case cases[] = {
      {"a report on row 1", kMain, 1, 23, {0}},
      {"the credits", "xx.xxx.........................", 7, 23, {0, 1, 2, 3, 4, 5, 6}},
      {"nothing written", kMain, 0, 23, {}},
      {"too many rows: blank ones go first, from the bottom up", kMain, 25, 23,
       ShownExcept({23, 21})},
      {"then the top ones", kFull, 25, 23, ShownExcept({1, 2})},
      {"a terminal of one row prints nothing", kMain, 5, 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseFinalRows(Page(c.page + std::string(25, '.')), c.end_row, c.most_rows), c.shown)
        << c.name;
  }
}

}  // namespace
