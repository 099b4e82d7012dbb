// How the machine is put together for one run: chosen by the launcher's options, or by a test.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sound/CardModel.h"

enum class Adapter { Vga, Ega, Cga, Mono };

struct MachineConfig {
  std::string drive_root;  // host directory that is drive C:
  std::string
      start_dir;  // host directory where the DOS current directory starts (inside drive_root)
  std::string data_dir;       // where an open that fails in the current directory looks once more
  bool append = true;         // that second look (DOS APPEND); --no-append turns it off
  std::string audio = "sdl";  // "sdl", "null" or "wav:PATH"
  std::string audio_device;   // the output device by its SDL name; empty: the system's default
  uint8_t volume_percent = 100;       // the player's own gain, 0-100
  CardModel card = CardModel::Clean;  // whose output stage the sound card has
  Adapter adapter = Adapter::Vga;
  bool mouse = true;                      // a mouse driver is installed
  uint32_t dos_free_paragraphs = 0x6000;  // DOS memory left free for the program's allocations
  bool dos_refuses_allocation = false;    // DOS refuses every allocation (tests)
};
