#include "display/terminal/TerminalTraits.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

namespace {

// Terminals by what they do, not by what they call themselves: many terminals say
// TERM=xterm-256color, so the terminal's own answer (XTVERSION) and the variables it sets
// come first, and TERM's name only after them.
enum class Family {
  Xterm,
  Tmux,
  Screen,
  Vte,
  Kitty,
  Foot,
  WezTerm,
  Rxvt,
  XtermLike,  // any other terminal that takes xterm's sequences
  LinuxConsole,
  VtSeries,  // the VT100, VT220 and their kin
  Other,     // a terminfo entry of some other kind: what terminfo says
};

struct FamilyTraits {
  Family family;
  ColourMode colours;
  RepeatSupport repeats;
  bool synchronized_updates;
  bool erase_in_colour;  // erase paints the background, whatever terminfo says
  bool cursor_shape;
  bool answers_queries;  // takes OSC, DCS and CSI > q without showing anything
  bool takes_utf8;       // whatever the locale says
  bool alternate_screen;
  bool mouse;
};

// tmux and VTE erase in the current background although their terminfo entries do not say
// so; GNU screen does only when told to ("bce on", TERM=screen-bce), so terminfo decides.
// Every family that erases in colour also erases characters (ECH), and so does screen.
// Synchronized updates are listed only where known; other terminals may say so when asked.
// GNU screen (4.09) gets no mouse: while a program has mouse tracking on, it holds a lone ESC
// until the next key comes, so that one Escape would do nothing; with tracking off it passes
// the ESC on after its maptimeout. The Linux console and the VT series have no mouse to report.
using enum ColourMode;
using enum RepeatSupport;
// clang-format off
constexpr std::array<FamilyTraits, 12> kFamilies = {{
//  family                colours     REP         sync   erase  shape  query  utf8   alternate mouse
    {Family::Xterm,        Ansi16,     Any,        false, true,  true,  true,  true,  true,     true},
    {Family::Tmux,         Ansi16,     SingleByte, false, true,  true,  true,  true,  true,     true},
    {Family::Screen,       Ansi16,     None,       false, false, false, true,  true,  true,     false},
    {Family::Vte,          Ansi16,     Any,        false, true,  true,  true,  true,  true,     true},
    {Family::Kitty,        Ansi16,     Any,        true,  true,  true,  true,  true,  true,     true},
    {Family::Foot,         Ansi16,     Any,        true,  true,  true,  true,  true,  true,     true},
    {Family::WezTerm,      Ansi16,     Any,        true,  true,  true,  true,  true,  true,     true},
    {Family::Rxvt,         Ansi16,     None,       false, true,  false, true,  true,  true,     true},
    {Family::XtermLike,    Ansi16,     None,       false, true,  true,  true,  true,  true,     true},
    {Family::LinuxConsole, Ansi8,      None,       false, true,  false, false, true,  false,    false},
    {Family::VtSeries,     Monochrome, None,       false, false, false, false, false, false,    false},
    {Family::Other,        Ansi8,      None,       false, false, false, false, false, false,    false},
}};
// clang-format on

// VTE repeats characters since 0.56.
constexpr int kVteWithRepeat = 5600;

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The terminal's XTVERSION answer names it.
bool FamilyFromVersion(std::string_view version, Family& family) {
  constexpr std::array<std::pair<std::string_view, Family>, 6> kNames = {{
      {"XTerm(", Family::Xterm},
      {"tmux ", Family::Tmux},
      {"kitty(", Family::Kitty},
      {"foot(", Family::Foot},
      {"WezTerm ", Family::WezTerm},
      {"VTE(", Family::Vte},
  }};
  for (const auto& [name, named] : kNames) {
    if (version.starts_with(name)) {
      family = named;
      return true;
    }
  }
  return false;
}

bool FamilyFromEnvironment(const TerminalFacts& facts, Family& family) {
  const std::string_view term = facts.term;
  if (term.starts_with("tmux") || (facts.tmux && term.starts_with("screen"))) {
    family = Family::Tmux;
  } else if (term.starts_with("screen")) {
    family = Family::Screen;
  } else if (facts.kitty || term == "xterm-kitty") {
    family = Family::Kitty;
  } else if (term.starts_with("foot")) {
    family = Family::Foot;
  } else if (facts.term_program == "WezTerm" || term.starts_with("wezterm")) {
    family = Family::WezTerm;
  } else if (facts.vte_version > 0) {
    family = Family::Vte;
  } else if (facts.xterm) {
    family = Family::Xterm;
  } else {
    return false;
  }
  return true;
}

// Names of terminals that take xterm's sequences, whether or not terminfo knows them.
bool IsXtermLikeName(std::string_view term) {
  constexpr std::array<std::string_view, 10> kNames = {"xterm", "alacritty", "ghostty", "contour",
                                                       "st-",   "konsole",   "gnome",   "mintty",
                                                       "putty", "iterm"};
  return std::any_of(kNames.begin(), kNames.end(),
                     [&](std::string_view name) { return term.starts_with(name); });
}

Family FamilyOf(const TerminalFacts& facts) {
  Family family = Family::Other;
  if (FamilyFromVersion(facts.answers.version, family)) return family;
  if (FamilyFromEnvironment(facts, family)) return family;
  const std::string_view term = facts.term;
  if (term.starts_with("rxvt")) return Family::Rxvt;
  if (term.starts_with("linux")) return Family::LinuxConsole;
  if (term.starts_with("vt")) return Family::VtSeries;
  // A terminal whose name terminfo does not know is, these days, an xterm-like one.
  if (IsXtermLikeName(term) || !facts.terminfo.found) return Family::XtermLike;
  return Family::Other;
}

const FamilyTraits& TraitsOf(Family family) {
  return *std::find_if(kFamilies.begin(), kFamilies.end(),
                       [&](const FamilyTraits& entry) { return entry.family == family; });
}

// One line that fits an 80-column terminal after "quendrel: ".
std::string Refusal(const TerminalFacts& facts) {
  if (facts.term.empty())
    return "TERM is not set; set it to the terminal's type (xterm-256color, say)";
  if (facts.term == "dumb" || (facts.terminfo.found && !facts.terminfo.cursor_addressing)) {
    return "TERM=" + facts.term + " cannot place the cursor; Quendrel needs a terminal that can";
  }
  return {};
}

// The colours of a terminal described by terminfo alone.
ColourMode TerminfoColours(const TerminfoEntry& terminfo) {
  if (terminfo.colours >= 16) return ColourMode::Ansi16;
  if (terminfo.colours >= 8) return ColourMode::Ansi8;
  return ColourMode::Monochrome;
}

bool HasDirectColour(const TerminalFacts& facts) {
  return facts.colour_term == "truecolor" || facts.colour_term == "24bit" ||
         facts.terminfo.direct_colour || facts.answers.direct_colour;
}

// tmux keeps a palette for each pane (OSC 4 and 104) and draws the pane's colours through it,
// in 24-bit colour where its client has it, but answers a palette query only for the entries
// a program set. Asking it is therefore no test; its version is. Debian 12's 3.3a does.
bool IsTmuxWithPanePalette(std::string_view version) {
  if (!version.starts_with("tmux ")) return false;
  const std::string_view number = version.substr(5);
  const auto digit = [&](std::size_t at) {
    return at < number.size() && std::isdigit(static_cast<unsigned char>(number[at]))
               ? number[at] - '0'
               : -1;
  };
  const int major = digit(0);
  const int minor = number.size() > 1 && number[1] == '.' ? digit(2) : -1;
  return major > 3 || (major == 3 && minor >= 3);
}

bool TakesUtf8(const TerminalFacts& facts, const FamilyTraits& family) {
  const std::string locale = Lower(facts.locale);
  return family.takes_utf8 || locale.find("utf-8") != std::string::npos ||
         locale.find("utf8") != std::string::npos;
}

// The colours: the VGA palette set in the terminal where it can be, else 24-bit colour where
// the terminal has it, else what the terminal's family shows.
void ChooseColours(const TerminalFacts& facts, PaletteChoice palette, ColourMode family_colours,
                   TerminalProfile& profile) {
  profile.traits.colours = family_colours;
  if (palette == PaletteChoice::Terminal || family_colours != ColourMode::Ansi16) return;
  if (facts.answers.palette_entries > 0 || IsTmuxWithPanePalette(facts.answers.version)) {
    profile.set_vga_palette = true;
  } else if (HasDirectColour(facts)) {
    profile.traits.colours = ColourMode::TrueColour;
  }
}

bool SynchronizedUpdates(const TerminalFacts& facts, const FamilyTraits& family) {
  const int mode = facts.answers.synchronized_mode;
  if (mode >= 0) return mode == 1 || mode == 2 || mode == 3;
  return family.synchronized_updates;
}

bool ErasesInColour(Family family, const FamilyTraits& traits, const TerminfoEntry& terminfo) {
  if (traits.erase_in_colour) return true;
  if (family == Family::Screen) return terminfo.background_erase;
  return family == Family::Other && terminfo.background_erase && terminfo.erase_characters;
}

}  // namespace

