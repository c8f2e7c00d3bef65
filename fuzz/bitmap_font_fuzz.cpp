// Any bytes as a bitmap font of the second game, with or without its offset table: loaded as each
// character-set type the first byte picks, from memory or (padded) from the stream, then texts laid out,
// wrapped, measured and drawn onto a surface with guard pixels that must stay untouched.
//
// Input: an options byte (bits 0-1 the type, bit 2 a table, bit 3 pad the font to be streamed, bit 4 the
// surface's format, bits 5-6 the width texts are wrapped to), with a table two bytes of its length
// (big-endian) and the table, then the font file. One format and one width an input keep the run fast.
#include "fuzz/scratch_folder.h"
#include "game2/core/bitmap_font.h"
#include "tests/game2/core/font_fixtures.h"

#include <cstdint>
#include <cstdio>
#include <string>

using fuzz_files::Check;

namespace {

const char* const kTexts[] = {
    "The quick brown fox\njumps over @12(the lazy) dog.",
    "ab\r\ncd \xe9\xe8\xff\x81\x40\x82\xa0 wide\x9f\xfc words",
    "@1(a)@2(b) @3 (c) @4(d\ne) ) x",
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
    "",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const fuzz_files::InsideScratchFolder inside;
    const unsigned options = data[0];
    std::size_t at = 1;
    std::string table;
    if ((options & 4) != 0 && size >= 3) {
        const std::size_t length = std::min<std::size_t>((std::size_t(data[1]) << 8) | data[2], size - 3);
        table.assign(reinterpret_cast<const char*>(data) + 3, length);
        at = 3 + length;
    }
    std::string font(reinterpret_cast<const char*>(data) + at, size - at);
    if ((options & 8) != 0 && font.size() < BitmapFont::kMemoryLimit)
        font.resize(BitmapFont::kMemoryLimit, '\0');
    fuzz_files::WriteScratchFile("fuzz.vkf", font);
    if ((options & 4) != 0)
        fuzz_files::WriteScratchFile("fuzz.vki", table);
    else
        std::remove("fuzz.vki");

    BitmapFont bitmapFont;
    if (!bitmapFont.Load("fuzz", static_cast<std::int32_t>(options & 3)))
        return 0;
    Check(bitmapFont.IsInMemory() == (font.size() < BitmapFont::kMemoryLimit));
    constexpr std::int32_t kWidths[] = {-1, 0, 7, 40};
    const std::uint32_t format = (options & 16) != 0 ? Velkgen::kFormatR5G5B5 : Velkgen::kFormatR5G6B5;
    const std::int32_t width = kWidths[options >> 5 & 3];
    testing_fonts::GuardedSurface surface(48, 24, format);
    for (const char* text : kTexts) {
        std::vector<std::int32_t> starts;
        if (bitmapFont.Layout(text)) {
            const std::int32_t lines = bitmapFont.BreakLines(text, width, starts);
            Check(lines == bitmapFont.CountLines(text, width, false));
            Check(starts.back() == bitmapFont.LaidOutCount());
            const std::int32_t fit = bitmapFont.FitCount(width);
            Check(fit >= 0 && fit <= bitmapFont.LaidOutCount());
        }
        bitmapFont.GetTextWidth(text);
        bitmapFont.GetWidthUpTo(text, width);
        bitmapFont.DrawText(text, -5, -3, 255, 128, 0, surface, true, width);
        bitmapFont.DrawText(text, 40, 20, 255, 128, 0, surface, false, width);
        bitmapFont.DrawLinkText(text, 3, 5, {1, 2, 3}, {200, 100, 50}, surface, true, width, true);
        const char* cursor = text;
        for (int lines = 0; lines < 200 && bitmapFont.DrawLine(cursor, 1, 1, 9, 9, 9, surface, false, width);
             ++lines)
            Check(width == -1 || cursor > text);
    }
    for (std::int32_t glyph = -2; glyph < 300; glyph += 7)
        bitmapFont.DrawGlyph(glyph, 44, 20, 255, 255, 255, surface, true);
    Check(surface.GuardsIntact());
    return 0;
}
