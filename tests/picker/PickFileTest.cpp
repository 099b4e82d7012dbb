/*
 * Runs PickFile from opening to result on a scripted machine and checks its code, its path and the
 * screens it showed. RunPicker clears the snapshots, sets the hook, queues the input and runs one
 * call; TakeSnapshot stores the screen before each key takes effect, and the final screen is added
 * at the end. So shown.at(n) is what the user saw after n keys. Tests that look at the window
 * after the call turn PickRestore off, as closing otherwise brings the old screen back.
 */
#include <array>
#include <string>
#include <vector>

#include "PickerFixture.h"
#include "picker/PickFile.h"
#include "platform/dos/Dos.h"
#include "platform/runtime/Heap.h"
#include "screen/Boxes.h"
#include "screen/KeyMap.h"

namespace {

using Page = std::array<uint8_t, 4000>;

// The screens the picker showed: one before each key it acted on, and the last one.
std::vector<Page> shown;
// The hook is a plain function and cannot capture the fixture, so it finds the machine here.
// RunPicker sets it before the run.
TestMachine* watched = nullptr;
void TakeSnapshot(KeyCode&) { shown.push_back(watched->Page()); }

// The page holds two bytes for each of 80 x 25 cells, character then attribute. Columns and rows
// count from 1, so column 14 of row 6 is at (5 * 80 + 13) * 2 = 826 and its attribute at 827. In
// the returned string column 14 is index 13.
std::string RowOf(const Page& page, int row) {
  std::string text;
  for (int column = 1; column <= 80; ++column) {
    text.push_back(
        static_cast<char>(page[static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2)]));
  }
  return text;
}
uint8_t AttrOf(const Page& page, int column, int row) {
  return page[static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2 + 1)];
}
// The name field of the detailed listing's row.
std::string NameAt(const Page& page, int row) { return RowOf(page, row).substr(14, 12); }

struct Pick {
  uint16_t code = 0xFFFF;
  std::string path;
  int exit_code = -1;
};

ScriptedInput Extended(uint8_t scan) { return ExtendedKey(scan); }
constexpr uint8_t kScanDown = 80;
constexpr uint8_t kScanPgDn = 81;
constexpr uint8_t kScanCtrlEnd = 117;

class PickingFiles : public PickerTest {
 protected:
  // Drive C: with C:\VOICES (the start) holding SUB\ (with C.VOC), A.VOC, B.VOC and NOTE.TXT.
  void SetUp() override {
    File("VOICES/A.VOC", 512);
    File("VOICES/B.VOC", 1024);
    File("VOICES/NOTE.TXT");
    File("VOICES/SUB/C.VOC");
    StartMachine("VOICES");
  }

  // Fills each row with its own letter, row 1 with A and row 25 with Y, so one character tells
  // whether the old screen shows through and from which row. The cursor gets an unusual place and
  // shape for the tests that expect it back.
  void PaintScreen() {
    for (uint8_t row = 1; row <= 25; ++row) {
      WriteStr(1, row, 0x47, std::string(80, static_cast<char>('A' + row - 1)));
    }
    SetCursorPos(7, 23);
    SetCursorShape(6, 7);
  }

  // An empty script fits only calls that end before they read a key. The code starts at 0xFFFF and
  // is written by PickFile through its reference.
  Pick RunPicker(const std::string& mask, std::vector<ScriptedInput> script) {
    shown.clear();
    watched = &Machine();
    AfterKeyHook = TakeSnapshot;
    Machine().Script(std::move(script));
    Pick pick;
    const TestRun run = Machine().Run([&] { pick.path = PickFile(mask, pick.code).Str(); });
    pick.exit_code = run.exit_code;
    // Taken after the call has returned, so this page shows the restored screen unless PickRestore
    // is off.
    shown.push_back(Machine().Page());
    InitInput();
    return pick;
  }

  struct CursorState {
    uint8_t column, row, start, end;
    friend bool operator==(const CursorState&, const CursorState&) = default;
  };
  CursorState Cursor() {
    CursorState c{};
    GetCursor(c.column, c.row, c.start, c.end);
    return c;
  }
};

