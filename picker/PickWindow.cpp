/*
 * Places the picker's window and paints it with direct screen writes. ComputeLayout has to run
 * first: it stores the rectangle in PickerState, and the drawing routines only read it. Painting
 * goes in layers, background, outline, then separator, each overwriting part of the one before.
 * Entry cells are placed from FirstShown, Cols and ListTop, so those must describe the wanted page
 * before a redraw.
 */
#include "picker/PickWindow.h"

#include <algorithm>
#include <string>

#include "picker/DirList.h"
#include "screen/Boxes.h"
#include "screen/Cursor.h"
#include "screen/DirectVideo.h"

namespace {

constexpr uint8_t kDefaultListRows = 8;
constexpr uint8_t kDefaultTop = 5;
constexpr uint8_t kHeaderRows = 4;  // three blank rows and the separator
constexpr uint8_t kShadowFirstStyle = 5;
constexpr char kFullBlock = static_cast<char>(0xDB);
constexpr char kTitleCut = static_cast<char>(0x11);

// The distance from WinLeft to WinRight, one less than the columns covered: five brief columns
// give 71, which is 70 columns of cells between two border columns.
uint8_t WindowWidth(const PickerState& state) {
  return state.Detailed ? kDetailedWindowWidth : static_cast<uint8_t>(14 * PickColumns + 1);
}

bool ShadowFits(const PickerState& state) {
  return state.WinBottom < ScreenRows && state.WinRight < 80;
}

// The loop also fills the corner at WinRight + 1, so the bottom run can stop at WinRight. It needs
// the spare row and column that ShadowFits checks for.
void DrawShadow(const PickerState& state) {
  const std::string block(1, kFullBlock);
  for (int row = state.WinTop + 1; row <= state.WinBottom + 1; ++row) {
    WriteStr(state.WinRight + 1, static_cast<uint8_t>(row), ShadowAttr, block);
  }
  WriteStr(state.WinLeft + 1, state.WinBottom + 1, ShadowAttr,
           CharRun(static_cast<uint8_t>(state.WinRight - state.WinLeft), kFullBlock));
}

void DrawBackground(const PickerState& state) {
  if (!HeaderInUse(state)) {
    FillRect(state.WinLeft, state.WinTop, state.WinRight, state.WinBottom, PickListFg, PickListBg);
    return;
  }
  FillRect(state.WinLeft, state.WinTop, state.WinRight, state.ListTop - 1, PickFrameFg,
           PickFrameBg);
  FillRect(state.WinLeft, state.ListTop, state.WinRight, state.WinBottom, PickListFg, PickListBg);
}

void DrawOutline(const PickerState& state) {
  if (PickFrame >= kShadowFirstStyle && PickFrame <= 9) {
    DrawFrame(state.WinLeft, state.WinTop, state.WinRight, state.WinBottom, PickFrameFg,
              PickFrameBg, PickFrame - kShadowFirstStyle);
    if (ShadowFits(state)) DrawShadow(state);
  } else {
    DrawFrame(state.WinLeft, state.WinTop, state.WinRight, state.WinBottom, PickFrameFg,
              PickFrameBg, PickFrame);
  }
}

struct Junctions {
  char left, right;
};

// Styles 6 to 9 share the tees of 1 to 4, being the same frames with a shadow; other styles get
// blanks.
Junctions SeparatorJunctions(uint8_t frame) {
  switch (frame) {
    case 1:
    case 6:
      return {'\xC3', '\xB4'};
    case 2:
    case 7:
      return {'\xCC', '\xB9'};
    case 3:
    case 8:
      return {'\xC7', '\xB6'};
    case 4:
    case 9:
      return {'\xC6', '\xB5'};
    default:
      return {' ', ' '};
  }
}

void DrawSeparator(const PickerState& state) {
  DrawHLine(state.WinLeft + 1, state.WinRight - 1, state.ListTop, PickFrameFg, PickFrameBg,
            PickFrame);
  const Junctions ends = SeparatorJunctions(PickFrame);
  const uint8_t attr = ComposeAttr(PickFrameFg, PickFrameBg);
  // These replace the side characters DrawOutline left on this row, so the outline has to be drawn
  // first.
  WriteStr(state.WinLeft, state.ListTop, attr, std::string(1, ends.left));
  WriteStr(state.WinRight, state.ListTop, attr, std::string(1, ends.right));
}

bool IsShown(const PickerState& state, int16_t n) {
  return n >= state.FirstShown && n <= state.LastShown;
}

void WriteCell(const PickerState& state, int16_t n, uint8_t attr) {
  const DirEntry& entry = *EntryAt(state, n);
  WriteStr(EntryColumn(state, n), EntryRow(state, n), attr,
           " " + FormatEntry(entry, state.Detailed) + " ");
}

}  // namespace

