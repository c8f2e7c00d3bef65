// Whether a line of text the game drew can be read: its ink in a frame against FreeType's own one-bit
// rendering of the same string in the same face and size, placed at the same pen and baseline. Also where a
// frame's ink of a colour lies, for labels that must stay inside their boxes.
#pragma once

#include "tests/game2/core/golden_png.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace game2_walk {

struct InkPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const InkPoint&) const = default;
};

struct InkBox {
    std::int32_t left = 0, top = 0, right = -1, bottom = -1; // inclusive; empty when right < left
    bool Empty() const { return right < left; }
};

inline InkBox BoxOf(const std::vector<InkPoint>& ink) {
    InkBox box{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (const InkPoint& p : ink) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return ink.empty() ? InkBox{} : box;
}

// The Windows-1252 characters the sample world's texts use, as Unicode (the rest of 0x80-0x9F is not
// used there).
inline char32_t FromWindows1252(unsigned char c) {
    switch (c) {
    case 0x80:
        return 0x20AC;
    case 0x92:
        return 0x2019;
    case 0x9C:
        return 0x0153;
    default:
        return c;
    }
}

// FreeType's rendering of the text (Windows-1252) with its pen at (x, baseline), in screen pixels.
inline std::vector<InkPoint> FreeTypeInk(const char* faceFile, std::int32_t size, const std::string& text,
                                         std::int32_t x, std::int32_t baseline) {
    std::vector<InkPoint> ink;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return ink;
    FT_Face face = nullptr;
    if (FT_New_Face(library, faceFile, 0, &face) == 0 &&
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) == 0) {
        std::int32_t pen = x;
        for (const char c : text) {
            if (FT_Load_Char(face, FromWindows1252(static_cast<unsigned char>(c)),
                             FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
                continue;
            const FT_GlyphSlot glyph = face->glyph;
            const FT_Bitmap& bitmap = glyph->bitmap;
            for (unsigned row = 0; row < bitmap.rows; ++row)
                for (unsigned column = 0; column < bitmap.width; ++column)
                    if (const unsigned char* line =
                            bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
                        bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                            ? (line[column >> 3] >> (7 - (column & 7))) & 1
                            : line[column] >= 128)
                        ink.push_back({pen + glyph->bitmap_left + static_cast<std::int32_t>(column),
                                       baseline - glyph->bitmap_top + static_cast<std::int32_t>(row)});
            pen += static_cast<std::int32_t>((glyph->advance.x + 32) >> 6);
        }
    }
    if (face != nullptr)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ink;
}

// The face's descent at the size: the rows its descenders may reach below the baseline.
inline std::int32_t FreeTypeDescent(const char* faceFile, std::int32_t size) {
    std::int32_t descent = 0;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return descent;
    FT_Face face = nullptr;
    if (FT_New_Face(library, faceFile, 0, &face) == 0 &&
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) == 0)
        descent = static_cast<std::int32_t>((-face->size->metrics.descender + 63) >> 6);
    if (face != nullptr)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return descent;
}

// The pixels of the picture inside the box whose colour is within a step of 16-bit colour of rgb.
inline std::vector<InkPoint> InkOfColour(const testing_golden::RgbPicture& picture, const InkBox& box,
                                         std::uint32_t rgb) {
    std::vector<InkPoint> ink;
    const std::int32_t width = static_cast<std::int32_t>(picture.width);
    const std::int32_t height = static_cast<std::int32_t>(picture.height);
    for (std::int32_t y = std::max(box.top, 0); y <= std::min(box.bottom, height - 1); ++y)
        for (std::int32_t x = std::max(box.left, 0); x <= std::min(box.right, width - 1); ++x) {
            const std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
            bool same = true;
            for (int k = 0; k < 3; ++k)
                same = same && std::abs(p[k] - static_cast<int>((rgb >> (16 - 8 * k)) & 0xff)) <= 8;
            if (same)
                ink.push_back({x, y});
        }
    return ink;
}

// How many points of one ink lie farther than the distance (in rows or columns) from every point of
// the other, both ways.
inline std::int32_t InkFarApart(const std::vector<InkPoint>& a, const std::vector<InkPoint>& b,
                                std::int32_t distance) {
    const auto missing = [distance](const std::vector<InkPoint>& from, const std::vector<InkPoint>& to) {
        std::int32_t count = 0;
        for (const InkPoint& p : from)
            if (std::none_of(to.begin(), to.end(), [&](const InkPoint& q) {
                    return std::abs(p.x - q.x) <= distance && std::abs(p.y - q.y) <= distance;
                }))
                ++count;
        return count;
    };
    return missing(a, b) + missing(b, a);
}

} // namespace game2_walk
