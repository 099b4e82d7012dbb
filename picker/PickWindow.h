// The picker's window: where it goes (from the options, the listing mode and the screen
// height), its frame, shadow, header band and title, and the entry cells of the visible page.
#pragma once

#include <cstdint>
#include <string_view>

#include "picker/PickerOptions.h"
#include "platform/runtime/CountedString.h"

inline constexpr uint8_t kBriefCellWidth = 14;  // a blank, a 12-character name, a blank
inline constexpr uint8_t kDetailedWindowWidth = 54;

// Sets WinLeft, WinRight, WinTop, WinBottom, ListTop and ListRows.
void ComputeLayout(PickerState& state);
bool HeaderInUse(const PickerState& state);

void DrawWindow(const PickerState& state);
// Dir + Pattern on the top edge; a title too long for the edge loses its start to a 11h mark.
void DrawTitle(const PickerState& state);
CountedString<80> TitleText(const PickerState& state);

uint8_t EntryRow(const PickerState& state, int16_t n);
uint8_t EntryColumn(const PickerState& state, int16_t n);
// Entry n's cell in its own colours, or as the highlight bar; nothing when n is not shown.
void DrawEntry(const PickerState& state, int16_t n);
void DrawBar(const PickerState& state, int16_t n);
void RedrawList(const PickerState& state);