bool WorthQuerying(const TerminalFacts& facts) {
  return Refusal(facts).empty() && TraitsOf(FamilyOf(facts)).answers_queries;
}

TerminalProfile ProfileFor(const TerminalFacts& facts, PaletteChoice palette) {
  TerminalProfile profile;
  profile.refusal = Refusal(facts);
  if (!profile.refusal.empty()) return profile;
  const Family family = FamilyOf(facts);
  const FamilyTraits& traits = TraitsOf(family);
  const TerminfoEntry& terminfo = facts.terminfo;
  const bool by_terminfo = family == Family::Other;

  ChooseColours(facts, palette, by_terminfo ? TerminfoColours(terminfo) : traits.colours, profile);
  profile.traits.repeats = traits.repeats;
  if (family == Family::Vte && facts.vte_version < kVteWithRepeat) {
    profile.traits.repeats = RepeatSupport::None;
  }
  profile.traits.synchronized_updates = SynchronizedUpdates(facts, traits);
  profile.traits.erase_in_colour = ErasesInColour(family, traits, terminfo);
  profile.traits.erase_characters =
      traits.erase_in_colour || family == Family::Screen || terminfo.erase_characters;
  profile.traits.cursor_shape = traits.cursor_shape || (by_terminfo && terminfo.cursor_style);
  profile.traits.alternate_screen =
      traits.alternate_screen || (by_terminfo && terminfo.alternate_screen);
  profile.traits.glyphs = TakesUtf8(facts, traits) ? GlyphSet::Unicode : GlyphSet::Ascii;
  profile.traits.mouse = traits.mouse || (by_terminfo && terminfo.mouse);
  // The terminals that take xterm's questions take its paste brackets too (or ignore them).
  profile.traits.bracketed_paste = traits.answers_queries;
  return profile;
}
