/*
 * Holds the picker's option variables and resets them. They start as zero, so InitPicker or
 * SetPickerDefaults has to run before ComputeLayout can rely on values such as PickColumns.
 */
#include "picker/PickerOptions.h"

#include "platform/bios/Bios.h"
#include "screen/DirectVideo.h"
#include "screen/Input.h"

uint8_t PickLeft;
uint8_t PickTop;
uint8_t PickRows;
uint8_t PickAttr;
uint8_t PickFrame;
uint8_t PickFrameFg;
uint8_t PickFrameBg;
uint8_t PickListBg;
uint8_t PickListFg;
uint8_t PickDirFg;
uint8_t PickBarFg;
uint8_t PickBarBg;
bool PickDetailed;
uint8_t PickColumns;
bool PickHeader;
bool PickRestore;
bool PickToggle;
uint8_t PickOrder;
bool PickShowDirs;
bool PickSelectDirs;

bool PickOutOfMemory = false;

namespace {

void SetColourDefaults(bool monochrome) {
  PickFrameFg = monochrome ? 15 : 7;
  PickFrameBg = monochrome ? 0 : 1;
  PickListBg = 0;
  PickListFg = 15;
  PickDirFg = monochrome ? 7 : 14;
  PickBarFg = 0;
  PickBarBg = monochrome ? 7 : 3;
}

}  // namespace

void SetPickerDefaults() {
  PickLeft = 0;
  PickTop = 0;
  PickRows = 0;
  // The read-only (01h), directory (10h) and archive (20h) bits.
  PickAttr = 0x31;
  PickFrame = 1;
  // ScreenSeg has to hold the display's segment by now, as it decides between the two colour sets.
  SetColourDefaults(ScreenSeg == kMonoSegment);
  PickDetailed = true;
  PickColumns = 5;
  PickHeader = false;
  PickRestore = true;
  PickToggle = true;
  PickOrder = 1;
  PickShowDirs = true;
  PickSelectDirs = false;
}

void InitPicker() {
  SetPickerDefaults();
  MouseSensitivity = 3;
}
