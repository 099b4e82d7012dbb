// The font reader on the packaged font and on damaged or foreign files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/Cp437.h"
#include "hosts/window/PsfFile.h"
#include "support/TestDrive.h"
#include "window/WindowFixtures.h"

namespace {

using Rows = std::array<uint8_t, 16>;

// Gives the unpacked bytes, at most 1 MiB of them, and none when the file cannot be opened or
// read. The null checks are needed because EXPECT_NE lets the function run on.
Bytes ReadGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  EXPECT_NE(file, nullptr) << path;
  Bytes bytes(1 << 20);
  const int read = file != nullptr ? gzread(file, bytes.data(), bytes.size()) : 0;
  if (file != nullptr) gzclose(file);
  bytes.resize(read > 0 ? read : 0);
  return bytes;
}

// ASSERT_NE leaves only this helper, so the calling test carries on after a failed open.
void WriteGzip(const std::string& path, const Bytes& bytes) {
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(gzwrite(file, bytes.data(), bytes.size()), static_cast<int>(bytes.size()));
  gzclose(file);
}

// A PSF1 font whose glyph n has every row set to n.
Bytes Psf1Font(uint8_t height = 16, uint8_t mode = 0) {
  // Two magic bytes, the mode and the height make a 4-byte header, so the default font is 4 + 256
  // * 16 = 4100 bytes long. Bit 0 of the mode doubles the glyphs to 512, and glyph 256 + n then
  // repeats the rows of glyph n.
  Bytes bytes = {0x36, 0x04, mode, height};
  const int glyphs = (mode & 1) != 0 ? 512 : 256;
  for (int glyph = 0; glyph < glyphs; ++glyph) bytes.insert(bytes.end(), height, glyph & 0xFF);
  return bytes;
}

