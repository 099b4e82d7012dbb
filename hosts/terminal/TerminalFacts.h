// What is known of the terminal before it is asked anything: TERM, its entry in the terminfo
// database (read through ncurses' libtinfo), the locale, and the variables terminals set.
#pragma once

#include <string>

#include "display/terminal/TerminalTraits.h"

// The facts of the terminal Quendrel runs in, from the process's environment; no answers yet.
TerminalFacts FactsFromEnvironment();

// `found` is false when the database has no entry for `term`.
TerminfoEntry ReadTerminfo(const std::string& term);
