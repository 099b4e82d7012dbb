/*
 * Builds a doubly linked list of heap entries from a directory search and renders entries as text.
 * ReadEntries drives the search and hands the results to AddEntry, which filters, allocates,
 * splits the name and links the entry at the tail. Links keep the order of the search; Forward
 * only decides from which end EntryAt counts. Passes add to the same list, so FreeEntries has to
 * run before another directory is read. A shortage of heap is reported through PickOutOfMemory,
 * and entries linked by then stay in the list.
 */
#include "picker/DirList.h"

#include <string>

#include "picker/TextFields.h"
#include "platform/runtime/Heap.h"
#include "screen/DirectVideo.h"

namespace {

constexpr uint8_t kBlinkBit = 128;
constexpr uint8_t kDirectoryPassAttr = kAttrDirectory;

bool RoomForEntries(int count) {
  return MaxAvail() >= static_cast<int32_t>(count * sizeof(DirEntry));
}

bool PassesFilter(const SearchRec& match, uint8_t search_attr, uint16_t search_result) {
  if (search_result != 0) return false;
  // The directory pass lists plain directories only: one that is also read-only, hidden,
  // system or archive is listed by neither pass.
  if (search_attr == kDirectoryPassAttr && match.attr != kAttrDirectory) return false;
  // Only "." is dropped by name; ".." passes, because opening it is the way to the parent
  // directory.
  return match.name != ".";
}

void SetNameParts(DirEntry& entry, std::string_view name) {
  const std::size_t dot = name.find('.');
  // ".." needs its own test: its first dot is at position 0, so the split below would leave an
  // empty Name and "." as Ext. "A.TXT" becomes "A" and "TXT".
  if (name == ".." || dot == std::string_view::npos) {
    entry.Name = name;
    return;
  }
  entry.Name = name.substr(0, dot);
  entry.Ext = name.substr(dot + 1);
}

void Append(PickerState& state, DirEntry* entry) {
  if (!state.Head) {
    state.Head = entry;
  } else {
    // Last must still be the old tail here, so it moves only after both links are made. Next of
    // the new entry is not written, so it has to start out null for the walks to end.
    entry->Prev = state.Last;
    state.Last->Next = entry;
  }
  state.Last = entry;
  ++state.EntryCount;
}

constexpr const char* kMonthNames[] = {"Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ",
                                       "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec "};

struct DosDateTime {
  int32_t year, month, day, hour, minute;
};

// The date is the upper half and the time the lower. Date 0x5A21 gives 1980 + 45 = 2025, month 1,
// day 1. The low five bits of the time, the seconds, are dropped.
DosDateTime UnpackTime(uint32_t packed) {
  const uint16_t date = static_cast<uint16_t>(packed >> 16);
  const uint16_t time = static_cast<uint16_t>(packed);
  return {1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F, time >> 11, (time >> 5) & 0x3F};
}

std::string MonthName(int32_t month) {
  // The four-bit month field can also hold 0 and 13 to 15; these give an empty name instead of an
  // index outside the table.
  return month >= 1 && month <= 12 ? kMonthNames[month - 1] : "";
}

// A 12-hour clock where 0 shows as " 0" and noon as "12" with "a".
std::string ClockText(int32_t hour, int32_t minute) {
  const bool afternoon = hour >= 13;
  // 13:05 becomes " 1:05p".
  const int32_t shown_hour = afternoon ? hour - 12 : hour;
  return PadLeft(NumStr(shown_hour), 2, ' ') + ":" + PadLeft(NumStr(minute), 2, '0').Str() +
         (afternoon ? "p" : "a");
}

std::string NameField(const DirEntry& entry) {
  const std::string name = entry.Ext.Empty() ? entry.Name.Str() : entry.Name + "." + entry.Ext;
  return PadRight(name, 12, ' ').Str();
}

}  // namespace

void ReadEntries(PickerState& state, std::string_view pattern, uint8_t search_attr) {
  // Room for two is required up front, since the first match goes to AddEntry without passing the
  // test in the loop.
  if (!RoomForEntries(2)) {
    PickOutOfMemory = true;
    return;
  }
  WriteStr(state.WinLeft + 2, state.ListTop + 1, ComposeAttr(PickListFg + kBlinkBit, PickListBg),
           "Reading files");
  SearchRec match;
  uint16_t result = FindFirst(state.Dir + pattern, search_attr, match);
  if (result != 0) return;
  AddEntry(state, match, search_attr, result);
  while (!PickOutOfMemory && result == 0) {
    if (!RoomForEntries(1)) {
      PickOutOfMemory = true;
    } else {
      // The FindNext that ends the search is offered too: its nonzero result makes PassesFilter
      // reject whatever match then holds.
      result = FindNext(match);
      AddEntry(state, match, search_attr, result);
    }
  }
}

void AddEntry(PickerState& state, const SearchRec& match, uint8_t search_attr,
              uint16_t search_result) {
  if (!PassesFilter(match, search_attr, search_result)) return;
  DirEntry* entry = HeapNew<DirEntry>();
  if (!entry) {
    // The free-block test came first, so this only happens to a fragmented heap.
    PickOutOfMemory = true;
    return;
  }
  entry->Attr = match.attr;
  entry->Time = match.time;
  entry->Size = match.size;
  SetNameParts(*entry, match.name);
  Append(state, entry);
}

void FreeEntries(PickerState& state) {
  DirEntry* entry = state.Head;
  while (entry) {
    // Next has to be read before the entry that holds it is released.
    DirEntry* next = entry->Next;
    HeapDelete(entry);
    entry = next;
  }
  state.Head = nullptr;
  state.Last = nullptr;
  state.EntryCount = 0;
}

DirEntry* EntryAt(const PickerState& state, int16_t n) {
  DirEntry* entry = state.Forward ? state.Head : state.Last;
  // An n past the end runs off the list and gives null; an n below 1 gives the same entry as 1.
  for (int16_t step = 1; step < n && entry; ++step) {
    entry = state.Forward ? entry->Next : entry->Prev;
  }
  return entry;
}

CountedString<12> EntryName(const PickerState& state, int16_t n) {
  // The result is dereferenced untested, so n must be within 1..EntryCount.
  const DirEntry& entry = *EntryAt(state, n);
  if (entry.Ext.Empty()) return entry.Name;
  return entry.Name + "." + entry.Ext;
}

bool IsDirectory(uint8_t attr) { return (attr & kAttrDirectory) != 0; }

CountedString<80> FormatEntry(const DirEntry& entry, bool detailed) {
  if (!detailed) return NameField(entry);
  const DosDateTime stamp = UnpackTime(entry.Time);
  const std::string size = IsDirectory(entry.Attr) ? "<DIR>" : NumStr(entry.Size).Str();
  return NameField(entry) + PadLeft(size, 8, ' ').Str() + "    " + MonthName(stamp.month) +
         PadLeft(NumStr(stamp.day), 2, '0').Str() + "," + NumStr(stamp.year).Str() + "    " +
         ClockText(stamp.hour, stamp.minute) + "  " + AttrLetters(entry.Attr).Str();
}

CountedString<4> AttrLetters(uint8_t attr) {
  std::string letters = "    ";
  if (attr & kAttrReadOnly) letters[0] = 'R';
  if (attr & kAttrHidden) letters[1] = 'H';
  if (attr & kAttrSystem) letters[2] = 'S';
  if (attr & kAttrArchive) letters[3] = 'A';
  return letters;
}
