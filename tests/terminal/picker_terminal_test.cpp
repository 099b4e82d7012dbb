// The file picker of the built program in a real terminal, as a user sees it: the window over
// the main screen, its colours, the bar moved by keys and by the mouse, a click that opens a
// sub-directory, the brief listing, and Escape giving the screen back cell for cell.
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "PtyTerminal.h"
#include "support/TestDrive.h"
#include "support/VocWriter.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The intro plays two sounds, paced in real time with --audio null.
constexpr milliseconds kIntroPatience{20000};

// The window with the default options on 25 rows.
constexpr int kWindowTop = 5;
constexpr int kWindowBottom = 14;
constexpr int kFirstListRow = 6;
constexpr int kLastListRow = 13;
constexpr int kDetailedLeft = 13;
constexpr int kDetailedRight = 67;
constexpr int kBriefLeft = 4;
constexpr int kBriefRight = 75;
constexpr int kBriefCellWidth = 14;
constexpr int kScrollerRow = 22;

// PC colour numbers.
constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kCyan = 3;
constexpr int kLightGrey = 7;
constexpr int kYellow = 14;
constexpr int kWhite = 15;

struct PickerColours {
  int frame_fg, frame_bg, dir_fg, file_fg, list_bg, bar_fg, bar_bg;
};
constexpr PickerColours kColour{kLightGrey, kBlue, kYellow, kWhite, kBlack, kBlack, kCyan};
constexpr PickerColours kMono{kWhite, kBlack, kLightGrey, kWhite, kBlack, kBlack, kLightGrey};

// 30 September 1991, 14:05:00 UTC; the program runs with TZ=UTC0.
constexpr time_t kStamp = 686239500;

// The text of `length` cells from (column, row); an empty cell reads as a blank.
std::string TextAt(const VtermScreen& screen, int column, int row, int length) {
  std::string text;
  for (int c = column; c < column + length; ++c) {
    const std::string cell = screen.Cell(c, row).text;
    text += cell.empty() ? " " : cell;
  }
  return text;
}

std::string Padded(const std::string& name, std::size_t width = 12) {
  return name + std::string(width - name.size(), ' ');
}

bool IsBlank(const CellLook& cell) { return cell.text.empty() || cell.text == " "; }

testing::AssertionResult SpanHasColours(const VtermScreen& screen, int row, int first_column,
                                        int last_column, int foreground, int background) {
  for (int column = first_column; column <= last_column; ++column) {
    const CellLook cell = screen.Cell(column, row);
    // A blank shows no foreground, and the terminal need not be told one for it.
    if ((!IsBlank(cell) && cell.foreground != foreground) || cell.background != background) {
      return testing::AssertionFailure()
             << "cell (" << column << ", " << row << ") is " << cell.foreground << " on "
             << cell.background << ", expected " << foreground << " on " << background;
    }
  }
  return testing::AssertionSuccess();
}

// The row of the detailed listing whose cell carries the bar, or 0 when none does.
int DetailedBarRow(const VtermScreen& screen, int bar_background) {
  for (int row = kFirstListRow; row <= kLastListRow; ++row) {
    if (screen.Cell(kDetailedLeft + 1, row).background == bar_background) return row;
  }
  return 0;
}

// The bar of the detailed listing on `row`, over the entry `name`, and on no other row.
PtyTerminal::Condition DetailedBarOn(int row, const std::string& name,
                                     const PickerColours& colours = kColour) {
  return [=](const VtermScreen& screen) {
    return DetailedBarRow(screen, colours.bar_bg) == row &&
           SpanHasColours(screen, row, kDetailedLeft + 1, kDetailedRight - 1, colours.bar_fg,
                          colours.bar_bg) &&
           TextAt(screen, kDetailedLeft + 2, row, 12) == Padded(name);
  };
}

PtyTerminal::Condition TitleIs(const std::string& title) {
  return [=](const VtermScreen& screen) {
    return TextAt(screen, kDetailedLeft + 2, kWindowTop, static_cast<int>(title.size()) + 1) ==
           title + "─";
  };
}

using Snapshot = std::vector<CellLook>;

Snapshot Take(const VtermScreen& screen) {
  Snapshot cells;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) cells.push_back(screen.Cell(column, row));
  }
  return cells;
}

// What a user can tell apart: a blank shows neither its foreground nor its blinking.
bool SameLook(const CellLook& a, const CellLook& b) {
  const bool blank = IsBlank(a) && IsBlank(b);
  return (blank || (a.text == b.text && a.foreground == b.foreground && a.blink == b.blink)) &&
         a.background == b.background && a.underline == b.underline && a.reverse == b.reverse;
}

