// Where the 720 x 400 picture of the page goes in the window, and which cell of the page a
// pointer position over it points at.
//
// The picture keeps its shape and is centred, with black bars where the window's shape differs.
// With 4:3 aspect that shape is the one a VGA monitor gave it, 720 x 540 (each dot 1.35 times as
// tall as wide). It is shown either as large as the window allows, or at the largest whole
// multiple of its size that fits (at 4:3 the width stays a whole multiple of 720, so the dot
// columns stay even). A window smaller than one times the picture gets the picture shrunk to
// fit in either way, so that no part of the page is ever cut off.
#pragma once

#include <cstdint>

#include "platform/host/HostPort.h"

enum class Aspect {
  SquareDots,  // the VGA's 720 x 400 dots as they are: a picture of 9:5
  FourThree,   // the picture as a 4:3 monitor showed it
};

// Where the picture lands, in the window's pixels.
struct Viewport {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Viewport&) const = default;
};

enum class Scale {
  // As large as the window allows: a 1366 x 768 screen, where twice the picture does not fit,
  // is filled all the same (the scaler keeps the dots sharp, blending only where two meet).
  Fit,
  // The largest whole multiple: every dot k x k pixels, and wider bars.
  WholeMultiple,
};

Viewport FitPicture(int window_width, int window_height, Aspect aspect, Scale scale);

// A pointer position on the page: in the mouse driver's units, and the cell they fall in.
struct PagePoint {
  int column = 0;   // 0-79
  int row = 0;      // 0-24
  int x_units = 0;  // 0-639: 8 a cell, as the driver counts in text modes
  int y_units = 0;  // 0-199
  bool operator==(const PagePoint&) const = default;
};

// The page point under the window position (`x`, `y`). A position on the bars around the
// picture counts as the nearest edge of the page, as a pointer stops at the screen's edge.
PagePoint PagePointAt(const Viewport& viewport, int x, int y);

// The mouse event of a pointer at `point`: its cell, and its driver units for the driver to
// follow unit by unit. `button` for presses and releases: 0 left, 1 middle, 2 right.
HostEvent PointerEvent(MouseReport::Kind kind, const PagePoint& point, uint8_t button = 0);
