// What the terminal can do, and the one table that decides it from what is known about the
// terminal: its TERM and terminfo entry, the environment it set, and its answers to the
// questions asked at start (TerminalQuery.h).
//
// Pure: the facts are gathered by the terminal host; this only decides.
#pragma once

#include <string>

enum class ColourMode {
  Monochrome,  // no colours: bold, reverse video, underline and blink (the VT100 and kin)
  Ansi8,       // eight colours, the bright foregrounds by bold (the Linux console)
  Ansi16,      // the 16 ANSI colours, the bright ones through 90-97 (and 100-107)
  TrueColour,  // the VGA palette exactly, as 24-bit colours
};

// REP (CSI n b) repeats the character just written.
enum class RepeatSupport {
  None,        // no REP: the Linux console, GNU screen, terminals not known to have it
  SingleByte,  // after one-byte characters only: tmux repeats nothing after a multi-byte one
  Any,         // after any character: xterm, VTE, kitty, foot, WezTerm
};

enum class GlyphSet {
  Unicode,  // code page 437 as Unicode, in UTF-8
  Ascii,    // look-alikes in ASCII, for a terminal that takes no UTF-8
};

struct TerminalTraits {
  ColourMode colours = ColourMode::Ansi16;
  RepeatSupport repeats = RepeatSupport::None;
  bool synchronized_updates = false;  // mode 2026: a frame shows whole, never half drawn
  bool erase_in_colour = true;        // erasing paints the current background colour (bce)
  bool erase_characters = true;       // ECH erases a run of characters
  bool cursor_shape = true;           // DECSCUSR sets the cursor's shape
  bool alternate_screen = true;       // mode 1049: the user's screen comes back at the end
  // Mouse reporting (modes 1000, 1002, 1003 and 1006) and bracketed paste (2004): turned on
  // only where the terminal has them, and so turned off only there.
  bool mouse = true;
  bool bracketed_paste = true;
  GlyphSet glyphs = GlyphSet::Unicode;
  bool operator==(const TerminalTraits&) const = default;
};

// What the terminal said when asked at start. Nothing, when it was not asked or did not
// answer in time.
struct TerminalAnswers {
  int palette_entries = 0;     // OSC 4 colour queries answered
  bool direct_colour = false;  // it kept a 24-bit colour exactly (DECRQSS of SGR)
  int synchronized_mode = -1;  // DECRQM's answer for mode 2026: 0 unknown, 1-4 known
  std::string version;         // XTVERSION: "XTerm(379)", "tmux 3.3a", "kitty(0.26.5)"
  bool complete = false;       // its answer to the last question (DA1) came
};

// TERM's terminfo entry, as far as it matters here.
struct TerminfoEntry {
  bool found = false;
  int colours = -1;                // colors; -1 when absent
  bool cursor_addressing = false;  // cup
  bool direct_colour = false;      // RGB or Tc: 24-bit colour
  bool background_erase = false;   // bce
  bool erase_characters = false;   // ech
  bool cursor_style = false;       // Ss
  bool alternate_screen = false;   // smcup
  bool mouse = false;              // kmous: the terminal reports the mouse
};

struct TerminalFacts {
  std::string term;          // TERM
  std::string colour_term;   // COLORTERM
  std::string locale;        // LC_ALL, else LC_CTYPE, else LANG
  bool tmux = false;         // TMUX is set: inside a tmux pane
  int vte_version = 0;       // VTE_VERSION: GNOME Terminal and the other VTE terminals
  bool xterm = false;        // XTERM_VERSION is set
  bool kitty = false;        // KITTY_WINDOW_ID is set
  std::string term_program;  // TERM_PROGRAM
  TerminfoEntry terminfo;
  TerminalAnswers answers;
};

// --palette: the VGA's colours wherever the terminal can show them, or the terminal's own.
enum class PaletteChoice { Vga, Terminal };

struct TerminalProfile {
  std::string refusal;  // not empty: this terminal cannot show the full screen, and why
  TerminalTraits traits;
  bool set_vga_palette = false;  // set the 16 palette entries to the VGA's colours (OSC 4)
};

// Whether the terminal understands the start-up questions, so that asking shows nothing.
bool WorthQuerying(const TerminalFacts& facts);

TerminalProfile ProfileFor(const TerminalFacts& facts, PaletteChoice palette);