TEST_F(PickingFiles, ListsDirectoriesFirstAndPicksAFile) {
  PaintScreen();
  const Page before = Machine().Page();
  const int32_t heap_before = MemAvail();
  // The bar starts on "..", so two steps down pass SUB and reach A.VOC.
  const Pick pick = RunPicker("*.voc", {Extended(kScanDown), Extended(kScanDown), Key('\r')});
  EXPECT_EQ(pick.code, PickResult::kChosen);
  EXPECT_EQ(pick.path, "C:\\VOICES\\A.VOC");
  EXPECT_EQ(Machine().Page(), before) << "the screen under the window is back";
  EXPECT_EQ(Cursor(), (CursorState{7, 23, 6, 7}));
  EXPECT_EQ(MemAvail(), heap_before) << "everything the call took is freed";

  // The frame's top is row 5, so the first entry is on row 6. Inside the frame are 53 columns from
  // column 14: a blank, the 51-character line and a blank.
  const Page& first = shown.at(0);
  EXPECT_EQ(NameAt(first, 6), "..          ");
  EXPECT_EQ(NameAt(first, 7), "SUB         ");
  EXPECT_EQ(NameAt(first, 8), "A.VOC       ");
  EXPECT_EQ(NameAt(first, 9), "B.VOC       ");
  EXPECT_EQ(RowOf(first, 10).substr(13, 53), std::string(53, ' ')) << "NOTE.TXT is not listed";
  // The name starts at index 14 and is 12 long, so the size begins at 26.
  EXPECT_EQ(RowOf(first, 7).substr(26, 8), "   <DIR>");
  EXPECT_EQ(RowOf(first, 8).substr(26, 8), "     512");
  EXPECT_EQ(RowOf(first, 5).substr(12, 18),
            "\xDA\xC4"
            "C:\\VOICES\\*.voc\xC4");
  EXPECT_EQ(RowOf(first, 14).substr(12, 55), "\xC0" + std::string(53, '\xC4') + "\xD9");
  // An attribute is background * 16 + foreground: 0x17 is 7 on 1.
  EXPECT_EQ(AttrOf(first, 13, 5), 0x17) << "frame light grey on blue";
  EXPECT_EQ(AttrOf(first, 14, 6), 0x30) << "the bar is black on cyan";
  EXPECT_EQ(AttrOf(first, 14, 7), 0x0E) << "directories are yellow";
  EXPECT_EQ(AttrOf(first, 14, 8), 0x0F) << "files are white";
  EXPECT_EQ(AttrOf(first, 14, 15), 0x47) << "nothing below the window";
  EXPECT_EQ(AttrOf(shown.at(1), 14, 6), 0x0E) << "the bar has left the parent entry";
  EXPECT_EQ(AttrOf(shown.at(1), 14, 7), 0x30) << "Down moved the bar";
}

TEST_F(PickingFiles, OpensASubDirectoryAndComesBackThroughItsParent) {
  // Down and Enter open SUB, and the next Enter takes "..", on which the bar starts. Back in
  // VOICES the bar is on the first entry again, not on SUB, so B.VOC needs three steps.
  const Pick pick =
      RunPicker("*.voc", {Extended(kScanDown), Key('\r'), Key('\r'), Extended(kScanDown),
                          Extended(kScanDown), Extended(kScanDown), Key('\r')});
  EXPECT_EQ(pick.code, PickResult::kChosen);
  EXPECT_EQ(pick.path, "C:\\VOICES\\B.VOC");
  const Page& inside = shown.at(2);
  EXPECT_EQ(NameAt(inside, 6), "..          ");
  EXPECT_EQ(NameAt(inside, 7), "C.VOC       ");
  EXPECT_EQ(RowOf(inside, 5).substr(14, 19), "C:\\VOICES\\SUB\\*.voc");
  EXPECT_EQ(AttrOf(inside, 14, 6), 0x30) << "a new directory starts at its first entry";
  const Page& back = shown.at(3);
  EXPECT_EQ(NameAt(back, 7), "SUB         ");
  EXPECT_EQ(RowOf(back, 5).substr(14, 16), "C:\\VOICES\\*.voc\xC4");
}

