/*
 * Turns the bytes of a PSF font into the window's glyph table in three steps: read either
 * version's header into one common layout, check that layout against what the window can show and
 * the bytes present, then copy the glyphs. The copy does no checks of its own, so it depends on
 * both earlier steps having passed. The step that fails writes the error text, and no font is
 * returned.
 */
#include "display/window/PsfFont.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::array<uint8_t, 2> kPsf1Magic = {0x36, 0x04};
constexpr std::array<uint8_t, 4> kPsf2Magic = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::size_t kPsf1HeaderBytes = 4;
constexpr std::size_t kPsf2HeaderBytes = 32;
constexpr uint8_t kPsf1Has512Glyphs = 0x01;

// What the two headers say about the glyphs, in one form.
struct GlyphLayout {
  std::size_t offset;  // of the first glyph
  std::size_t count;
  std::size_t bytes_each;
  uint32_t width;
  uint32_t height;
};

// Least significant byte first: 10 00 00 00 in hex reads as 16. The caller makes sure that four
// bytes exist at `at`.
uint32_t Le32(std::span<const uint8_t> bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<uint32_t>(bytes[at + 3]) << 24;
}

template <std::size_t N>
bool StartsWith(std::span<const uint8_t> bytes, const std::array<uint8_t, N>& magic) {
  // The size is tested first because std::equal would otherwise read past the end of a short file.
  return bytes.size() >= N && std::equal(magic.begin(), magic.end(), bytes.begin());
}

std::optional<GlyphLayout> ReadLayout(std::span<const uint8_t> bytes, const std::string& name,
                                      std::string& error) {
  if (StartsWith(bytes, kPsf1Magic)) {
    if (bytes.size() < kPsf1HeaderBytes) {
      error = name + ": truncated PSF header";
      return std::nullopt;
    }
    const std::size_t count = (bytes[2] & kPsf1Has512Glyphs) != 0 ? 512 : 256;
    // Version 1 glyphs are 8 dots wide, one byte a row, so the one header byte gives both the
    // bytes per glyph and the height.
    return GlyphLayout{kPsf1HeaderBytes, count, bytes[3], 8, bytes[3]};
  }
  if (StartsWith(bytes, kPsf2Magic)) {
    if (bytes.size() < kPsf2HeaderBytes) {
      error = name + ": truncated PSF header";
      return std::nullopt;
    }
    const uint32_t header_bytes = Le32(bytes, 8);
    // The glyphs start where the header says it ends, so a longer header is skipped correctly, but
    // a smaller size would have header fields read as glyphs.
    if (header_bytes < kPsf2HeaderBytes) {
      error = name + ": damaged PSF header (header size " + std::to_string(header_bytes) + ")";
      return std::nullopt;
    }
    // The file stores the height (24) before the width (28), the reverse of GlyphLayout's order.
    return GlyphLayout{header_bytes, Le32(bytes, 16), Le32(bytes, 20), Le32(bytes, 28),
                       Le32(bytes, 24)};
  }
  error = name + ": not a PSF font";
  return std::nullopt;
}

bool CheckLayout(const GlyphLayout& layout, std::size_t file_bytes, const std::string& name,
                 std::string& error) {
  if (layout.width != 8 || layout.height != VgaFont::kRows) {
    error = name + ": glyphs of " + std::to_string(layout.width) + " x " +
            std::to_string(layout.height) + " dots; the window needs 8 x 16";
    return false;
  }
  if (layout.bytes_each != VgaFont::kRows) {
    error = name + ": damaged PSF header (" + std::to_string(layout.bytes_each) +
            " bytes a glyph for 8 x 16 dots)";
    return false;
  }
  if (layout.count < VgaFont::kGlyphs) {
    error = name + ": " + std::to_string(layout.count) + " glyphs; the window needs 256";
    return false;
  }
  // Glyphs past the first 256 need not be present. At 16 bytes each, a version 1 file needs 4 +
  // 4096 = 4100 bytes, and a version 2 file with a 32-byte header 4128.
  const std::size_t needed = layout.offset + VgaFont::kGlyphs * layout.bytes_each;
  if (file_bytes < needed) {
    error = name + ": truncated (" + std::to_string(file_bytes) + " bytes, the glyphs need " +
            std::to_string(needed) + ")";
    return false;
  }
  return true;
}

}  // namespace

bool VgaFont::IsBlank(uint8_t character) const {
  const auto& rows = glyphs[character];
  return std::all_of(rows.begin(), rows.end(), [](uint8_t row) { return row == 0; });
}

std::optional<VgaFont> ParsePsfFont(std::span<const uint8_t> bytes, const std::string& name,
                                    std::string& error) {
  const std::optional<GlyphLayout> layout = ReadLayout(bytes, name, error);
  if (!layout || !CheckLayout(*layout, bytes.size(), name, error)) return std::nullopt;
  VgaFont font;
  for (std::size_t glyph = 0; glyph < VgaFont::kGlyphs; ++glyph) {
    // In a version 1 file glyph 65 starts at byte 4 + 65 * 16 = 1044.
    const auto rows = bytes.subspan(layout->offset + glyph * layout->bytes_each, VgaFont::kRows);
    std::copy(rows.begin(), rows.end(), font.glyphs[glyph].begin());
  }
  return font;
}
