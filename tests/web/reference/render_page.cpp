// The window display's picture of a page the web page showed: the reference that the web
// page's canvas is held against (tests/web/page_test.js).
//
// Usage: render_page SHOWN_PAGE RGBA_OUT
// SHOWN_PAGE holds what the page's quendrel_shown_page() gives: the 4000 bytes of cells, then
// the cursor's column, row, start and end line, the monochrome flag and the two blink phases.
// RGBA_OUT gets the 720 x 400 picture as the canvas holds it: red, green, blue, alpha.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/window/PageRenderer.h"
#include "hosts/window/PsfFile.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: render_page SHOWN_PAGE RGBA_OUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> shown((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  if (shown.size() != kPageBytes + 7) {
    std::fprintf(stderr, "render_page: %s holds %zu bytes, not %zu\n", argv[1], shown.size(),
                 kPageBytes + 7);
    return 1;
  }
  std::string error;
  const std::optional<VgaFont> font = LoadPsfFont(kDefaultFontPath, error);
  if (!font) {
    std::fprintf(stderr, "render_page: %s\n", error.c_str());
    return 1;
  }
  TextFrame frame;
  std::copy(shown.begin(), shown.begin() + kPageBytes, frame.cells.begin());
  const uint8_t* tail = shown.data() + kPageBytes;
  frame.cursor_column = tail[0];
  frame.cursor_row = tail[1];
  frame.cursor_start = tail[2];
  frame.cursor_end = tail[3];
  frame.monochrome = tail[4] != 0;
  const BlinkPhases phases{tail[5] != 0, tail[6] != 0};
  PagePicture picture;
  RenderPage(*font, frame, phases, picture);
  std::vector<uint8_t> rgba;
  rgba.reserve(picture.pixels.size() * 4);
  for (const uint32_t pixel : picture.pixels) {
    rgba.push_back(static_cast<uint8_t>(pixel >> 16));
    rgba.push_back(static_cast<uint8_t>(pixel >> 8));
    rgba.push_back(static_cast<uint8_t>(pixel));
    rgba.push_back(static_cast<uint8_t>(pixel >> 24));
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(rgba.data()), static_cast<std::streamsize>(rgba.size()));
  return out ? 0 : 1;
}