TEST_F(PickingFiles, ParentOfADirectoryBelowTheRootIsTheRoot) {
  // The first entry is "..", so Enter goes up from C:\VOICES at once.
  RunPicker("*.voc", {Key('\r'), Key(27)});
  EXPECT_EQ(NameAt(shown.at(1), 6), "VOICES      ") << "the root has no parent entry";
  EXPECT_EQ(RowOf(shown.at(1), 5).substr(14, 9), "C:\\*.voc\xC4");
}

TEST_F(PickingFiles, EscapeAndTheRightButtonClose) {
  PaintScreen();
  const Page before = Machine().Page();
  Pick pick = RunPicker("*.voc", {Extended(kScanDown), Key(27)});
  EXPECT_EQ(pick.code, PickResult::kClosed);
  EXPECT_EQ(pick.path, "");
  EXPECT_EQ(Machine().Page(), before);

  // The pointer is moved to the cell first, so the press itself carries no movement. Button 2 is
  // the right one and closes like Escape.
  pick = RunPicker("*.voc", {MouseMove(40, 13), MousePress(2, 40, 13), MouseRelease(2, 40, 13)});
  EXPECT_EQ(pick.code, PickResult::kClosed);
  EXPECT_EQ(pick.path, "");
}

TEST_F(PickingFiles, MouseMovesTheBarAndItsLeftButtonPicks) {
  // Each move of three rows is one step down; the pointer starts afresh with every key read,
  // so a move made while the last one is handled is lost: the hand pauses between moves.
  auto at = [](uint64_t ms, ScriptedInput input) {
    input.at_ms = ms;
    return input;
  };
  // The first move sets the starting cell. From row 13 to 16 the bar goes to SUB, from 16 to 19 to
  // A.VOC, and the press on row 19 adds no step.
  const Pick pick =
      RunPicker("*.voc", {MouseMove(40, 13), MouseMove(40, 16), at(500, MouseMove(40, 19)),
                          at(1000, MousePress(0, 40, 19)), at(1100, MouseRelease(0, 40, 19))});
  EXPECT_EQ(pick.code, PickResult::kChosen);
  EXPECT_EQ(pick.path, "C:\\VOICES\\A.VOC");
}

class EmptyDrive : public PickingFiles {
 protected:
  // Replaces the base set-up rather than adding to it, so the root holds one file that "*.voc"
  // does not match and no directory.
  void SetUp() override {
    File("ONLY.TXT");
    StartMachine();
  }
};

TEST_F(EmptyDrive, NothingListedWaitsForOneKey) {
  PickRestore = false;
  const Pick pick = RunPicker("*.voc", {Key('x')});
  EXPECT_EQ(pick.code, PickResult::kNothingListed);
  EXPECT_EQ(pick.path, "");
  const Page& last = shown.back();
  EXPECT_EQ(RowOf(last, 6).substr(13, 32), "No files found.... press any key");
  EXPECT_EQ(AttrOf(last, 14, 6), 0x1E) << "yellow on the frame's blue";
  // The message is 32 characters long; the remaining 53 - 32 = 21 columns of the row must be
  // blank.
  EXPECT_EQ(RowOf(last, 6).substr(45, 21), std::string(21, ' '));
  // One page from before the key and one from the end of the call.
  EXPECT_EQ(shown.size(), 2u) << "exactly one key was read";
}

// A drive that does not exist is no error of its own: the mask gets its root, the search finds
// nothing, and the call ends as for an empty directory.
TEST_F(EmptyDrive, AMissingDriveListsNothing) {
  const Pick pick = RunPicker("Q:*.voc", {Key(' ')});
  EXPECT_EQ(pick.code, PickResult::kNothingListed);
  EXPECT_NE(RowOf(shown.at(0), 5).find("Q:\\*.voc"), std::string::npos);
}

TEST_F(PickingFiles, MaskPointsAtAnotherDirectory) {
  // The mask ends in a backslash, so the pattern is "*.*". The first entry is "..", hence one step
  // down to C.VOC.
  const Pick pick = RunPicker("C:\\VOICES\\SUB\\", {Extended(kScanDown), Key('\r')});
  EXPECT_EQ(pick.code, PickResult::kChosen);
  EXPECT_EQ(pick.path, "C:\\VOICES\\SUB\\C.VOC");
}

