#pragma once
// A small bitmap font (5 × 7 pixels per glyph, printable ASCII) for the
// tool's charts: no font files, the same pixels on every machine.
#include <cstdint>

namespace mossvale::tool {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
// Pixels between glyphs, and a glyph's whole advance, at scale 1.
inline constexpr int kGlyphGap = 1;
inline constexpr int kGlyphAdvance = kGlyphWidth + kGlyphGap;

// Seven rows, top first; bit 4 is the leftmost pixel of a row. Characters
// outside printable ASCII get the glyph of '?'.
const std::uint8_t* glyph_rows(char c);

}  // namespace mossvale::tool
