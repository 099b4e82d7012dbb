/*
 * Runs a libvterm terminal in memory so tests can ask what a user would see. Feed is the way in:
 * it scans the bytes for private mode switches, then writes them to libvterm, holding back a
 * string sequence that is still open. During that write libvterm calls back into the object with
 * cursor and screen properties and with the palette commands it does not handle itself. Cells,
 * cursor position and palette are read from libvterm on demand, while modes and properties come
 * from members those steps filled. Replies gather in one buffer until TakeOutput empties it.
 */
#include "VtermScreen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

struct Rgb {
  int red, green, blue;
};

// The position in the table is the PC colour number. Entry 6 is brown, with green at 85, so
// 170,170,0 matches no entry.
constexpr std::array<Rgb, 16> kVga = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

// ANSI colour order (red, green, yellow, blue, ...) back to the PC's.
constexpr std::array<int, 8> kPcOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// The colour as the program asked for it, whatever the palette now holds. The default test comes
// first because a default colour also carries an ordinary value. Indexed colours go from ANSI to
// PC order: index 1 gives 4, and index 9 gives 4 + 8 = 12. Indexes from 16 up have no PC number
// and give -1.
int PcColour(const VTermColor& colour, bool background) {
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour)) {
    return -1;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    const int index = colour.indexed.idx;
    if (index >= 16) return -1;
    return kPcOfAnsi[index & 7] + (index >= 8 ? 8 : 0);
  }
  return PcColourOfRgb(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

// The lead byte carries the top bits and each following byte six more: U+2500 becomes E2 94 80.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Appends, so libvterm's key and mouse reports and the palette answers stay in the order they were
// made.
void CollectOutput(const char* bytes, size_t length, void* user) {
  static_cast<std::string*>(user)->append(bytes, length);
}

// Where a string control sequence (OSC or DCS) that is not finished by the end of `bytes`
// starts; npos when none is open. libvterm loses a string that comes in two writes.
std::size_t UnfinishedStringAt(std::string_view bytes) {
  std::size_t open = std::string_view::npos;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const bool escape = bytes[at] == '\x1b';
    if (open == std::string_view::npos) {
      if (escape && at + 1 < bytes.size() && (bytes[at + 1] == ']' || bytes[at + 1] == 'P')) {
        open = at++;
      } else if (escape && at + 1 == bytes.size()) {
        // A lone ESC at the end may be the first half of a string's introducer, so it is held back
        // too.
        return at;
      }
      continue;
    }
    if (bytes[at] == '\a') {
      open = std::string_view::npos;
    } else if (escape) {
      if (at + 1 == bytes.size()) return open;
      if (bytes[at + 1] == '\\') open = std::string_view::npos;
      ++at;
    }
  }
  return open;
}

// "rgb:R/G/B" with one to four hexadecimal digits for each, scaled to 0-255.
bool ParseRgb(std::string_view spec, PaletteColour& colour) {
  if (!spec.starts_with("rgb:")) return false;
  spec.remove_prefix(4);
  int* parts[3] = {&colour.red, &colour.green, &colour.blue};
  for (int part = 0; part < 3; ++part) {
    // The last component has no slash after it; find then gives npos and min takes the rest of the
    // text.
    const std::size_t end = std::min(spec.find('/'), spec.size());
    const std::string digits(spec.substr(0, end));
    // A missing component shows up here as empty digits. Red or green may already be written by
    // then, so the caller may use the colour only when the result is true.
    if (digits.empty() || digits.size() > 4) return false;
    const long value = std::strtol(digits.c_str(), nullptr, 16);
    // The largest value for that many digits: "f" is 15 of 15 and gives 255, "aaaa" is 43690 of
    // 65535 and gives 170.
    const long most = (1L << (4 * digits.size())) - 1;
    *parts[part] = static_cast<int>(value * 255 / most);
    spec.remove_prefix(std::min(spec.size(), end + 1));
  }
  return true;
}

}  // namespace

