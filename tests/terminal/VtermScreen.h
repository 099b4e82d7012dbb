// A terminal emulator for tests: bytes in, cells with their PC colours, the cursor and the
// terminal's modes out. libvterm does the emulation; the DEC private modes it does not report
// (the mouse encodings, bracketed paste, autowrap) are followed from the bytes themselves.
#pragma once

#include <vterm.h>

#include <map>
#include <string>
#include <string_view>

struct CellLook {
  std::string text;     // the cell's character as UTF-8 ("" for an empty cell)
  int foreground = -1;  // PC colour number 0-15, or -1 for the terminal's default
  int background = -1;
  bool blink = false;
  bool underline = false;
  bool reverse = false;
  bool bold = false;
  // The PC colour whose VGA value the cell shows, through the terminal's palette as it is now;
  // -1 for the default colours and for any colour that is not exactly a VGA one.
  int exact_foreground = -1;
  int exact_background = -1;
};

struct PaletteColour {
  int red = 0, green = 0, blue = 0;
  bool operator==(const PaletteColour&) const = default;
};

// Like most terminals it takes palette changes (OSC 4 sets, OSC 104 resets). Like few, it
// answers palette queries only when made with `answers_palette`: libvterm itself does not.
class VtermScreen {
 public:
  explicit VtermScreen(int rows = 25, int columns = 80, bool answers_palette = false);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes);
  void Resize(int rows, int columns);

  // Columns and rows count from 1, as on the PC screen.
  CellLook Cell(int column, int row) const;
  std::string RowText(int row) const;  // the whole row as UTF-8, empty cells as blanks
  int CursorColumn() const;
  int CursorRow() const;
  bool CursorVisible() const { return cursor_visible_; }
  int CursorShape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_*
  bool AlternateScreen() const { return alternate_screen_; }

  // The last setting seen for a DEC private mode (CSI ? n h / l); `fallback` if never set.
  bool PrivateMode(int mode, bool fallback = false) const;
  bool AnyMouseReporting() const;

  PaletteColour Palette(int index) const;  // one of the 16 palette entries as it is now
  bool PaletteIsDefault() const;           // all 16 as they were at the start
  int PaletteChanges() const { return palette_changes_; }  // OSC 4 sets and OSC 104 resets

  // What the terminal sends for keys and mouse actions, taken out of its output buffer.
  std::string TakeOutput();
  VTerm* Raw() { return vterm_; }

 private:
  static int OnSetTermProp(VTermProp prop, VTermValue* value, void* user);
  static int OnOsc(const char* command, size_t length, void* user);
  void TrackPrivateModes(std::string_view bytes);
  void HandlePaletteCommand(std::string_view arguments);
  void SetPalette(int index, const PaletteColour& colour);
  int ExactColour(VTermColor colour, bool background) const;

  VTerm* vterm_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  VTermParserCallbacks fallbacks_{};
  bool answers_palette_;
  PaletteColour default_palette_[16];
  int palette_changes_ = 0;
  std::string unfinished_string_;  // an OSC or DCS string cut by the end of a Feed
  bool cursor_visible_ = true;
  int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool alternate_screen_ = false;
  std::map<int, bool> private_modes_;
  std::string unparsed_tail_;  // the start of a mode sequence cut by the end of a Feed
  std::string output_;
};

// The PC colour number of a VGA palette colour, or -1 when it is none of the sixteen.
int PcColourOfRgb(int red, int green, int blue);