TEST_F(PickingFiles, LowerCaseMaskStillFindsCapitalNames) {
  const Pick pick =
      RunPicker("c:\\voices\\*.voc", {Extended(kScanDown), Extended(kScanDown), Key('\r')});
  // The directory keeps the spelling of the mask, while the name comes from the drive.
  EXPECT_EQ(pick.path, "c:\\voices\\A.VOC");
}

TEST_F(PickingFiles, MaskIsCutToEightyCharacters) {
  // 10 characters and 35 times ".\" make exactly 80, so the whole pattern added below falls behind
  // the cut.
  std::string mask = "C:\\VOICES\\";
  while (mask.size() < 80) mask += ".\\";
  mask += "*.VOC";  // lost with the cut: the mask then ends in "\" and lists every file
  PickRestore = false;
  const Pick pick = RunPicker(mask, {Key(27)});
  EXPECT_EQ(pick.code, PickResult::kClosed);
  // The fifth entry, after "..", SUB, A.VOC and B.VOC, is one that "*.VOC" would have left out.
  EXPECT_EQ(NameAt(shown.back(), 10), "NOTE.TXT    ");
}

TEST_F(PickingFiles, NoRoomForTheScreenCopy) {
  PaintScreen();
  const Page before = Machine().Page();
  // Leaves a largest block of 3999 bytes, one less than the 80 x 25 x 2 the screen copy takes.
  const std::size_t filler_size = static_cast<std::size_t>(MaxAvail()) - 3999;
  void* filler = GetMem(filler_size);
  ASSERT_NE(filler, nullptr);
  // The call gives up before it opens the window or reads a key, so no input is scripted.
  const Pick pick = RunPicker("*.voc", {});
  EXPECT_EQ(pick.code, PickResult::kOutOfMemory);
  EXPECT_EQ(pick.path, "");
  EXPECT_EQ(Machine().Page(), before);
  EXPECT_EQ(Cursor(), (CursorState{7, 23, 6, 7})) << "the cursor was not even hidden";
  EXPECT_TRUE(PickOutOfMemory);
  FreeMem(filler, filler_size);

  // PickOutOfMemory is still true from the call before, so this one has to clear it.
  const Pick next = RunPicker("*.voc", {Key(27)});
  EXPECT_EQ(next.code, PickResult::kClosed) << "the next call starts afresh";
  EXPECT_FALSE(PickOutOfMemory);
}

TEST_F(PickingFiles, PendingIoErrorMeansNoCurrentDirectory) {
  PaintScreen();
  const Page before = Machine().Page();
  const int32_t heap_before = MemAvail();
  // The failed open leaves its error pending across the end of this run. PickFile then cannot get
  // the current directory and returns before it touches the screen, the cursor or the heap.
  Machine().Run([] {
    IoCheckingOff off;
    DosFile missing;
    AssignFile(missing, "NOSUCH.VOC");
    ResetFile(missing);
  });
  const Pick pick = RunPicker("*.voc", {});
  EXPECT_EQ(pick.code, PickResult::kNoCurrentDir);
  EXPECT_EQ(pick.path, "");
  EXPECT_EQ(Machine().Page(), before);
  EXPECT_EQ(Cursor(), (CursorState{7, 23, 6, 7}));
  EXPECT_EQ(MemAvail(), heap_before);
}

class BigDirectories : public PickingFiles {
 protected:
  void SetUp() override {
    // Counting from 10000 gives all names the same length, so a file's number can be cut out of
    // its path. 2000 entries are more than the heap can hold.
    for (int i = 0; i < 2000; ++i) File("BIG/F" + std::to_string(10000 + i) + ".VOC", 1);
    File("ROOT.VOC");
    StartMachine();
  }
};

TEST_F(BigDirectories, FirstReadOutOfMemoryClosesWithCodeTwo) {
  PaintScreen();
  const Page before = Machine().Page();
  const int32_t heap_before = MemAvail();
  // Running out of memory in the first directory ends the call. In a directory opened later it
  // does not, as the next test shows.
  const Pick pick = RunPicker("C:\\BIG\\*.VOC", {});
  EXPECT_EQ(pick.code, PickResult::kOutOfMemory);
  EXPECT_EQ(pick.path, "");
  EXPECT_EQ(Machine().Page(), before);
  EXPECT_EQ(MemAvail(), heap_before);
}

