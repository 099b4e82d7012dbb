// TERM's entry in the terminfo database, read through ncurses' libtinfo.
#pragma once

#include <string>

#include "platform/host/terminal/TerminalTraits.h"

// `found` is false when the database has no entry for `term`.
TerminfoEntry ReadTerminfo(const std::string& term);
