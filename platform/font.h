// The character fonts of the two graphics modes, one glyph per code-page-437
// byte: 8 pixels wide, one byte per glyph row, leftmost pixel in bit 7. The
// tables are generated at build time from the system's console fonts.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace velota {

inline constexpr int kGlyphCount = 256;

extern const std::array<std::uint8_t, kGlyphCount * 14> font_8x14;
extern const std::array<std::uint8_t, kGlyphCount * 8> font_8x8;

// The rows of `code`'s glyph in the font of that cell height (14 or 8).
inline std::span<const std::uint8_t> glyph_rows(int cell_height, std::uint8_t code) {
  const std::uint8_t* table = cell_height == 14 ? font_8x14.data() : font_8x8.data();
  return {table + static_cast<std::size_t>(code) * cell_height,
          static_cast<std::size_t>(cell_height)};
}

}  // namespace velota