// The first cell outside the given columns (and off the scroller row) that differs, or "".
std::string FirstDifference(const VtermScreen& screen, const Snapshot& before,
                            int skip_from_column = 0, int skip_to_column = -1) {
  for (int row = 1; row <= 25; ++row) {
    if (row == kScrollerRow) continue;
    for (int column = 1; column <= 80; ++column) {
      const bool in_window = row >= kWindowTop && row <= kWindowBottom &&
                             column >= skip_from_column && column <= skip_to_column;
      const CellLook& was = before[(row - 1) * 80 + column - 1];
      const CellLook now = screen.Cell(column, row);
      if (!in_window && !SameLook(was, now)) {
        return "cell (" + std::to_string(column) + ", " + std::to_string(row) + ") was \"" +
               was.text + "\" " + std::to_string(was.foreground) + " on " +
               std::to_string(was.background) + ", now \"" + now.text + "\" " +
               std::to_string(now.foreground) + " on " + std::to_string(now.background);
      }
    }
  }
  return "";
}

std::string ScreenText(const VtermScreen& screen) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += screen.RowText(row) + "\n";
  return text;
}

Bytes SilentVoc() { return VocFile({EndBlock()}, 0x010A); }  // the end block alone: no sound

class PickerTerminalTest : public testing::Test {
 protected:
  void SetUp() override {
    drive_.Write("SUB/INNER.VOC", SilentVoc());
    // Twelve files and the directory: more entries than the eight list rows.
    for (int i = 1; i <= 12; ++i) drive_.Write(FileName(i), SilentVoc());
    drive_.WriteText("NOTES.TXT", "not a voice file");
    const timeval stamp[2] = {{kStamp, 0}, {kStamp, 0}};
    ASSERT_EQ(::utimes((drive_.Root() / FileName(1)).c_str(), stamp), 0);
  }
  void TearDown() override { pty_.reset(); }

  static std::string FileName(int number) {
    return (number < 10 ? "A0" : "A") + std::to_string(number) + ".VOC";
  }

  void StartAndWaitForMainScreen(const std::vector<std::string>& extra_arguments = {}) {
    std::vector<std::string> arguments = {"--audio", "null", "--drive", drive_.Root().string()};
    arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
    PtyOptions options;
    options.working_directory = drive_.Root().string();
    options.environment = {"TZ=UTC0"};
    pty_ = PtyTerminal::Start(QUENDREL_BINARY, arguments, options);
    ASSERT_TRUE(pty_);
    ASSERT_TRUE(pty_->WaitFor(
        [](const VtermScreen& s) {
          return s.RowText(25).starts_with("Select-TAB") && s.AnyMouseReporting();
        },
        kIntroPatience))
        << ScreenText(pty_->Screen());
  }

  void OpenPicker(const PickerColours& colours = kColour) {
    pty_->PressKey(VTERM_KEY_TAB);
    ASSERT_TRUE(pty_->WaitFor([&](const VtermScreen& s) {
      return TitleIs("C:\\*.voc")(s) && DetailedBarOn(kFirstListRow, "SUB", colours)(s) &&
             TextAt(s, kDetailedLeft + 2, kLastListRow, 12) == Padded(FileName(7));
    })) << ScreenText(pty_->Screen());
  }

  // Moves the terminal's pointer and waits for the bar that the move gives.
  void MoveMouseAndExpectBar(int column, int row, int bar_row, const std::string& name) {
    pty_->MoveMouse(column, row);
    ASSERT_TRUE(pty_->WaitFor(DetailedBarOn(bar_row, name)))
        << "pointer to (" << column << ", " << row << ")\n"
        << ScreenText(pty_->Screen());
  }

