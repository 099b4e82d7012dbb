#include "display/terminal/Sgr.h"

#include "display/TextColours.h"

namespace {

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

// The parts of one SGR sequence, joined by semicolons.
struct SgrParts {
  std::string& out;
  bool first = true;
  std::string& Next() {
    out += first ? "\x1b[" : ";";
    first = false;
    return out;
  }
  void Close() {
    if (!first) out += 'm';
  }
};

void AppendColour(SgrParts& parts, int colour, bool background, ColourMode mode) {
  std::string& out = parts.Next();
  if (colour < 0) {
    out += background ? "49" : "39";
    return;
  }
  if (mode == ColourMode::TrueColour) {
    const Rgb& rgb = kVgaPalette[colour];
    out += background ? "48;2;" : "38;2;";
    AppendNumber(out, rgb.red);
    out += ';';
    AppendNumber(out, rgb.green);
    out += ';';
    AppendNumber(out, rgb.blue);
    return;
  }
  const int ansi = kAnsiOfPc[colour & 7];
  const bool bright_code = !background && colour >= 8 && mode == ColourMode::Ansi16;
  AppendNumber(out, (background ? 40 : bright_code ? 90 : 30) + ansi);
}

// With eight colours a bright foreground is the colour in bold; bold stays on through later
// colour changes, so turning it off is a change of its own. Some terminals brighten the colour
// when bold comes and leave it bright when bold goes, so the colour is said again after it.
void AppendEightColourForeground(SgrParts& parts, int from, int to) {
  const bool bright_from = from >= 8;
  const bool bright_to = to >= 8;
  if (bright_from != bright_to) parts.Next() += bright_to ? "1" : "22";
  if ((from < 0) != (to < 0) || (from & 7) != (to & 7) || (bright_from && !bright_to)) {
    AppendColour(parts, to, false, ColourMode::Ansi8);
  }
}

// Without colours: a light background is reverse video, a bright foreground is bold.
struct MonochromeLook {
  bool bold = false;
  bool reverse = false;
  bool blink = false;
  bool underline = false;
  bool operator==(const MonochromeLook&) const = default;
};

MonochromeLook MonochromeLookOf(const Pen& pen) {
  return MonochromeLook{pen.foreground >= 8, IsLightBackground(pen.background), pen.blink,
                        pen.underline};
}

// A VT100 knows no SGR that turns one attribute off, so a change starts from nothing.
void AppendMonochromeChange(const Pen& from, const Pen& to, std::string& out) {
  const MonochromeLook look = MonochromeLookOf(to);
  if (look == MonochromeLookOf(from)) return;
  out += "\x1b[0";
  if (look.bold) out += ";1";
  if (look.underline) out += ";4";
  if (look.blink) out += ";5";
  if (look.reverse) out += ";7";
  out += 'm';
}

}  // namespace

bool IsLightBackground(int colour) {
  if (colour < 0) return false;
  const Rgb& rgb = kVgaPalette[colour];
  // Rec. 601 luma above a third of white: green, cyan, brown and light grey.
  return 299 * rgb.red + 587 * rgb.green + 114 * rgb.blue > 96'000;
}

void AppendPenChange(const Pen& from, const Pen& to, ColourMode mode, std::string& out) {
  if (from == to) return;
  if (mode == ColourMode::Monochrome) {
    AppendMonochromeChange(from, to, out);
    return;
  }
  SgrParts parts{out};
  if (to.foreground != from.foreground) {
    if (mode == ColourMode::Ansi8) {
      AppendEightColourForeground(parts, from.foreground, to.foreground);
    } else {
      AppendColour(parts, to.foreground, false, mode);
    }
  }
  if (to.background != from.background) AppendColour(parts, to.background, true, mode);
  if (to.blink != from.blink) parts.Next() += to.blink ? "5" : "25";
  if (to.underline != from.underline) parts.Next() += to.underline ? "4" : "24";
  parts.Close();
}
