/*
 * Paints a still panel, plays two voice files to their end, and leaves prepared globals for the
 * command loop. Painting goes from back to front: the box first, then the text and picture inside
 * it. Both sounds pass through the one shared VoiceBuffer, so each has to fall silent before the
 * next load overwrites it. The scroller is only set up here; it stays still until its idle pass is
 * called.
 */
#include "app/Intro.h"

#include <array>
#include <string>

#include "app/Quendrel.h"
#include "app/Scroller.h"
#include "platform/runtime/Console.h"
#include "screen/Boxes.h"
#include "screen/Cursor.h"
#include "screen/DirectVideo.h"
#include "voice/Voice.h"
#include "voice/VoiceDriver.h"
#include "voice/VoiceFile.h"

namespace {

constexpr char kFullBlock = static_cast<char>(219);
constexpr char kVerticalLine = static_cast<char>(179);

// Each message begins with a blank, which wipes the letter that the previous write left in that
// column as the text slides right.
const std::array<const char*, kScrollerSlots> kSlotMessages = {
    " Q U E N D R E L  Ver 1.0  by the Quendrel developers",
    " This Program Is For The Sound Blaster Only!",
    " Notice, Nothing Will Disturb The Scrolling Except...",
    " The Directory Which Is Uncontrolable.",
    " TAB Picks A Voice File, ENTER Plays It.",
    " Plus And Minus Change The Speed, S Saves The File.",
    " Made Anew For Today's Terminals, With Real Sound.",
    " Q U E N D R E L   Date: 9 - 30 - 91",
};

const char* const kSpacedName = "                    Q   U   E   N   D   R   E   L";

// Block letters of the name, five rows of '#' for a full block, written from column 13.
const std::array<const char*, 5> kBannerRows = {
    " ###   #   #  #####  #   #  ####   ####   #####  #",
    "#   #  #   #  #      ##  #  #   #  #   #  #      #",
    "# # #  #   #  ####   # # #  #   #  ####   ####   #",
    "#  #   #   #  #      #  ##  #   #  #  #   #      #",
    " ## #   ###   #####  #   #  ####   #   #  #####  #####",
};

std::string BannerRow(const char* shape) {
  std::string row(12, ' ');
  for (const char* c = shape; *c; ++c) row.push_back(*c == '#' ? kFullBlock : ' ');
  return row;
}

void StoreScrollerState() {
  ScrollColumn = 0;
  for (int slot = 0; slot < kScrollerSlots; ++slot) SlotTexts[slot] = kSlotMessages[slot];
  // Slot 0 shows nothing, so the first 81 ticks only wait, and then the advance brings in slot 1.
  SlotIndex = 0;
  IdleThreshold = 10;
}

void DrawNameAndBanner() {
  WriteText(1, 2, White, Blue, kSpacedName);
  for (std::size_t row = 0; row < kBannerRows.size(); ++row) {
    WriteText(1, static_cast<uint8_t>(3 + row), Red, Blue, BannerRow(kBannerRows[row]));
  }
}

void DrawPicture() {
  DrawFrame(10, 9, 20, 12, LightGrey, Blue, 1);
  FillRectChar(11, 10, 19, 11, DarkGrey, Blue, kFullBlock);
  // The next two calls overwrite parts of this fill, columns 5-15 of row 14 and then columns
  // 21-25, so they must follow it.
  FillRectChar(5, 13, 25, 14, LightGrey, Blue, kFullBlock);
  WriteText(5, 14, LightGrey, Black, std::string(11, kVerticalLine));
  FillRectChar(21, 13, 25, 14, DarkGrey, Black, kFullBlock);
}

// Each read of the status word lets the machine run while the sound plays.
void WaitForSilence() {
  while (VoiceStatus != 0) {
  }
}

void PlayIntroSound(const char* name) {
  LoadFileToBuffer(name, 0, 0, VoiceBuffer);
  DriverStartOutput(VoiceData());
  WaitForSilence();
}

}  // namespace

void RunIntro() {
  TextColor(Black);
  TextBackground(Black);
  ClrScr();
  StoreScrollerState();
  HideCursor();
  ExplodeBox(1, 2, 80, 21, White, Blue, 0);
  DrawNameAndBanner();
  DrawPicture();
  PlayIntroSound("Quendrel.Voc");
  PlayIntroSound("By.Voc");
  // Left in the buffer, unplayed, for Enter before any file has been picked.
  LoadFileToBuffer("Quendrel.Voc", 0, 0, VoiceBuffer);
  DisplayName = "Quendrel Ver 1.0";
  // An empty path keeps the command loop from replacing the display name before a file is picked.
  PickedPath = "";
}