  void ExpectDetailedWindow(const PickerColours& colours) {
    const VtermScreen& s = pty_->Screen();
    EXPECT_EQ(s.Cell(kDetailedLeft, kWindowTop).text, "┌");
    EXPECT_EQ(s.Cell(kDetailedRight, kWindowTop).text, "┐");
    EXPECT_EQ(s.Cell(kDetailedLeft, kWindowBottom).text, "└");
    EXPECT_EQ(s.Cell(kDetailedRight, kWindowBottom).text, "┘");
    EXPECT_EQ(s.Cell(kDetailedLeft, 9).text, "│");
    EXPECT_EQ(s.Cell(kDetailedRight, 9).text, "│");
    EXPECT_EQ(s.Cell(kDetailedLeft + 1, kWindowTop).text, "─") << "the title starts a column on";
    for (int row : {kWindowTop, kWindowBottom}) {
      EXPECT_TRUE(SpanHasColours(s, row, kDetailedLeft, kDetailedRight, colours.frame_fg,
                                 colours.frame_bg));
    }
    for (int row = kFirstListRow; row <= kLastListRow; ++row) {
      EXPECT_TRUE(
          SpanHasColours(s, row, kDetailedLeft, kDetailedLeft, colours.frame_fg, colours.frame_bg));
      EXPECT_TRUE(SpanHasColours(s, row, kDetailedRight, kDetailedRight, colours.frame_fg,
                                 colours.frame_bg));
    }
    EXPECT_EQ(TextAt(s, kDetailedLeft + 2, kFirstListRow, 20), Padded("SUB") + "   <DIR>");
    for (int row = kFirstListRow + 1; row <= kLastListRow; ++row) {
      EXPECT_TRUE(SpanHasColours(s, row, kDetailedLeft + 1, kDetailedRight - 1, colours.file_fg,
                                 colours.list_bg))
          << "file row " << row;
    }
  }

  TestDrive drive_{"picker-terminal"};
  std::unique_ptr<PtyTerminal> pty_;
};

