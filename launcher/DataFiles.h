// Where this copy of Quendrel keeps its data files (the driver image and the intro sounds),
// and what to tell the user when the driver was not there.
#pragma once

#include <string>

#include "platform/machine/MachineConfig.h"

// An installed copy looks beside itself only: share/quendrel of the prefix its bin/ is in,
// wherever that prefix was moved, and never the build tree it was made in. The binary in the
// build tree uses the source tree's data/.
std::string FindDataDir();

// When the driver image is in none of the places the machine looks (the DOS current directory,
// then the data directory unless --no-append), the lines that name them; otherwise "".
std::string DriverSearchNote(const MachineConfig& config);
