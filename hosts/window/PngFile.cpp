/*
 * Turns ARGB words into a PNG through libpng's simplified write API: the size is checked, the
 * words are unpacked to three bytes a pixel, and libpng writes the file.
 */
#include "hosts/window/PngFile.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace {

// PNG wants bytes in R, G, B order whatever the machine's byte order, so the ARGB words are
// taken apart rather than handed over as memory.
std::vector<uint8_t> RgbBytes(const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> bytes;
  bytes.reserve(pixels.size() * 3);
  for (const uint32_t pixel : pixels) {
    // The cast keeps the low eight bits of each shift, so the alpha byte drops out: 0xFF123456
    // becomes 0x12, 0x34, 0x56.
    bytes.push_back(static_cast<uint8_t>(pixel >> 16));
    bytes.push_back(static_cast<uint8_t>(pixel >> 8));
    bytes.push_back(static_cast<uint8_t>(pixel));
  }
  return bytes;
}

}  // namespace

bool WritePng(const PagePicture& picture, const std::string& path, std::string& error) {
  return WritePng(kPictureWidth, kPictureHeight, picture.pixels, path, error);
}

bool WritePng(int width, int height, const std::vector<uint32_t>& pixels, const std::string& path,
              std::string& error) {
  // Signs are tested first, since a negative size cast to size_t would turn huge; the product is
  // taken in size_t because two ints could overflow.
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    error = "cannot write " + path + ": the pixels are not " + std::to_string(width) + " x " +
            std::to_string(height);
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const std::vector<uint8_t> bytes = RgbBytes(pixels);
  // The row stride of 0 means rows packed without padding, as RgbBytes lays them out.
  if (png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) == 0) {
    error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}
