// The command line of the whole product, read before anything starts.
#pragma once

#include "platform/machine/Machine.h"

// Reads the options, then plays, converts or lists voice files on the command line, or puts a
// machine together on a display and runs `program` on it; returns the exit code.
int Launch(int argc, char** argv, ProgramEntry program);
