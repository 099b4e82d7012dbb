#include "hosts/terminal/TerminalFacts.h"

#include <unistd.h>

#include <cstdlib>

// Last: term.h defines the capabilities' short names (columns, lines, ...) as macros.
#include <term.h>

namespace {

bool HasString(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

// ncurses' extended RGB capability may be a flag, a number or a string; tmux's Tc is a flag.
bool HasDirectColour() {
  return tigetflag("RGB") > 0 || tigetflag("Tc") > 0 || tigetnum("RGB") > 0 || HasString("RGB");
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

TerminfoEntry ReadTerminfo(const std::string& term) {
  TerminfoEntry entry;
  int status = 0;
  // With a status to fill in, setupterm reports a missing entry instead of ending the process.
  if (setupterm(term.c_str(), STDOUT_FILENO, &status) != 0) return entry;  // 0 is OK
  entry.found = true;
  entry.colours = tigetnum("colors");
  entry.cursor_addressing = HasString("cup");
  entry.direct_colour = HasDirectColour();
  entry.background_erase = tigetflag("bce") > 0;
  entry.erase_characters = HasString("ech");
  entry.cursor_style = HasString("Ss");
  entry.alternate_screen = HasString("smcup");
  entry.mouse = HasString("kmous");
  del_curterm(cur_term);
  return entry;
}

TerminalFacts FactsFromEnvironment() {
  TerminalFacts facts;
  facts.term = Environment("TERM");
  facts.colour_term = Environment("COLORTERM");
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    facts.locale = Environment(name);
    if (!facts.locale.empty()) break;
  }
  facts.tmux = !Environment("TMUX").empty();
  facts.vte_version = std::atoi(Environment("VTE_VERSION").c_str());
  facts.xterm = !Environment("XTERM_VERSION").empty();
  facts.kitty = !Environment("KITTY_WINDOW_ID").empty();
  facts.term_program = Environment("TERM_PROGRAM");
  if (!facts.term.empty()) facts.terminfo = ReadTerminfo(facts.term);
  return facts;
}