int PcColourOfRgb(int red, int green, int blue) {
  for (std::size_t i = 0; i < kVga.size(); ++i) {
    if (kVga[i].red == red && kVga[i].green == green && kVga[i].blue == blue) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// libvterm keeps pointers to the callback tables, to output_ and to this object, so they are
// members and the object can't be copied. The callbacks are in place before the reset, so
// properties the reset reports reach the members.
VtermScreen::VtermScreen(int rows, int columns, bool answers_palette)
    : vterm_(vterm_new(rows, columns)),
      screen_(vterm_obtain_screen(vterm_)),
      answers_palette_(answers_palette) {
  vterm_set_utf8(vterm_, 1);
  callbacks_.settermprop = &VtermScreen::OnSetTermProp;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  fallbacks_.osc = &VtermScreen::OnOsc;
  vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks_, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(vterm_, CollectOutput, &output_);
  // Taken before any bytes are fed: this is what OSC 104 restores and what PaletteIsDefault
  // compares with.
  for (int index = 0; index < 16; ++index) default_palette_[index] = Palette(index);
}

// The screen belongs to the VTerm and goes with it, so it is not freed separately.
VtermScreen::~VtermScreen() { vterm_free(vterm_); }

int VtermScreen::OnSetTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<VtermScreen*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      self->cursor_visible_ = value->boolean;
      break;
    case VTERM_PROP_CURSORSHAPE:
      self->cursor_shape_ = value->number;
      break;
    case VTERM_PROP_ALTSCREEN:
      self->alternate_screen_ = value->boolean;
      break;
    default:
      break;
  }
  return 1;
}

// The text comes without its introducer and terminator, as in "4;1;rgb:aa/00/00". It is handled as
// one complete command, which relies on Feed never passing on half a string. Returning 0 tells
// libvterm the command was not taken.
int VtermScreen::OnOsc(const char* command, size_t length, void* user) {
  auto* self = static_cast<VtermScreen*>(user);
  const std::string_view text(command, length);
  if (text.starts_with("4;")) {
    self->HandlePaletteCommand(text.substr(2));
    return 1;
  }
  if (text == "104" || text.starts_with("104;")) {
    for (int index = 0; index < 16; ++index) self->SetPalette(index, self->default_palette_[index]);
    // One reset counts as one change, though it writes sixteen entries.
    ++self->palette_changes_;
    return 1;
  }
  return 0;
}

// Pairs of an entry number and a colour, or "?" to have the entry reported.
void VtermScreen::HandlePaletteCommand(std::string_view arguments) {
  while (!arguments.empty()) {
    const std::size_t separator = arguments.find(';');
    // A number with no colour after it ends the command; the pairs before it have already taken
    // effect.
    if (separator == std::string_view::npos) return;
    const int index = std::atoi(std::string(arguments.substr(0, separator)).c_str());
    arguments.remove_prefix(separator + 1);
    const std::size_t end = std::min(arguments.find(';'), arguments.size());
    const std::string_view spec = arguments.substr(0, end);
    arguments.remove_prefix(std::min(arguments.size(), end + 1));
    // Skipped only after both halves of the pair are removed, so the next pair still starts at its
    // number.
    if (index < 0 || index >= 16) continue;
    PaletteColour colour;
    // Without answers_palette a "?" falls through to ParseRgb, which rejects it: no answer and no
    // change counted.
    if (spec == "?" && answers_palette_) {
      colour = Palette(index);
      char answer[64];
      // Multiplying by 257 repeats the byte in both halves of a 16-bit value: 170 becomes 43690,
      // which is aaaa.
      std::snprintf(answer, sizeof answer, "\x1b]4;%d;rgb:%04x/%04x/%04x\x1b\\", index,
                    colour.red * 257, colour.green * 257, colour.blue * 257);
      output_ += answer;
    } else if (ParseRgb(spec, colour)) {
      SetPalette(index, colour);
      ++palette_changes_;
    }
  }
}

void VtermScreen::SetPalette(int index, const PaletteColour& colour) {
  VTermColor value;
  vterm_color_rgb(&value, static_cast<uint8_t>(colour.red), static_cast<uint8_t>(colour.green),
                  static_cast<uint8_t>(colour.blue));
  vterm_state_set_palette_color(vterm_obtain_state(vterm_), index, &value);
}

// Reads the RGB member directly, which relies on palette entries being stored as RGB, as
// SetPalette writes them.
PaletteColour VtermScreen::Palette(int index) const {
  VTermColor colour;
  vterm_state_get_palette_color(vterm_obtain_state(vterm_), index, &colour);
  return PaletteColour{colour.rgb.red, colour.rgb.green, colour.rgb.blue};
}

