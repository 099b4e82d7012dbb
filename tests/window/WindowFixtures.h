// What the window tests share: the packaged font, read once, and page frames to draw.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "hosts/window/PsfFile.h"
#include "platform/host/HostPort.h"

// The font the window uses, from the Debian package console-data.
inline const VgaFont& PackagedFont() {
  static const VgaFont font = [] {
    std::string error;
    std::optional<VgaFont> loaded = LoadPsfFont(kDefaultFontPath, error);
    if (!loaded) ADD_FAILURE() << "the packaged font: " << error;
    return loaded.value_or(VgaFont{});
  }();
  return font;
}

// A page of light grey spaces on black with the cursor hidden.
inline TextFrame BlankFrame() {
  TextFrame frame;
  for (int index = 0; index < 2000; ++index) {
    frame.cells[index * 2] = ' ';
    frame.cells[index * 2 + 1] = 0x07;
  }
  frame.cursor_start = 14;
  frame.cursor_end = 0;
  return frame;
}

inline void PutCell(TextFrame& frame, int column, int row, uint8_t character, uint8_t attribute) {
  frame.cells[(row * 80 + column) * 2] = character;
  frame.cells[(row * 80 + column) * 2 + 1] = attribute;
}
