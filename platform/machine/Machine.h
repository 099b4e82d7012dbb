// What DOS starts when the program is run: its entry point.
#pragma once

using ProgramEntry = void (*)();