TEST_F(BigDirectories, OpenedDirectoryIsShortenedAndBrowsed) {
  // Enter opens BIG, the first entry of the root, and Ctrl-End goes to the last entry that was
  // read, so the number in the path tells how far the reading got.
  const Pick pick = RunPicker("*.VOC", {Key('\r'), Extended(kScanCtrlEnd), Key('\r')});
  EXPECT_EQ(pick.code, PickResult::kChosen);
  ASSERT_EQ(pick.path.substr(0, 8), "C:\\BIG\\F");
  // "C:\BIG\F" is 8 characters long, and the five digits follow.
  const int number = std::stoi(pick.path.substr(8, 5));
  EXPECT_GT(number, 10100) << "a good part of the directory was listed";
  EXPECT_LT(number, 10000 + 1999) << "but not all of it";
  // The call succeeds with kChosen, so this flag is what tells that the listing was cut short.
  EXPECT_TRUE(PickOutOfMemory);
}

TEST_F(PickingFiles, MonochromeColours) {
  // Starting again with this adapter sets the monochrome default colours.
  StartMachine("VOICES", Adapter::Mono);
  const Pick pick = RunPicker("*.voc", {Extended(kScanDown), Key(27)});
  EXPECT_EQ(pick.code, PickResult::kClosed);
  EXPECT_EQ(AttrOf(shown.at(0), 13, 5), 0x0F) << "frame white on black";
  EXPECT_EQ(AttrOf(shown.at(0), 14, 6), 0x70) << "bar black on light grey";
  EXPECT_EQ(AttrOf(shown.at(1), 14, 6), 0x07) << "directories light grey";
  EXPECT_EQ(AttrOf(shown.at(1), 14, 7), 0x70);
}

// --- the options ---------------------------------------------------------------------------

TEST_F(PickingFiles, WithoutRestoreTheWindowStaysButTheCursorComesBack) {
  PaintScreen();
  PickRestore = false;
  RunPicker("*.voc", {Key(27)});
  EXPECT_EQ(Char(13, 5), 0xDA) << "the window is still there";
  EXPECT_EQ(Cursor(), (CursorState{7, 23, 6, 7}));
}

TEST_F(PickingFiles, SelectingDirectories) {
  // Enter on a directory now returns it instead of opening it, so a single Enter ends the call
  // even on "..", which gives the parent.
  PickSelectDirs = true;
  Pick pick = RunPicker("*.voc", {Extended(kScanDown), Key('\r')});
  EXPECT_EQ(pick.code, PickResult::kChosen);
  EXPECT_EQ(pick.path, "C:\\VOICES\\SUB");
  pick = RunPicker("*.voc", {Extended(kScanDown), Extended(kScanDown), Key('\r')});
  EXPECT_EQ(pick.path, "C:\\VOICES\\A.VOC") << "a file is still a file";
  pick = RunPicker("C:\\VOICES\\SUB\\", {Key('\r')});
  EXPECT_EQ(pick.path, "C:\\VOICES");
  pick = RunPicker("*.voc", {Key('\r')});
  EXPECT_EQ(pick.path, "C:\\") << "the root keeps its backslash: C: alone is not the root";
}

TEST_F(PickingFiles, SelectDirsAloneStillReadsDirectories) {
  // Selecting directories needs them in the list, so it overrides this option.
  PickShowDirs = false;
  PickSelectDirs = true;
  RunPicker("*.voc", {Key(27)});
  EXPECT_EQ(NameAt(shown.at(0), 7), "SUB         ");
}

TEST_F(PickingFiles, ReverseOrder) {
  File("VOICES/SUB/D.VOC");
  PickOrder = 2;
  // Read in the order "..", C.VOC, D.VOC and shown from the end, so the bar starts on D.VOC and
  // ".." is on the third row, row 8.
  const Pick pick = RunPicker("C:\\VOICES\\SUB\\*.VOC", {Key('\r')});
  EXPECT_EQ(pick.path, "C:\\VOICES\\SUB\\D.VOC") << "the last file read comes first";
  EXPECT_EQ(NameAt(shown.at(0), 8), "..          ") << "and the parent comes last";
}