bool VtermScreen::PaletteIsDefault() const {
  for (int index = 0; index < 16; ++index) {
    if (!(Palette(index) == default_palette_[index])) return false;
  }
  return true;
}

// Unlike PcColour this goes through the current palette. If entry 1 is set to rgb:00/00/aa, a cell
// in ANSI colour 1 gives 1 here and still 4 there. The colour is taken by value because the
// conversion overwrites it.
int VtermScreen::ExactColour(VTermColor colour, bool background) const {
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour)) {
    return -1;
  }
  vterm_state_convert_color_to_rgb(vterm_obtain_state(vterm_), &colour);
  return PcColourOfRgb(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

void VtermScreen::Feed(std::string_view bytes) {
  // Gets only the new bytes, since it keeps a tail of its own; the joined text would show it
  // held-back bytes twice.
  TrackPrivateModes(bytes);
  std::string text = unfinished_string_ + std::string(bytes);
  // Held bytes are put in front and scanned again from their introducer, so a string cut over
  // several calls reaches libvterm in one write.
  const std::size_t cut = UnfinishedStringAt(text);
  unfinished_string_ = cut == std::string::npos ? std::string() : text.substr(cut);
  if (cut != std::string::npos) text.resize(cut);
  vterm_input_write(vterm_, text.data(), text.size());
}

void VtermScreen::Resize(int rows, int columns) { vterm_set_size(vterm_, rows, columns); }

void VtermScreen::TrackPrivateModes(std::string_view bytes) {
  std::string text = unparsed_tail_ + std::string(bytes);
  unparsed_tail_.clear();
  std::size_t at = 0;
  while ((at = text.find("\x1b[?", at)) != std::string::npos) {
    std::size_t end = at + 3;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) {
      ++end;
    }
    // The text ended before the final letter, so the sequence is kept from its ESC and completed
    // by the next call.
    if (end >= text.size()) {
      unparsed_tail_ = text.substr(at);
      return;
    }
    if (text[end] == 'h' || text[end] == 'l') {
      const bool set = text[end] == 'h';
      int mode = 0;
      // Runs up to and including the final letter, which closes the last number as ';' closes the
      // others: "1000;1006h" sets both modes.
      for (std::size_t i = at + 3; i <= end; ++i) {
        if (i == end || text[i] == ';') {
          private_modes_[mode] = set;
          mode = 0;
        } else {
          mode = mode * 10 + (text[i] - '0');
        }
      }
    }
    // Goes on at the stopping byte itself, which may be the ESC of the next sequence.
    at = end;
  }
}

bool VtermScreen::PrivateMode(int mode, bool fallback) const {
  const auto found = private_modes_.find(mode);
  return found == private_modes_.end() ? fallback : found->second;
}

bool VtermScreen::AnyMouseReporting() const {
  return PrivateMode(1000) || PrivateMode(1002) || PrivateMode(1003) || PrivateMode(1006);
}

// Converts from positions counted from 1 to libvterm's from 0. A cell can hold several code
// points, such as a letter and its combining marks; a zero ends the list unless it is full.
CellLook VtermScreen::Cell(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  CellLook look;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    AppendUtf8(look.text, cell.chars[i]);
  }
  look.foreground = PcColour(cell.fg, false);
  look.background = PcColour(cell.bg, true);
  look.blink = cell.attrs.blink != 0;
  look.underline = cell.attrs.underline != 0;
  look.reverse = cell.attrs.reverse != 0;
  look.bold = cell.attrs.bold != 0;
  look.exact_foreground = ExactColour(cell.fg, false);
  look.exact_background = ExactColour(cell.bg, true);
  return look;
}

// Offsets in the result are bytes, so they match columns only while the characters before them are
// ASCII.
std::string VtermScreen::RowText(int row) const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string text;
  for (int column = 1; column <= columns; ++column) {
    const CellLook look = Cell(column, row);
    text += look.text.empty() ? " " : look.text;
  }
  return text;
}

int VtermScreen::CursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.col + 1;
}

int VtermScreen::CursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row + 1;
}

// The swap leaves the buffer empty, so each reply is handed out once.
std::string VtermScreen::TakeOutput() {
  std::string taken;
  taken.swap(output_);
  return taken;
}
