#include "picker/PickFile.h"

#include <string>

#include "picker/DirList.h"
#include "picker/Navigation.h"
#include "picker/PickWindow.h"
#include "picker/TextFields.h"
#include "platform/dos/Dos.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/Heap.h"
#include "screen/Cursor.h"
#include "screen/DirectVideo.h"
#include "screen/Input.h"

namespace {

constexpr uint8_t kSearchAttrMask = 0x37;  // the volume-label bit and bits 6-7 never searched
constexpr uint8_t kFilePassMask = 0x2F;    // the file pass never asks for directories
constexpr uint8_t kPatternMaxLength = 12;
constexpr std::size_t kPathMaxLength = CountedString<80>::MaxLength();

uint16_t ScreenCells() { return static_cast<uint16_t>(ScreenRows * 80); }
std::size_t ScreenBytes() { return static_cast<std::size_t>(ScreenCells()) * 2; }
CellPointer ScreenStart() { return {ScreenSeg, 0}; }

bool EndsInBackslash(std::string_view text) { return !text.empty() && text.back() == '\\'; }

// The current directory of the drive the mask names, or the start directory when DOS fails.
CountedString<80> DriveDir(const PickerState& state, char letter) {
  bool failed = false;
  const auto drive = static_cast<uint8_t>(static_cast<uint8_t>(UpCase(letter)) - 64);
  const std::string dir = GetCurrentDir(drive, failed);
  return AddBackslash(failed ? state.StartDir.View() : std::string_view(dir));
}

void ShowEmptyDirectory(const PickerState& state) {
  WriteStr(state.WinLeft + 2, state.ListTop + 1, ComposeAttr(PickListFg, PickListBg),
           "No files ... ");
}

KeyCode ReadUpperKeyCode() {
  const KeyCode code = ReadKeyCode();
  return code >= 'a' && code <= 'z' ? static_cast<KeyCode>(UpCase(static_cast<char>(code))) : code;
}

// Dir and the chosen path hold at most 80 characters. An entry whose path would not fit, cut,
// would name something else (the start of its own name in the directory above): it is neither
// opened nor chosen, so the listing stays, with its ".." to go back.
bool PathFits(const PickerState& state, std::string_view name, bool directory) {
  if (name == "..") return true;
  return state.Dir.Length() + name.size() + (directory ? 1 : 0) <= kPathMaxLength;
}

// The current directory as the start of the listing; one too deep to fit with its closing
// backslash gives way to the deepest directory above it that fits.
CountedString<80> FittingStartDir(const std::string& dir) {
  if (dir.size() < kPathMaxLength) return dir;
  const std::size_t cut = dir.rfind('\\', kPathMaxLength - 1);
  return dir.substr(0, cut == std::string::npos ? 0 : cut + 1);
}

// Enter on an entry: a directory is opened (or chosen, with PickSelectDirs), a file chosen.
// Returns true when the call is over.
bool OpenOrChoose(PickerState& state) {
  const DirEntry& entry = *EntryAt(state, state.Current);
  const CountedString<12> name = EntryName(state, state.Current);
  if (!PathFits(state, name, IsDirectory(entry.Attr))) return false;
  if (!IsDirectory(entry.Attr)) {
    state.ResultPath = state.Dir + name;
    return true;
  }
  state.Dir = name == ".." ? ParentDir(state.Dir) : JoinDir(state, name);
  if (PickSelectDirs) {
    state.ResultPath = ChosenDirPath(state.Dir);
    return true;
  }
  FreeEntries(state);
  LoadDirectory(state);
  return false;
}

void WaitForAnyKeyOnEmptyList(const PickerState& state) {
  WriteText(state.WinLeft + 1, state.ListTop + 1, PickDirFg, PickFrameBg,
            "No files found.... press any key");
  ReadKeyCode();
}

}  // namespace

CountedString<80> AddBackslash(std::string_view text) {
  if (EndsInBackslash(text)) return text;
  return std::string(text) + "\\";
}

CountedString<80> StripBackslash(std::string_view text) {
  return EndsInBackslash(text) ? text.substr(0, text.size() - 1) : text;
}

CountedString<80> ParentDir(std::string_view dir) {
  const CountedString<80> trimmed = StripBackslash(dir);
  return trimmed.View().substr(0, LastPos('\\', trimmed));
}

CountedString<80> JoinDir(const PickerState& state, std::string_view name) {
  return AddBackslash(state.Dir + name);
}

CountedString<80> ChosenDirPath(std::string_view dir) {
  // "C:" alone would name the drive's current directory, not its root.
  const bool is_root = dir == "\\" || (dir.size() == 3 && dir[1] == ':' && dir[2] == '\\');
  return is_root ? CountedString<80>(dir) : StripBackslash(dir);
}

