// Pictures of the page as PNG files, read back with libpng.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "hosts/window/PngFile.h"
#include "support/TestDrive.h"
#include "window/WindowFixtures.h"

namespace {

// The sizes stay 0 when the file cannot be opened as a PNG. `rgb` holds three bytes a dot, with no
// padding between rows.
struct ReadBack {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// A failure is recorded without ending the test, since a function that returns a value cannot use
// ASSERT. After a failed open, the caller's width check stops the test.
ReadBack ReadPng(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ReadBack result;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    ADD_FAILURE() << path << ": " << image.message;
    return result;
  }
  // The format has to be chosen before the size is asked for, because PNG_IMAGE_SIZE depends on
  // it: 720 x 400 x 3 = 864000 bytes here.
  image.format = PNG_FORMAT_RGB;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << path << ": " << image.message;
  }
  return result;
}

TEST(PngFileTest, WritesThePictureDotForDot) {
  TextFrame frame = BlankFrame();
  // The first and last cells of the page are used, so a picture that is mirrored or cut short
  // cannot match.
  PutCell(frame, 0, 0, 0xC9, 0x1E);
  PutCell(frame, 79, 24, 'Z', 0x4F);
  PagePicture picture;
  RenderPage(PackagedFont(), frame, BlinkPhases{}, picture);

  TestDrive files;
  const std::string path = (files.Root() / "page.png").string();
  std::string error;
  ASSERT_TRUE(WritePng(picture, path, error)) << error;
  const ReadBack back = ReadPng(path);
  ASSERT_EQ(back.width, 720);
  ASSERT_EQ(back.height, 400);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 720; ++x) {
      const uint8_t* rgb = &back.rgb[(y * 720 + x) * 3];
      // The read format has no alpha, so the opaque 0xFF is put back before comparing.
      const uint32_t read = 0xFF000000u | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
      ASSERT_EQ(read, picture.At(x, y)) << "dot " << x << ", " << y;
    }
  }
}

TEST(PngFileTest, SaysWhyItCannotWrite) {
  TestDrive files;
  const std::string path = (files.Root() / "no-such-directory" / "page.png").string();
  std::string error;
  EXPECT_FALSE(WritePng(PagePicture{}, path, error));
  // Searching backwards from position 0 can match only at the start, so this checks the message's
  // prefix.
  EXPECT_EQ(error.rfind("cannot write " + path + ": ", 0), 0u) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

}  // namespace
