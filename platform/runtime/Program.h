// Ending the program. Both unwind to the machine's top level, which restores the terminal and
// reports; nothing below the top calls exit().
#pragma once

#include <cstdint>

#include "platform/runtime/SourceSite.h"

[[noreturn]] void Halt(uint8_t exit_code);

// "Runtime error N at SSSS:OOOO." and exit code N; the address is a stable name of the site.
[[noreturn]] void RunError(uint16_t error, SourceSite site = SourceSite::current());

// What Halt and RunError throw; only the machine's top level catches it.
struct ProgramEnd {
  uint8_t exit_code;
};