void SplitMask(PickerState& state) {
  const std::string_view mask = state.Mask;
  const uint8_t last_backslash = LastPos('\\', mask);
  const std::size_t colon = mask.find(':');
  const std::size_t colon_pos = colon == std::string_view::npos ? 0 : colon + 1;

  if (colon_pos == 0 && last_backslash == 0) {
    state.Pattern = mask;
    state.Dir = AddBackslash(state.StartDir);
  } else if (last_backslash == mask.size()) {
    state.Pattern = "*.*";
    state.Dir = mask;
  } else if (colon_pos == 2 && last_backslash == 0) {
    state.Pattern = mask.substr(2);
    state.Dir = DriveDir(state, mask[0]);
  } else {
    state.Pattern = mask.substr(last_backslash, kPatternMaxLength);
    state.Dir = mask.substr(0, last_backslash);
  }
}

void OpenPickScreen(PickerState& state) {
  if (MaxAvail() < static_cast<int32_t>(ScreenBytes())) {
    PickOutOfMemory = true;
    return;
  }
  state.SavedScreen = static_cast<uint8_t*>(GetMem(ScreenBytes()));
  if (!state.SavedScreen) {
    PickOutOfMemory = true;
    return;
  }
  CopyFromScreen(ScreenStart(), state.SavedScreen, ScreenCells());
  GetCursor(state.SavedCursorCol, state.SavedCursorRow, state.SavedCursorStart,
            state.SavedCursorEnd);
  HideCursor();
}

void ClosePickScreen(PickerState& state) {
  if (PickRestore) CopyToScreen(state.SavedScreen, ScreenStart(), ScreenCells());
  SetCursorPos(state.SavedCursorCol, state.SavedCursorRow);
  SetCursorShape(state.SavedCursorStart, state.SavedCursorEnd);
  FreeEntries(state);
  FreeMem(state.SavedScreen, ScreenBytes());
  state.SavedScreen = nullptr;
}

void LoadDirectory(PickerState& state) {
  const uint8_t attr = PickAttr & kSearchAttrMask;
  DrawWindow(state);
  state.EntryCount = 0;
  const bool directory_pass = (PickShowDirs || PickSelectDirs) && (attr & kAttrDirectory);
  if (directory_pass) ReadEntries(state, "*.*", kAttrDirectory);
  if (!directory_pass || attr != kAttrDirectory) {
    ReadEntries(state, state.Pattern, attr & kFilePassMask);
  }
  if (!HeaderInUse(state)) DrawTitle(state);
  if (state.EntryCount > 0) {
    GoFirst(state);
    RedrawList(state);
  } else {
    ShowEmptyDirectory(state);
  }
}

void Browse(PickerState& state, uint16_t& code) {
  if (state.EntryCount == 0) {
    code = PickResult::kNothingListed;
    WaitForAnyKeyOnEmptyList(state);
    return;
  }
  for (;;) {
    const KeyCode key = ReadUpperKeyCode();
    if (key == KeyEnter || key == KeyMouseLeftButton) {
      if (OpenOrChoose(state)) return;
    } else if (key == KeyEsc || key == KeyMouseRightButton) {
      code = PickResult::kClosed;
      state.ResultPath = "";
      return;
    } else {
      ShowNavigation(state, NavigateList(state, key));
    }
    if (state.EntryCount == 0) {
      // An opened directory held nothing: the window shows so, and the call ends.
      code = PickResult::kNothingListed;
      return;
    }
  }
}

CountedString<80> PickFile(std::string_view mask, uint16_t& code) {
  PickerState state;
  state.Mask = mask;
  PickOutOfMemory = false;
  state.Detailed = PickDetailed;
  state.Forward = PickOrder == 1;
  state.Cols = state.Detailed ? 1 : PickColumns;

  OpenPickScreen(state);
  if (PickOutOfMemory) {
    code = PickResult::kOutOfMemory;
    return "";
  }
  bool failed = false;
  state.StartDir = FittingStartDir(GetCurrentDir(0, failed));
  if (failed) {
    ClosePickScreen(state);
    code = PickResult::kNoCurrentDir;
    return "";
  }
  code = PickResult::kChosen;
  SplitMask(state);
  ComputeLayout(state);
  LoadDirectory(state);
  if (PickOutOfMemory) {
    ClosePickScreen(state);
    code = PickResult::kOutOfMemory;
    return "";
  }
  Browse(state, code);
  ClosePickScreen(state);
  return state.ResultPath;
}
