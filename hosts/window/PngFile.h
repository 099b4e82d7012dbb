// A picture of the page as a PNG file, through the same renderer as the window's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/window/PageRenderer.h"

// Writes `picture` to `path` (replacing it) as a 720 x 400 RGB PNG; false with `error` when it
// cannot.
bool WritePng(const PagePicture& picture, const std::string& path, std::string& error);

// Writes `pixels` (0xAARRGGBB, row by row, `width` x `height`) to `path` as an RGB PNG.
bool WritePng(int width, int height, const std::vector<uint32_t>& pixels, const std::string& path,
              std::string& error);
