#include "platform/runtime/Program.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/runtime/Console.h"

namespace {

// A stable four-by-four hexadecimal address for a place in the program: the same file and line
// always give the same address, as a failing instruction's address did.
uint32_t PlaceAddress(const SourceSite& site) {
  std::string_view file = site.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : file) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  hash = (hash ^ site.line()) * 16777619u;
  return hash;
}

}  // namespace

void Halt(uint8_t exit_code) { throw ProgramEnd{exit_code}; }

void RunError(uint16_t error, SourceSite site) {
  uint32_t address = PlaceAddress(site);
  char line[48];
  std::snprintf(line, sizeof line, "Runtime error %u at %04X:%04X.", unsigned{error},
                static_cast<unsigned>(address >> 16), static_cast<unsigned>(address & 0xFFFF));
  // Written where the console cursor stands, readable whatever colours the program had set.
  TextColor(7);
  TextBackground(0);
  ConsoleWriteLine(line);
  Halt(static_cast<uint8_t>(error));
}
