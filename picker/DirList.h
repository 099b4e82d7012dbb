// The picker's entry list: filled from the directory being shown by one search pass at a time,
// within the memory the heap has left, and turned into the lines the window shows.
#pragma once

#include <cstdint>
#include <string_view>

#include "picker/PickerOptions.h"
#include "platform/dos/Dos.h"
#include "platform/runtime/CountedString.h"

// One search pass over Dir + pattern; appends what passes the filter. Stops, setting
// PickOutOfMemory, when the heap's largest free block cannot take another entry.
void ReadEntries(PickerState& state, std::string_view pattern, uint8_t search_attr);
// Offers one search result (`search_result` 0 for a match) of a pass with `search_attr`.
void AddEntry(PickerState& state, const SearchRec& match, uint8_t search_attr,
              uint16_t search_result);
void FreeEntries(PickerState& state);

// Entry n (1..EntryCount) in listing order: from Head when Forward, else from Last.
DirEntry* EntryAt(const PickerState& state, int16_t n);
// Name, and "." and Ext when it has one.
CountedString<12> EntryName(const PickerState& state, int16_t n);
bool IsDirectory(uint8_t attr);

// The entry's line: the name padded to 12 (brief), or with size, date, time and attributes
// (detailed, 51 characters for a four-digit year).
CountedString<80> FormatEntry(const DirEntry& entry, bool detailed);
// Four places: R, H, S, A for read-only, hidden, system, archive, blank where not set.
CountedString<4> AttrLetters(uint8_t attr);
