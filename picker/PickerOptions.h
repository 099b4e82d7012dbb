// The file picker's options, its initialiser, and the two records its routines share: the
// working state of one PickFile call and the record of one listed directory entry.
#pragma once

#include <cstdint>

#include "platform/runtime/CountedString.h"

// Options: any caller may set them before a PickFile call; SetPickerDefaults gives them back
// their defaults (monochrome colours when the display is at B000h).
extern uint8_t PickLeft;   // left frame column; outside 1..80 centres the window
extern uint8_t PickTop;    // top frame row; outside 1..ScreenRows-2 gives row 5
extern uint8_t PickRows;   // list rows; outside 1..23 gives 8
extern uint8_t PickAttr;   // DOS attribute mask of the search
extern uint8_t PickFrame;  // frame style 0-4; 5-9 are styles 0-4 with a shadow
extern uint8_t PickFrameFg;
extern uint8_t PickFrameBg;
extern uint8_t PickListBg;
extern uint8_t PickListFg;
extern uint8_t PickDirFg;
extern uint8_t PickBarFg;
extern uint8_t PickBarBg;
extern bool PickDetailed;    // the listing mode a call starts in: one entry a line with details
extern uint8_t PickColumns;  // name columns of the brief listing, 1..5
extern bool PickHeader;      // a blank header band and a separator above the list
extern bool PickRestore;     // put the screen back when the picker closes
extern bool PickToggle;      // Space switches the listing mode
extern uint8_t PickOrder;    // 1 lists in reading order, anything else reversed
extern bool PickShowDirs;    // list sub-directories (when PickAttr holds the directory bit)
extern bool PickSelectDirs;  // Enter on a directory returns it instead of opening it

// Set when the heap's largest free block is too small for the screen copy or the next entry;
// cleared at the start of every call.
extern bool PickOutOfMemory;

namespace PickResult {
inline constexpr uint16_t kChosen = 0;
inline constexpr uint16_t kClosed = 1;
inline constexpr uint16_t kOutOfMemory = 2;
inline constexpr uint16_t kNothingListed = 3;
inline constexpr uint16_t kNoCurrentDir = 99;
}  // namespace PickResult

// One listed entry, on the heap, linked both ways in reading order.
struct DirEntry {
  CountedString<8> Name;  // ".." for the parent directory
  CountedString<3> Ext;   // empty when the name has none
  int32_t Size = 0;
  uint32_t Time = 0;  // packed DOS date (high word) and time (low word)
  uint8_t Attr = 0;
  DirEntry* Prev = nullptr;
  DirEntry* Next = nullptr;
};

// The working record of one PickFile call. Entry numbers are 1-based, in listing order.
struct PickerState {
  CountedString<80> Mask;
  CountedString<80> StartDir;
  CountedString<80> Dir;  // always ends in "\" once set
  CountedString<80> Pattern;
  CountedString<80> ResultPath;
  bool Detailed = true;
  uint8_t Cols = 1;
  uint8_t WinLeft = 0, WinRight = 0;
  uint8_t WinTop = 0, WinBottom = 0;
  uint8_t ListTop = 0;  // the row above the first list row
  uint8_t ListRows = 0;
  uint16_t EntryCount = 0;
  DirEntry* Head = nullptr;
  DirEntry* Last = nullptr;
  bool Forward = true;
  int16_t Current = 0;
  int16_t FirstShown = 0, LastShown = 0;
  uint8_t* SavedScreen = nullptr;  // ScreenRows x 80 cells, on the heap
  uint8_t SavedCursorCol = 0, SavedCursorRow = 0;
  uint8_t SavedCursorStart = 0, SavedCursorEnd = 0;
};

void SetPickerDefaults();
// The module initialiser: the defaults, and a horizontal mouse dead zone of 3 columns.
void InitPicker();
