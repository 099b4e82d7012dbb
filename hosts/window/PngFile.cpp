#include "hosts/window/PngFile.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace {

// PNG wants bytes in R, G, B order whatever the machine's byte order, so the ARGB words are
// taken apart rather than handed over as memory.
std::vector<uint8_t> RgbBytes(const PagePicture& picture) {
  std::vector<uint8_t> bytes;
  bytes.reserve(picture.pixels.size() * 3);
  for (const uint32_t pixel : picture.pixels) {
    bytes.push_back(static_cast<uint8_t>(pixel >> 16));
    bytes.push_back(static_cast<uint8_t>(pixel >> 8));
    bytes.push_back(static_cast<uint8_t>(pixel));
  }
  return bytes;
}

}  // namespace

bool WritePng(const PagePicture& picture, const std::string& path, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kPictureWidth;
  image.height = kPictureHeight;
  image.format = PNG_FORMAT_RGB;
  const std::vector<uint8_t> bytes = RgbBytes(picture);
  if (png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) == 0) {
    error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}