// Compares rows instead of reading PickHeader, because ComputeLayout drops the header when the
// window starts too low for it.
bool HeaderInUse(const PickerState& state) { return state.ListTop != state.WinTop; }

void ComputeLayout(PickerState& state) {
  const uint8_t width = WindowWidth(state);
  // A column too far right is pulled back: PickLeft 20 with width 71 becomes 9, so WinRight lands
  // on 80.
  state.WinLeft = (PickLeft == 0 || PickLeft > 80) ? static_cast<uint8_t>((80 - width) / 2)
                                                   : std::min<uint8_t>(PickLeft, 80 - width);
  state.WinRight = state.WinLeft + width;
  state.ListRows = (PickRows >= 1 && PickRows <= 23) ? PickRows : kDefaultListRows;
  state.WinTop = (PickTop >= 1 && PickTop <= ScreenRows - 2) ? PickTop : kDefaultTop;
  const bool header = PickHeader && state.WinTop + kHeaderRows < ScreenRows - 2;
  state.ListTop = header ? state.WinTop + kHeaderRows : state.WinTop;
  // The list rows lie strictly between ListTop and WinBottom; without a header, ListTop is the
  // frame's own top edge.
  state.WinBottom = state.ListTop + state.ListRows + 1;
  if (state.WinBottom > ScreenRows) {
    // Moved up whole rather than shrunk.
    state.WinBottom = ScreenRows;
    // On 25 rows, PickTop 20 with 8 list rows and no header would end at row 29; the bottom
    // becomes 25 and both tops 16.
    state.ListTop = state.WinBottom - state.ListRows - 1;
    state.WinTop = header ? state.ListTop - kHeaderRows : state.ListTop;
  }
}

void DrawWindow(const PickerState& state) {
  DrawBackground(state);
  DrawOutline(state);
  if (HeaderInUse(state)) DrawSeparator(state);
}

CountedString<80> TitleText(const PickerState& state) {
  const CountedString<80> title = state.Dir + state.Pattern;
  // The title may run from WinLeft + 2 to WinRight - 1. In the detailed window that is 52 columns,
  // so a 60-character title keeps its last 51 behind the mark.
  const int room = state.WinRight - state.WinLeft - 2;
  if (static_cast<int>(title.Length()) <= room) return title;
  const std::size_t kept = static_cast<std::size_t>(room - 1);
  return kTitleCut + std::string(title.View().substr(title.Length() - kept));
}

void DrawTitle(const PickerState& state) {
  WriteStr(state.WinLeft + 2, state.WinTop, ComposeAttr(PickFrameFg, PickFrameBg),
           TitleText(state));
}

// Entries run across a row before going down. With FirstShown 1 and Cols 5, entry 8 has offset 7:
// second list row (7 / 5 = 1), third cell (7 % 5 = 2).
uint8_t EntryRow(const PickerState& state, int16_t n) {
  return static_cast<uint8_t>((n - state.FirstShown) / state.Cols + state.ListTop + 1);
}

uint8_t EntryColumn(const PickerState& state, int16_t n) {
  return static_cast<uint8_t>(((n - state.FirstShown) % state.Cols) * kBriefCellWidth +
                              state.WinLeft + 1);
}

void DrawEntry(const PickerState& state, int16_t n) {
  if (!IsShown(state, n)) return;
  const uint8_t fg = IsDirectory(EntryAt(state, n)->Attr) ? PickDirFg : PickListFg;
  WriteCell(state, n, ComposeAttr(fg, PickListBg));
}

void DrawBar(const PickerState& state, int16_t n) {
  if (!IsShown(state, n)) return;
  WriteCell(state, n, ComposeAttr(PickBarFg, PickBarBg));
}

void RedrawList(const PickerState& state) {
  // The last brief page may end in a short row: clear it of cells from an earlier page.
  if (state.Cols > 1 && state.LastShown == state.EntryCount) {
    FillRect(state.WinLeft + 1, state.WinBottom - 1, state.WinRight - 1, state.WinBottom - 1,
             PickListFg, PickListBg);
  }
  // The current entry is left to DrawBar, so its cell is not painted twice.
  for (int16_t n = state.FirstShown; n <= state.LastShown; ++n) {
    if (n != state.Current) DrawEntry(state, n);
  }
  DrawBar(state, state.Current);
}