// Lowest byte first, whatever the host's own order: 32 becomes 20 00 00 00.
void PutLe32(Bytes& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A PSF2 font whose glyph n has every byte set to n. Rows are rounded up to whole bytes, so a 9 x
// 16 glyph takes 16 * 2 = 32 bytes. The magic and seven fields fill exactly 32 bytes. A smaller
// `header` cuts the last fields off: with 16, the glyph data starts where the glyph count would
// be.
Bytes Psf2Font(uint32_t glyphs, uint32_t width, uint32_t height, uint32_t header = 32) {
  Bytes bytes = {0x72, 0xB5, 0x4A, 0x86};
  const uint32_t bytes_each = height * ((width + 7) / 8);
  for (uint32_t value : {0u, header, 0u, glyphs, bytes_each, height, width}) PutLe32(bytes, value);
  bytes.resize(header, 0);
  for (uint32_t glyph = 0; glyph < glyphs; ++glyph) {
    bytes.insert(bytes.end(), bytes_each, static_cast<uint8_t>(glyph));
  }
  return bytes;
}

// The message of a refusal. A font that is accepted fails the test here, and whatever the parser
// left in the string is returned.
std::string ParseError(const Bytes& bytes) {
  std::string error;
  EXPECT_FALSE(ParsePsfFont(bytes, "test.psf", error).has_value()) << "accepted";
  return error;
}

// The Unicode characters that the table after a PSF1 font's glyphs gives each glyph.
std::vector<std::vector<char32_t>> Psf1UnicodeTable(const Bytes& file) {
  // The table follows 256 glyphs of file[3] bytes each, at 4 + 256 * 16 = 4100 for a 16-row font,
  // so this suits only a PSF1 font without the 512-glyph mode. Every entry is a run of two-byte
  // codes, low byte first, ended by FFFFh. Glyphs past the end of the file keep empty lists.
  std::vector<std::vector<char32_t>> table(256);
  std::size_t at = 4 + 256 * file[3];
  for (int glyph = 0; glyph < 256 && at + 1 < file.size(); ++glyph) {
    for (char32_t code = 0; at + 1 < file.size(); at += 2) {
      code = file[at] | file[at + 1] << 8;
      if (code == 0xFFFF) {
        // The break skips the loop's own step, so the end mark is passed here. Otherwise the next
        // glyph would start on it and come out empty.
        at += 2;
        break;
      }
      table[glyph].push_back(code);
    }
  }
  return table;
}

TEST(PsfFontTest, PackagedFontHasTheVgaGlyphsInCodePage437Order) {
  const VgaFont& font = PackagedFont();
  const Rows smiley = {0x00, 0x00, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD,
                       0x99, 0x81, 0x81, 0x7E, 0x00, 0x00, 0x00, 0x00};
  // Two middle dots in all 16 rows, so that vertical lines in cells above each other join up.
  Rows vertical;
  vertical.fill(0x18);
  Rows horizontal{};
  horizontal[7] = 0xFF;
  Rows block;
  block.fill(0xFF);
  EXPECT_EQ(font.glyphs[0x01], smiley) << "01h is the smiling face";
  EXPECT_EQ(font.glyphs[0xB3], vertical) << "B3h is the single vertical line";
  EXPECT_EQ(font.glyphs[0xC4], horizontal) << "C4h is the single horizontal line";
  EXPECT_EQ(font.glyphs[0xDB], block) << "DBh is the full block";
  EXPECT_TRUE(font.IsBlank(0x00) && font.IsBlank(0x20) && font.IsBlank(0xFF));

  // The file says itself which character each glyph is: all of them in code page 437's order.
  const auto table = Psf1UnicodeTable(ReadGzip(kDefaultFontPath));
  // Code 0 is left out of the table check; its glyph is only required to be blank, above.
  for (int code = 1; code < 256; ++code) {
    const auto& characters = table[code];
    EXPECT_NE(std::find(characters.begin(), characters.end(), Cp437ToUnicode(code)),
              characters.end())
        << "glyph " << std::hex << code << " is not U+"
        << static_cast<uint32_t>(Cp437ToUnicode(code));
  }
}

// Both fonts fill glyph n with n, so the same checks serve both. The last row of one glyph and the
// first row of another are read: glyphs taken one byte too late or too early would show 42h or FEh
// instead.
TEST(PsfFontTest, ReadsBothVersionsCompressedOrNot) {
  TestDrive files;
  const std::string plain = (files.Root() / "font.psf").string();
  const std::string packed = (files.Root() / "font.psf.gz").string();
  files.Write("font.psf", Psf2Font(256, 8, 16));
  WriteGzip(packed, Psf1Font(16, 0x01 | 0x02));
  for (const std::string& path : {plain, packed}) {
    std::string error;
    const std::optional<VgaFont> font = LoadPsfFont(path, error);
    ASSERT_TRUE(font.has_value()) << path << ": " << error;
    EXPECT_EQ(font->glyphs[0x41][15], 0x41) << path;
    EXPECT_EQ(font->glyphs[0xFF][0], 0xFF) << path << ": the first 256 of 512 glyphs";
  }
}

TEST(PsfFontTest, RefusesWhatIsNoVgaFontWithAClearReason) {
  Bytes truncated_glyphs = Psf1Font();
  // One glyph short: 4 + 255 * 16 = 4084 bytes, 16 fewer than the header calls for.
  truncated_glyphs.resize(4 + 255 * 16);
  struct Case {
    const char* name;
    Bytes bytes;
    std::string error;
  } cases[] = {
      {"empty", {}, "test.psf: not a PSF font"},
      {"a PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A}, "test.psf: not a PSF font"},
      {"PSF1 magic only", {0x36, 0x04}, "test.psf: truncated PSF header"},
      {"PSF2 header cut", {0x72, 0xB5, 0x4A, 0x86, 0, 0}, "test.psf: truncated PSF header"},
      {"glyphs cut", truncated_glyphs, "test.psf: truncated (4084 bytes, the glyphs need 4100)"},
      {"8 x 14 font", Psf1Font(14), "test.psf: glyphs of 8 x 14 dots; the window needs 8 x 16"},
      {"9 x 16 font", Psf2Font(256, 9, 16),
       "test.psf: glyphs of 9 x 16 dots; the window needs 8 x 16"},
      {"128 glyphs", Psf2Font(128, 8, 16), "test.psf: 128 glyphs; the window needs 256"},
      {"header size too small", Psf2Font(256, 8, 16, 16),
       "test.psf: damaged PSF header (header size 16)"},
  };
  // The fonts of a wrong shape or count are complete for what their own headers say, so it is the
  // shape or count that must be refused and not the length. An 8 x 14 font, for one, has all its 4
  // + 256 * 14 = 3588 bytes.
  for (const Case& c : cases) EXPECT_EQ(ParseError(c.bytes), c.error) << c.name;
}

// One string takes the errors of all the loads and is compared whole, so a load must replace the
// earlier message and not add to it.
TEST(PsfFontTest, FileErrorsNameTheFileAndTheCause) {
  TestDrive files;
  std::string error;
  const std::string missing = (files.Root() / "missing.psf.gz").string();
  EXPECT_FALSE(LoadPsfFont(missing, error));
  EXPECT_EQ(error, "cannot open " + missing + ": No such file or directory");

  // A gzip file cut short: zlib notices the missing end of the stream.
  const std::string packed = (files.Root() / "cut.psf.gz").string();
  WriteGzip(packed, Psf1Font());
  // The packed bytes themselves are halved. Halving the unpacked font and writing it plainly would
  // leave no gzip stream to be cut short.
  Bytes bytes = ReadHostFile(packed);
  bytes.resize(bytes.size() / 2);
  files.Write("cut.psf.gz", bytes);
  EXPECT_FALSE(LoadPsfFont(packed, error));
  EXPECT_EQ(error, "cannot read " + packed + ": unexpected end of file");

  // One byte more than 1 MiB. The bytes are no PSF magic either, so the size has to be refused
  // before the contents are looked at.
  files.Write("huge.psf", Bytes((1 << 20) + 1, 0x36));
  const std::string huge = (files.Root() / "huge.psf").string();
  EXPECT_FALSE(LoadPsfFont(huge, error));
  EXPECT_EQ(error, huge + ": larger than any console font");

  // Linux opens a directory for reading and fails only at the read, hence "cannot read" and not
  // "cannot open".
  EXPECT_FALSE(LoadPsfFont(files.Root().string(), error));
  EXPECT_EQ(error, "cannot read " + files.Root().string() + ": Is a directory");
}

}  // namespace
