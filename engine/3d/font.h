// The built-in 8x16 font in the order of code page 437, drawn in cells of 10 x 16 pixels.
#pragma once

#include <cstdint>

namespace Velkgen {

inline constexpr int kDebugFontCellWidth = 10;
inline constexpr int kDebugFontCellHeight = 16;

// 256 glyphs of 16 rows from the top down; in a row byte bit 7 is the leftmost pixel. A glyph drawn at
// (x, y) covers columns x + 3 to x + 10; columns x + 1 and x + 2 stay empty.
extern const std::uint8_t DebugFont8x16[256][16];

} // namespace Velkgen
