// The window's font file on this system: read (gzip-compressed or not) and parsed.
#pragma once

#include <optional>
#include <string>

#include "display/window/PsfFont.h"

// The VGA's own font as Debian packages it (console-data): CP437 order, 8 x 16.
inline constexpr const char* kDefaultFontPath = "/usr/share/consolefonts/default8x16.psf.gz";

// The font in the file at `path`, which may be gzip-compressed.
std::optional<VgaFont> LoadPsfFont(const std::string& path, std::string& error);
