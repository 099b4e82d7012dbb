// The table of what terminals can do: TERM, terminfo, the environment and the terminal's own
// answers in, the presenter's traits out.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "display/terminal/TerminalTraits.h"
#include "hosts/terminal/TerminalFacts.h"

namespace {

// The entries of Debian's terminfo database that the cases use, as ReadTerminfo gives them.
TerminfoEntry Entry(int colours, bool bce, bool ech, bool cursor_style, bool smcup) {
  // The values go in by position and most are bools, so a change in the order of TerminfoEntry's
  // fields would compile and swap capabilities. The fixed ones describe an entry that was found,
  // can place the cursor and has no direct colour; a test that needs something else changes the
  // field on its copy.
  return TerminfoEntry{true, colours, true, false, bce, ech, cursor_style, smcup};
}
const TerminfoEntry kXterm = Entry(8, true, true, true, true);
const TerminfoEntry kXterm256 = Entry(256, true, true, true, true);
// No background erase and no character erase here, yet the tmux cases below expect both: for tmux
// the profile does not follow terminfo on these.
const TerminfoEntry kTmux256 = Entry(256, false, false, true, true);
const TerminfoEntry kScreen = Entry(8, false, false, false, true);
const TerminfoEntry kScreenBce = Entry(256, true, false, false, true);
const TerminfoEntry kLinux = Entry(8, true, true, false, false);
// A colour count of -1 means that the entry names none, and leads to Monochrome.
const TerminfoEntry kVt100 = Entry(-1, false, false, false, false);
const TerminfoEntry kVt220 = Entry(-1, false, true, false, false);
const TerminfoEntry kAnsi = Entry(8, false, true, false, false);
// Stands for a name the database does not have. With a TERM such as alacritty it leads to an
// xterm-like profile; with an empty TERM it leads to a refusal.
const TerminfoEntry kNoEntry{};

TerminalFacts Facts(const std::string& term, const TerminfoEntry& terminfo,
                    const std::function<void(TerminalFacts&)>& more = {}) {
  TerminalFacts facts;
  facts.term = term;
  facts.terminfo = terminfo;
  // A UTF-8 locale is the starting point, so that a case gets ASCII glyphs just when it sets
  // another locale itself.
  facts.locale = "C.UTF-8";
  // The change runs last, so it can override whatever was set above, the copied terminfo entry
  // included. The test is needed because calling an empty std::function throws.
  if (more) more(facts);
  return facts;
}

// All 16 entries reported and the closing answer in. Under PaletteChoice::Vga this is what lets
// xterm have its palette replaced; the case that knows xterm by its version alone, with no entries
// reported, gets no palette.
void PaletteAnswered(TerminalFacts& facts) {
  facts.answers.palette_entries = 16;
  facts.answers.complete = true;
}

// The defaults describe an xterm-like terminal in a UTF-8 locale, so a case writes out the fields
// up to the last one that differs. The values are positional: a new field belongs at the end, or
// the bools in the longer rows would shift to other meanings without an error.
struct Expected {
  ColourMode colours;
  bool palette;
  RepeatSupport repeats;
  bool synchronized = false;
  bool erase = true;
  bool shape = true;
  bool alternate = true;
  GlyphSet glyphs = GlyphSet::Unicode;
  bool erase_characters = true;
  bool mouse = true;
};

using enum ColourMode;
using enum RepeatSupport;

TEST(TerminalTraitsTest, EachTerminalGetsWhatItCanShow) {
  struct Case {
    const char* name;
    TerminalFacts facts;
    PaletteChoice choice;
    Expected expected;
  };
  // The kVt100 row reads in the order of Expected: Monochrome, palette not set, no REP, then false
  // for synchronized updates, erasing in colour, cursor shapes and the alternate screen, Unicode
  // glyphs, and false for erasing characters and the mouse. Where two neighbouring rows share an
  // entry, the changed fact is what turns the result: tmux 3.3a gets the palette and tmux 3.2a
  // does not.
  const Case cases[] = {
      {"xterm answers the palette query: the VGA palette, drawn in 16 colours",
       Facts("xterm", kXterm,
             [](TerminalFacts& f) {
               f.xterm = true;
               PaletteAnswered(f);
             }),
       PaletteChoice::Vga,
       {Ansi16, true, Any}},
      {"--palette terminal keeps the terminal's own colours",
       Facts("xterm", kXterm,
             [](TerminalFacts& f) {
               f.xterm = true;
               PaletteAnswered(f);
               // Set on purpose although 16 colours are expected. The same value gives GNOME
               // Terminal 24-bit colour below, but a user who keeps the terminal's own colours
               // needs the numbered ones, since a 24-bit colour bypasses the palette.
               f.colour_term = "truecolor";
             }),
       PaletteChoice::Terminal,
       {Ansi16, false, Any}},
      {"xterm known by its answer alone, over ssh",
       Facts("xterm-256color", kXterm256,
             [](TerminalFacts& f) { f.answers.version = "XTerm(379)"; }),
       PaletteChoice::Vga,
       {Ansi16, false, Any}},
      {"GNOME Terminal: 24-bit colour from COLORTERM, REP since VTE 0.56",
       Facts("xterm-256color", kXterm256,
             [](TerminalFacts& f) {
               // VTE_VERSION packs the version into one number: 6800 is 0.68, past the 0.56 that
               // brought REP, while the 5200 of the next case is 0.52 and gets None.
               f.vte_version = 6800;
               f.colour_term = "truecolor";
             }),
       PaletteChoice::Vga,
       {TrueColour, false, Any}},
      {"an old VTE repeats nothing",
       Facts("xterm-256color", kXterm256, [](TerminalFacts& f) { f.vte_version = 5200; }),
       PaletteChoice::Vga,
       {Ansi16, false, None}},
      {"tmux 3.3: the pane's palette, one-byte REP, erasing in colour despite terminfo",
       Facts("tmux-256color", kTmux256,
             [](TerminalFacts& f) {
               f.tmux = true;
               f.answers.version = "tmux 3.3a";
               // The palette is granted here without palette_entries being set: tmux's palette
               // answer lacks the entry's number, so the scanner counts none, and the version has
               // to decide.
               f.answers.complete = true;
             }),
       PaletteChoice::Vga,
       {Ansi16, true, SingleByte}},
      {"tmux 3.2 has no pane palette to rely on; 24-bit colour from COLORTERM",
       Facts("screen", kScreen,
             [](TerminalFacts& f) {
               f.tmux = true;
               f.answers.version = "tmux 3.2a";
               // The other accepted spelling of COLORTERM, with the same effect as truecolor.
               f.colour_term = "24bit";
             }),
       PaletteChoice::Vga,
       {TrueColour, false, SingleByte}},
      {"an unknown terminal that keeps a 24-bit colour when asked",
       Facts("xterm-256color", kXterm256, [](TerminalFacts& f) { f.answers.direct_colour = true; }),
       PaletteChoice::Vga,
       {TrueColour, false, None}},
      {"an unknown terminal that says nothing: 16 colours",
       Facts("xterm-256color", kXterm256),
       PaletteChoice::Vga,
       {Ansi16, false, None}},
      {"terminfo's RGB capability",
       Facts("xterm-256color", kXterm256,
             [](TerminalFacts& f) { f.terminfo.direct_colour = true; }),
       PaletteChoice::Vga,
       {TrueColour, false, None}},
      {"kitty: synchronized updates and REP",
       Facts("xterm-kitty", kNoEntry, [](TerminalFacts& f) { f.kitty = true; }),
       PaletteChoice::Vga,
       {Ansi16, false, Any, true}},
      {"a terminal that says it knows mode 2026",
       Facts("xterm-256color", kXterm256,
             [](TerminalFacts& f) { f.answers.synchronized_mode = 2; }),
       PaletteChoice::Vga,
       {Ansi16, false, None, true}},
      {"and one that says it does not",
       Facts("xterm-kitty", kNoEntry,
             [](TerminalFacts& f) {
               f.kitty = true;
               // A plain no from the terminal outweighs what is known of its kind: the kitty flag
               // alone gives synchronized updates in the case above. No answer at all must
               // therefore stay distinct from 0.
               f.answers.synchronized_mode = 0;
             }),
       PaletteChoice::Vga,
       {Ansi16, false, Any, false}},
      {"a terminal terminfo does not know is taken for an xterm-like one",
       Facts("alacritty", kNoEntry),
       PaletteChoice::Vga,
       {Ansi16, false, None}},
      {"the Linux console: 8 colours and bold, no REP, no cursor shapes, no alternate screen",
       Facts("linux", kLinux, [](TerminalFacts& f) { f.colour_term = "truecolor"; }),
       PaletteChoice::Vga,
       {Ansi8, false, None, false, true, false, false, GlyphSet::Unicode, true, false}},
      {"a VT100 in a UTF-8 locale: attributes instead of colours",
       Facts("vt100", kVt100),
       PaletteChoice::Vga,
       {Monochrome, false, None, false, false, false, false, GlyphSet::Unicode, false, false}},
      {"a VT100 without a UTF-8 locale: ASCII look-alikes",
       Facts("vt100", kVt100, [](TerminalFacts& f) { f.locale = "C"; }),
       PaletteChoice::Vga,
       {Monochrome, false, None, false, false, false, false, GlyphSet::Ascii, false, false}},
      {"a VT220 erases characters",
       Facts("vt220", kVt220),
       PaletteChoice::Vga,
       {Monochrome, false, None, false, false, false, false, GlyphSet::Unicode, true, false}},
      {"GNU screen erases in the terminal's own colours, and gets no mouse: it would hold Escape",
       Facts("screen", kScreen),
       PaletteChoice::Vga,
       {Ansi16, false, None, false, false, false, true, GlyphSet::Unicode, true, false}},
      {"unless told to erase in colour",
       Facts("screen-256color-bce", kScreenBce),
       PaletteChoice::Vga,
       {Ansi16, false, None, false, true, false, true, GlyphSet::Unicode, true, false}},
      {"another kind of terminal: what terminfo says",
       Facts("ansi", kAnsi, [](TerminalFacts& f) { f.locale = "en_US.ISO-8859-1"; }),
       PaletteChoice::Vga,
       {Ansi8, false, None, false, false, false, false, GlyphSet::Ascii, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalProfile profile = ProfileFor(c.facts, c.choice);
    // The traits are worth comparing just when the terminal was accepted. A refusal ends the whole
    // test here and prints its reason.
    ASSERT_TRUE(profile.refusal.empty()) << profile.refusal;
    const TerminalTraits& traits = profile.traits;
    const Expected& e = c.expected;
    EXPECT_EQ(traits.colours, e.colours);
    EXPECT_EQ(profile.set_vga_palette, e.palette);
    EXPECT_EQ(traits.repeats, e.repeats);
    EXPECT_EQ(traits.synchronized_updates, e.synchronized);
    EXPECT_EQ(traits.erase_in_colour, e.erase);
    EXPECT_EQ(traits.cursor_shape, e.shape);
    EXPECT_EQ(traits.alternate_screen, e.alternate);
    EXPECT_EQ(traits.glyphs, e.glyphs);
    EXPECT_EQ(traits.erase_characters, e.erase_characters);
    EXPECT_EQ(traits.mouse, e.mouse);
  }
}

TEST(TerminalTraitsTest, TerminalsThatCannotPlaceTheCursorAreRefused) {
  // A copy of an entry that the table above accepts, so the missing cursor addressing is the one
  // difference that can bring the refusal.
  TerminfoEntry no_cursor = kVt100;
  no_cursor.cursor_addressing = false;
  const struct {
    const char* name;
    TerminalFacts facts;
    const char* says;
  } cases[] = {
      {"TERM=dumb", Facts("dumb", no_cursor), "TERM=dumb"},
      {"a terminfo entry without cursor addressing", Facts("glass", no_cursor), "cannot place"},
      {"no TERM at all", Facts("", kNoEntry), "TERM is not set"},
  };
  for (const auto& c : cases) {
    const TerminalProfile profile = ProfileFor(c.facts, PaletteChoice::Vga);
    EXPECT_NE(profile.refusal.find(c.says), std::string::npos) << c.name << ": " << profile.refusal;
    // The prefix has 10 characters, which leaves 70 for the reason itself.
    EXPECT_LE(profile.refusal.size() + 10, 80u) << "one line after \"quendrel: \"";
    // The same facts must also keep the host from sending questions to a terminal it is about to
    // refuse.
    EXPECT_FALSE(WorthQuerying(c.facts)) << c.name;
  }
}

TEST(TerminalTraitsTest, OnlyTerminalsThatTakeQueriesAreAsked) {
  EXPECT_TRUE(WorthQuerying(Facts("xterm-256color", kXterm256)));
  EXPECT_TRUE(WorthQuerying(Facts("tmux-256color", kTmux256)));
  // Not being in terminfo does not rule a terminal out: it is taken for an xterm-like one, and its
  // answers are the best source there is.
  EXPECT_TRUE(WorthQuerying(Facts("alacritty", kNoEntry)));
  // The Linux console would print an unknown OSC's text; a real VT100 knows no OSC.
  EXPECT_FALSE(WorthQuerying(Facts("linux", kLinux)));
  EXPECT_FALSE(WorthQuerying(Facts("vt100", kVt100)));
  EXPECT_FALSE(WorthQuerying(Facts("ansi", kAnsi)));
}

// Reads the terminfo database of the machine the test runs on, so these entries have to be
// installed there. It ties the constants above to real data: a database that differs fails here
// instead of leaving the table to rest on wrong assumptions.
TEST(TerminalTraitsTest, DebiansTerminfoEntriesReadAsTheTableAssumes) {
  const struct {
    const char* term;
    TerminfoEntry expected;
  } cases[] = {
      {"xterm-256color", kXterm256},
      {"tmux-256color", kTmux256},
      {"linux", kLinux},
      {"vt100", kVt100},
      {"screen", kScreen},
  };
  for (const auto& c : cases) {
    const TerminfoEntry entry = ReadTerminfo(c.term);
    EXPECT_TRUE(entry.found) << c.term;
    EXPECT_EQ(entry.colours, c.expected.colours) << c.term;
    EXPECT_TRUE(entry.cursor_addressing) << c.term;
    EXPECT_EQ(entry.background_erase, c.expected.background_erase) << c.term;
    EXPECT_EQ(entry.erase_characters, c.expected.erase_characters) << c.term;
    EXPECT_EQ(entry.cursor_style, c.expected.cursor_style) << c.term;
    EXPECT_EQ(entry.alternate_screen, c.expected.alternate_screen) << c.term;
  }
  // The ground for the two special entries used above: dumb really lacks cursor addressing, as
  // no_cursor does, and an unknown name comes back as not found, as kNoEntry stands for.
  EXPECT_FALSE(ReadTerminfo("dumb").cursor_addressing);
  EXPECT_FALSE(ReadTerminfo("no-such-terminal").found);
}

}  // namespace
