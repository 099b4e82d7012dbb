// The picker's entry point: a framed directory browser over the screen that returns the path of
// the chosen file, and the path helpers it uses.
#pragma once

#include <cstdint>
#include <string_view>

#include "picker/PickerOptions.h"
#include "platform/runtime/CountedString.h"

// Lists the mask's directory (a directory part and a pattern, "*.voc" for the current
// directory) and lets the user browse. `code` receives the PickResult; the path is empty for
// every code but kChosen.
CountedString<80> PickFile(std::string_view mask, uint16_t& code);

// Sets Dir (ending in "\") and Pattern from Mask and StartDir.
void SplitMask(PickerState& state);
CountedString<80> AddBackslash(std::string_view text);
CountedString<80> StripBackslash(std::string_view text);
// The parent of a directory path that ends in "\": C:\VOICES\OLD\ gives C:\VOICES\.
CountedString<80> ParentDir(std::string_view dir);
CountedString<80> JoinDir(const PickerState& state, std::string_view name);
// A chosen directory as returned: without its final "\", except for a root, which keeps it.
CountedString<80> ChosenDirPath(std::string_view dir);

void OpenPickScreen(PickerState& state);
void ClosePickScreen(PickerState& state);
void LoadDirectory(PickerState& state);
void Browse(PickerState& state, uint16_t& code);