TEST_F(PickerTerminalTest, BrowseWithKeysAndMouseThenEscapeGivesTheScreenBack) {
  StartAndWaitForMainScreen();
  const VtermScreen& screen = pty_->Screen();
  // Every key of the command loop writes the status line on row 1; a key without a command
  // puts it there first, so that what the picker covers is the screen as it stays.
  pty_->Type("x");
  ASSERT_TRUE(pty_->WaitForText(1, "Quendrel Ver 1.0     Speed ")) << screen.RowText(1);
  const Snapshot before = Take(screen);

  OpenPicker();
  ExpectDetailedWindow(kColour);
  // A01.VOC, a 27-byte archive file; NOTES.TXT does not match the pattern.
  EXPECT_EQ(TextAt(screen, kDetailedLeft + 1, kFirstListRow + 1, 53),
            " A01.VOC           27    Sep 30,1991     2:05p     A ");
  for (int row = kFirstListRow; row <= kLastListRow; ++row) {
    EXPECT_EQ(screen.RowText(row).find("NOTES"), std::string::npos) << screen.RowText(row);
  }
  EXPECT_EQ(FirstDifference(screen, before, kDetailedLeft, kDetailedRight), "")
      << "only the window covers the main screen";

  // Down moves the bar off the directory, which shows in the directory colour.
  pty_->PressKey(VTERM_KEY_DOWN);
  ASSERT_TRUE(pty_->WaitFor(DetailedBarOn(kFirstListRow + 1, FileName(1))));
  EXPECT_TRUE(SpanHasColours(screen, kFirstListRow, kDetailedLeft + 1, kDetailedRight - 1, kYellow,
                             kBlack));

  // PgDn from entry 2 of 13: the last page (entries 6-13), the bar eight entries on, on A09.
  pty_->PressKey(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(pty_->WaitFor([](const VtermScreen& s) {
    return TextAt(s, kDetailedLeft + 2, kFirstListRow, 12) == Padded(FileName(5)) &&
           DetailedBarOn(10, FileName(9))(s);
  })) << ScreenText(screen);
  EXPECT_EQ(TextAt(screen, kDetailedLeft + 2, kLastListRow, 12), Padded(FileName(12)));
  // With the last entry on the page, PgDn takes the bar to it.
  pty_->PressKey(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(pty_->WaitFor(DetailedBarOn(kLastListRow, FileName(12)))) << ScreenText(screen);

  // Space: the brief listing of five 14-column cells a row, the bar still on A12 (entry 13).
  pty_->TypeCharacter(' ');
  ASSERT_TRUE(pty_->WaitFor([](const VtermScreen& s) {
    return s.Cell(kBriefLeft, kWindowTop).text == "┌" &&
           s.Cell(kBriefRight, kWindowBottom).text == "┘" &&
           TextAt(s, kBriefLeft + 2, kFirstListRow, 12) == Padded("SUB") &&
           TextAt(s, kBriefLeft + 2 + 2 * kBriefCellWidth, kFirstListRow + 2, 12) ==
               Padded(FileName(12));
  })) << ScreenText(screen);
  const int bar_column = kBriefLeft + 1 + 2 * kBriefCellWidth;
  EXPECT_TRUE(SpanHasColours(screen, kFirstListRow + 2, bar_column,
                             bar_column + kBriefCellWidth - 1, kBlack, kCyan));
  EXPECT_TRUE(
      SpanHasColours(screen, kFirstListRow + 2, kBriefLeft + 1, bar_column - 1, kWhite, kBlack));
  EXPECT_TRUE(SpanHasColours(screen, kFirstListRow, kBriefLeft + 1, kBriefLeft + kBriefCellWidth,
                             kYellow, kBlack));
  EXPECT_EQ(TextAt(screen, kBriefLeft + 2 + kBriefCellWidth, kFirstListRow + 1, 12),
            Padded(FileName(6)));
  EXPECT_EQ(TextAt(screen, kBriefLeft + 1, kFirstListRow + 3, 70), std::string(70, ' '))
      << "nothing below the last row";
  EXPECT_EQ(FirstDifference(screen, before, kBriefLeft, kBriefRight), "");

  // Space again: the detailed window, on the same page, the brief window's edges given back.
  pty_->TypeCharacter(' ');
  ASSERT_TRUE(pty_->WaitFor([&](const VtermScreen& s) {
    return DetailedBarOn(kLastListRow, FileName(12))(s) &&
           TextAt(s, kDetailedLeft + 2, kFirstListRow, 12) == Padded(FileName(5)) &&
           FirstDifference(s, before, kDetailedLeft, kDetailedRight).empty();
  })) << FirstDifference(screen, before, kDetailedLeft, kDetailedRight)
      << "\n"
      << ScreenText(screen);

  // The mouse: the driver's pointer starts every key read on row 12 (counted from 0), so two
  // rows up give one step up and three rows down one step down.
  pty_->MoveMouse(40, 16);  // the first report only tells the driver where the pointer is
  MoveMouseAndExpectBar(40, 14, 12, FileName(11));
  MoveMouseAndExpectBar(40, 12, 11, FileName(10));
  MoveMouseAndExpectBar(40, 15, 12, FileName(11));
  // Sideways does nothing in the detailed listing; the bar stays while Down shows it is read.
  pty_->MoveMouse(30, 15);
  pty_->PressKey(VTERM_KEY_DOWN);
  ASSERT_TRUE(pty_->WaitFor(DetailedBarOn(kLastListRow, FileName(12))));

  pty_->PressKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(pty_->WaitFor([&](const VtermScreen& s) {
    return FirstDifference(s, before).empty();
  })) << FirstDifference(screen, before)
      << "\n"
      << ScreenText(screen);
}

// A click as a touchpad tap sends it: the press and the release in one go. The left button
// acts on the entry under the bar, wherever the pointer is.
TEST_F(PickerTerminalTest, LeftClickOpensTheDirectoryUnderTheBar) {
  StartAndWaitForMainScreen();
  OpenPicker();
  pty_->MoveMouse(30, 15);  // the first report only tells the driver where the pointer is
  MoveMouseAndExpectBar(30, 18, kFirstListRow + 1, FileName(1));
  MoveMouseAndExpectBar(30, 16, kFirstListRow, "SUB");
  pty_->ClickMouse(1, true, 30, 16);
  pty_->ClickMouse(1, false, 30, 16);
  ASSERT_TRUE(pty_->WaitFor([](const VtermScreen& s) {
    return TitleIs("C:\\SUB\\*.voc")(s) && DetailedBarOn(kFirstListRow, "..")(s) &&
           TextAt(s, kDetailedLeft + 2, kFirstListRow + 1, 12) == Padded("INNER.VOC") &&
           TextAt(s, kDetailedLeft + 2, kFirstListRow + 2, 12) == Padded("");
  })) << ScreenText(pty_->Screen());
  EXPECT_EQ(TextAt(pty_->Screen(), kDetailedLeft + 2, kFirstListRow, 20),
            Padded("..") + "   <DIR>");
}

TEST_F(PickerTerminalTest, MonochromeAdapterColours) {
  StartAndWaitForMainScreen({"--adapter", "mono"});
  OpenPicker(kMono);
  ExpectDetailedWindow(kMono);
  pty_->PressKey(VTERM_KEY_DOWN);
  ASSERT_TRUE(pty_->WaitFor(DetailedBarOn(kFirstListRow + 1, FileName(1), kMono)))
      << ScreenText(pty_->Screen());
  EXPECT_TRUE(SpanHasColours(pty_->Screen(), kFirstListRow, kDetailedLeft + 1, kDetailedRight - 1,
                             kLightGrey, kBlack))
      << "a directory in light grey";
}

}  // namespace
