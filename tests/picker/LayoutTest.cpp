/*
 * Checks where ComputeLayout puts the picker's window and how TitleText fits the title into its
 * top line. The placement options are globals, so each case sets them, lays out a fresh
 * PickerState through LayOut and compares six edges and counts. The title test runs ComputeLayout
 * first, because the room for the title follows from the window's width.
 */
#include <string>

#include "PickerFixture.h"
#include "picker/PickWindow.h"

namespace {

struct Layout {
  int left, right, top, bottom, list_top, rows;
  friend bool operator==(const Layout&, const Layout&) = default;
};

std::ostream& operator<<(std::ostream& out, const Layout& l) {
  return out << "cols " << l.left << "-" << l.right << " rows " << l.top << "-" << l.bottom
             << " list top " << l.list_top << " rows " << l.rows;
}

class WindowLayout : public PickerTest {
 protected:
  void SetUp() override { StartMachine(); }

  Layout LayOut(bool detailed) {
    PickerState state;
    state.Detailed = detailed;
    ComputeLayout(state);
    return {state.WinLeft,   state.WinRight, state.WinTop,
            state.WinBottom, state.ListTop,  state.ListRows};
  }
};

TEST_F(WindowLayout, DefaultsCentreTheWindow) {
  // The detailed window is 55 wide: the 51-character line, a blank on each side and the frame. The
  // brief one is 72: five columns of 14 and the frame. Eight rows and two borders give rows 5 to
  // 14.
  EXPECT_EQ(LayOut(true), (Layout{13, 67, 5, 14, 5, 8}));
  EXPECT_EQ(LayOut(false), (Layout{4, 75, 5, 14, 5, 8}));
}

TEST_F(WindowLayout, OptionsPlaceTheWindow) {
  struct Case {
    const char* name;
    uint8_t left, top, rows, columns;
    bool header, detailed;
    Layout layout;
  };
  // Left 70 would end at column 124, so the window moves to 80 - 54 = 26. A header adds four rows:
  // from top 3 the list top is 7 and the bottom 7 + 8 + 1 = 16. From top 19 with four rows it
  // would end on row 28, and the header is left out.
  const Case cases[] = {
      {"pushed left until it fits", 70, 0, 0, 5, false, true, {26, 80, 5, 14, 5, 8}},
      {"left column taken as given", 3, 0, 0, 5, false, true, {3, 57, 5, 14, 5, 8}},
      {"column 81 centres", 81, 0, 0, 5, false, true, {13, 67, 5, 14, 5, 8}},
      {"rows 0 give 8", 0, 0, 0, 5, false, true, {13, 67, 5, 14, 5, 8}},
      {"rows 24 give 8", 0, 0, 24, 5, false, true, {13, 67, 5, 14, 5, 8}},
      {"rows 23 taken", 0, 1, 23, 5, false, true, {13, 67, 1, 25, 1, 23}},
      {"top beyond the screen gives 5", 0, 24, 0, 5, false, true, {13, 67, 5, 14, 5, 8}},
      {"a low window moves up", 0, 20, 8, 5, false, true, {13, 67, 16, 25, 16, 8}},
      {"header band", 0, 3, 8, 5, true, true, {13, 67, 3, 16, 7, 8}},
      {"a low header window moves up", 0, 13, 8, 5, true, true, {13, 67, 12, 25, 16, 8}},
      {"header without room is dropped", 0, 19, 4, 5, true, true, {13, 67, 19, 24, 19, 4}},
      {"three brief columns", 0, 0, 0, 3, false, false, {18, 61, 5, 14, 5, 8}},
  };
  for (const Case& c : cases) {
    PickLeft = c.left;
    PickTop = c.top;
    PickRows = c.rows;
    PickColumns = c.columns;
    PickHeader = c.header;
    EXPECT_EQ(LayOut(c.detailed), c.layout) << c.name;
  }
  SetPickerDefaults();
}

TEST_F(WindowLayout, LongTitlesLoseTheirStart) {
  PickerState state;
  ComputeLayout(state);
  state.Dir = "C:\\VOICES\\";
  state.Pattern = "*.voc";
  EXPECT_EQ(TitleText(state).Str(), "C:\\VOICES\\*.voc");
  // Directory and pattern make 64 + 5 = 69 characters for 52 places. The end is kept, as it holds
  // the pattern, and character 0x11 in front marks the cut.
  state.Dir = "C:\\" + std::string(60, 'D') + "\\";
  const std::string title = TitleText(state).Str();
  ASSERT_EQ(title.size(), 52u) << "window width 54: the title ends at the right edge less one";
  EXPECT_EQ(title[0], '\x11');
  EXPECT_EQ(title.substr(title.size() - 6), "\\*.voc");
  // 50 + 2 is exactly 52, the longest title shown without a cut.
  state.Dir = std::string(50, 'D');
  state.Pattern = "\\*";
  EXPECT_EQ(TitleText(state).Str(), std::string(50, 'D') + "\\*") << "a title that fits is whole";
}

}  // namespace