TEST_F(PickingFiles, SearchPassesFollowTheAttributeOptions) {
  struct Case {
    const char* name;
    uint8_t attr;
    bool show_dirs;
    std::vector<std::string> listed;
  };
  // 0x10 asks for directories alone, and no files are listed. With directories turned off the same
  // value still lists ordinary files, since a DOS search for attribute 0 finds them.
  const Case cases[] = {
      {"directories only", 0x10, true, {"..          ", "SUB         "}},
      {"files only", 0x31, false, {"A.VOC       ", "B.VOC       "}},
      {"normal files with attribute 0", 0x10, false, {"A.VOC       ", "B.VOC       "}},
  };
  for (const Case& c : cases) {
    PickAttr = c.attr;
    PickShowDirs = c.show_dirs;
    RunPicker("*.voc", {Key(27)});
    for (std::size_t i = 0; i < c.listed.size(); ++i) {
      EXPECT_EQ(NameAt(shown.at(0), 6 + static_cast<int>(i)), c.listed[i]) << c.name;
    }
    // The row after the last expected entry must be blank, so an extra entry fails the case as
    // well.
    EXPECT_EQ(RowOf(shown.at(0), 6 + static_cast<int>(c.listed.size())).substr(13, 53),
              std::string(53, ' '))
        << c.name;
  }
}

TEST_F(PickingFiles, HiddenFilesOnlyWhenAskedFor) {
  // The drive reports a name with a leading dot as hidden.
  File("VOICES/.SECRET.VOC");
  RunPicker("*.voc", {Key(27)});
  EXPECT_EQ(RowOf(shown.at(0), 10).substr(13, 53), std::string(53, ' '));
  // 0x33 is the default 0x31 with the hidden bit 0x02 added. The letters start at index 14 + 47 =
  // 61.
  PickAttr = 0x33;
  RunPicker("*.voc", {Key(27)});
  EXPECT_NE(RowOf(shown.at(0), 10).substr(14, 12), std::string(12, ' '));
  EXPECT_EQ(RowOf(shown.at(0), 10).substr(61, 4), " H A");
}

TEST_F(PickingFiles, HeaderBandAndFrameWithShadow) {
  PickHeader = true;
  PickFrame = 9;
  PickRestore = false;
  PaintScreen();
  RunPicker("*.voc", {Key(27)});
  const Page& page = shown.at(0);
  // Rows 5-8 header (band 6-8, separator 9), list rows 10-17, bottom 18.
  EXPECT_EQ(RowOf(page, 5).substr(12, 3), "\xD5\xCD\xCD") << "no title with a header";
  EXPECT_EQ(RowOf(page, 6).substr(13, 53), std::string(53, ' '));
  EXPECT_EQ(AttrOf(page, 20, 6), 0x17) << "the band is in the frame colours";
  EXPECT_EQ(RowOf(page, 9).substr(12, 55), "\xC6" + std::string(53, '\xCD') + "\xB5");
  EXPECT_EQ(NameAt(page, 10), "..          ");
  // The window ends at column 67 and row 18, so the shadow takes column 68 and row 19. It starts
  // one cell in from each corner, and the painted letters still show at column 68 of row 5 and
  // column 13 of row 19.
  EXPECT_EQ(Char(68, 6), 0xDB) << "shadow right of the window";
  EXPECT_EQ(Char(68, 19), 0xDB);
  EXPECT_EQ(RowOf(page, 19).substr(13, 54), std::string(54, '\xDB')) << "and below it";
  EXPECT_EQ(AttrOf(page, 68, 6), 0x08);
  EXPECT_EQ(Char(68, 5), 'E') << "the shadow starts a row down";
  EXPECT_EQ(Char(13, 19), 'S') << "and a column right";
}

TEST_F(PickingFiles, NoShadowWhereItWouldLeaveTheScreen) {
  PickFrame = 6;
  PickTop = 17;  // eight rows do not fit below: the window moves up to rows 16-25
  PickRestore = false;
  PaintScreen();
  RunPicker("*.voc", {Key(27)});
  // The window ends on row 25, so a shadow would need a row 26. The one at its side is left out
  // too, and the painted letter of row 18 remains.
  EXPECT_EQ(Char(68, 18), 'R') << "a window on the bottom row has no shadow";
  EXPECT_EQ(Char(13, 16), 0xDA) << "single-line frame";
}

