// The SGR sequences that change the terminal's pen from one set of PC colours to another, in
// each colour mode the terminal may have.
#pragma once

#include <string>

#include "display/terminal/TerminalTraits.h"

// The SGR state of the terminal: PC colours, or -1 for the terminal's own default.
struct Pen {
  int foreground = -1;
  int background = -1;
  bool blink = false;
  bool underline = false;  // the monochrome display's underline attribute
  bool operator==(const Pen&) const = default;
};

// Appends one SGR sequence with only the parts that differ; nothing when the two pens look the
// same in `mode`.
void AppendPenChange(const Pen& from, const Pen& to, ColourMode mode, std::string& out);

// Whether a background counts as light where there are no colours: it is then reverse video.
bool IsLightBackground(int colour);
