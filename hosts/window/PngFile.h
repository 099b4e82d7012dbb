// A picture of the page as a PNG file, through the same renderer as the window's.
#pragma once

#include <string>

#include "display/window/PageRenderer.h"

// Writes `picture` to `path` (replacing it) as a 720 x 400 RGB PNG; false with `error` when it
// cannot.
bool WritePng(const PagePicture& picture, const std::string& path, std::string& error);