TEST_F(PickingFiles, BriefListingInColumnsAndSpaceSwitches) {
  PaintScreen();
  PickDetailed = false;
  // The five entries fill one brief row, so Down finds nothing below and two steps right reach
  // A.VOC. The screens at 4 and 5 are those after the first and the second Space.
  const Pick pick = RunPicker(
      "*.*", {Extended(kScanDown), Extended(77), Extended(77), Key(' '), Key(' '), Key('\r')});
  EXPECT_EQ(pick.path, "C:\\VOICES\\A.VOC");
  const Page& brief = shown.at(0);
  EXPECT_EQ(RowOf(brief, 5).substr(3, 2), "\xDA\xC4") << "brief window from column 4";
  EXPECT_EQ(RowOf(brief, 6).substr(4, 70),
            " ..            SUB           A.VOC         B.VOC         NOTE.TXT     ");
  EXPECT_EQ(AttrOf(brief, 5, 6), 0x30);
  EXPECT_EQ(AttrOf(shown.at(1), 5, 6), 0x30) << "Down with no row below does nothing";
  const Page& detailed = shown.at(4);
  EXPECT_EQ(RowOf(detailed, 5).substr(12, 2), "\xDA\xC4") << "Space: the detailed window";
  // The brief window began at column 4 and the detailed one begins at 13, so what lay under the
  // old window must be put back before the new one is drawn.
  EXPECT_EQ(RowOf(detailed, 5)[3], 'E') << "and the old window is gone";
  EXPECT_EQ(NameAt(detailed, 8), "A.VOC       ");
  EXPECT_EQ(AttrOf(detailed, 14, 8), 0x30) << "the same entry is highlighted";
  // Brief fields are 14 wide and start at column 5, so the third is at 5 + 2 * 14 = 33.
  EXPECT_EQ(AttrOf(shown.at(5), 33, 6), 0x30) << "and again after switching back";
}

TEST_F(PickingFiles, BriefLastPageIsClearedBehindItsLastEntry) {
  for (int i = 0; i < 45; ++i) File("MANY/M" + std::to_string(10 + i) + ".VOC");
  StartMachine("MANY");
  PickDetailed = false;
  PickRestore = false;
  // "..", M10-M54: 46 entries in 5 columns and 8 rows. PgDn shows 11-46, PgUp 1-40, PgDn 11-46.
  RunPicker("*.VOC", {Extended(kScanPgDn), Extended(73), Extended(kScanPgDn), Key(27)});
  const Page& last = shown.back();
  // Entry n is file M(n + 8), as ".." is entry 1. The last page starts with entry 11, M19, and
  // entry 46, M54, stands alone on row 13.
  EXPECT_EQ(RowOf(last, 6).substr(4, 14), " M19.VOC      ");
  EXPECT_EQ(RowOf(last, 13).substr(4, 14), " M54.VOC      ");
  // The page before had entries 36 to 40 on this row, so the four fields after the last entry, 4 *
  // 14 = 56 columns, must be blanked.
  EXPECT_EQ(RowOf(last, 13).substr(18, 56), std::string(56, ' '));
}

TEST_F(PickingFiles, PlacementAndColourOptions) {
  PickLeft = 2;
  PickTop = 3;
  PickRows = 3;
  PickBarFg = 15;
  PickBarBg = 4;
  PickListFg = 10;
  PickFrameFg = 12;
  PickFrameBg = 0;
  PickRestore = false;
  RunPicker("*.voc", {Key(27)});
  const Page& page = shown.at(0);
  EXPECT_EQ(Char(2, 3), 0xDA);
  // Left 2 + 54 gives column 56. Top 3, three rows and the border give row 7.
  EXPECT_EQ(Char(56, 7), 0xD9) << "54 wide, three list rows";
  EXPECT_EQ(AttrOf(page, 2, 3), 0x0C);
  EXPECT_EQ(AttrOf(page, 3, 4), 0x4F) << "the bar";
  // PickDirFg was not changed, so directories keep their yellow while files take the new list
  // colour.
  EXPECT_EQ(AttrOf(page, 3, 5), 0x0E) << "a directory";
  EXPECT_EQ(AttrOf(page, 3, 6), 0x0A) << "a file in the list colour";
}

}  // namespace
