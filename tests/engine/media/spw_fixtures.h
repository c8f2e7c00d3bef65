// Helpers for the animation tests: pictures made in code, banks from the writer, and a plain reference
// decoder that reads a bank's bytes on its own and composites them with integer arithmetic.
#pragma once

#include "engine/media/spr_format.h"
#include "platform/random.h"
#include "tests/engine/media/spr_fixtures.h"
#include "tools/spw/spw_writer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace spw_testing {

using namespace Velkgen;
using spr_testing::InMemory;
using spr_testing::WithoutMagic;

// A picture of clear, opaque and translucent pixels in colours of a small set, from a seed.
inline SprTool::RgbaPicture Speckled(int w, int h, std::uint32_t seed, bool translucent = true) {
    platform::GameRandom random(seed);
    SprTool::RgbaPicture picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = picture.At(x, y);
            const int kind = random.Next() % 10;
            const int colour = random.Next() % 24;
            p[0] = static_cast<std::uint8_t>(colour * 11);
            p[1] = static_cast<std::uint8_t>(255 - colour * 7);
            p[2] = static_cast<std::uint8_t>((colour * 53) % 256);
            p[3] = kind < 3                   ? 0
                   : kind < 7 || !translucent ? 255
                                              : static_cast<std::uint8_t>(random.Next() % 254 + 1);
        }
    // Opaque corners, so that the record keeps the whole picture.
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
        picture.At(x, y)[3] = 255;
    return picture;
}

// A one-frame bank with the picture on one face, in memory as the loader leaves it.
inline std::vector<std::uint8_t> OneFaceBank(const SprTool::RgbaPicture& picture, int variant, int face,
                                             int left, int top, bool bothPalettes = false) {
    SpwTool::SpwFrame frame;
    frame.faces[static_cast<std::size_t>(face)] = {true, picture, left, top};
    SpwTool::SpwOptions options;
    options.variant = variant;
    options.bothPalettes = bothPalettes;
    return InMemory(WithoutMagic(SpwTool::BuildSpw({frame}, options)), kSprKindAnimations);
}

// One decoded pixel of a record: level 32 opaque, 1..31 translucent.
struct RefPixel {
    int x, y, level;
    std::uint16_t colour;
};

inline std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::int32_t Le32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// The visible pixels of one face of one frame, in face coordinates, read straight from the bank bytes
// (in-memory form) of a good bank. Levels above 31 count as 31; runs are cut at the record's width.
inline std::vector<RefPixel> RefDecode(const std::vector<std::uint8_t>& memory, int frame, int face) {
    const std::uint8_t* bank = memory.data() + 8;
    const auto flags = static_cast<std::uint32_t>(Le32(bank));
    const std::uint8_t* pal16 = bank + 4;
    const std::uint8_t* pal32 = bank + 4 + ((flags & 4) ? 512 : 0);
    const std::uint8_t* directory = bank + 4 + ((flags & 4) ? 512 : 0) + ((flags & 8) ? 1024 : 0);
    const std::uint8_t* table = directory + 4;
    const std::uint8_t* faces = table + Le32(table + 4 * frame);
    const std::int32_t at = Le32(faces + 4 * face);
    std::vector<RefPixel> out;
    if (at == 0)
        return out;
    const std::uint8_t* record = faces + at;
    const int w = Le16(record), h = Le16(record + 2);
    const int left = -static_cast<std::int16_t>(Le16(record + 4)),
              top = -static_cast<std::int16_t>(Le16(record + 6));
    const bool direct = (flags & 0x0C) == 0;
    const std::size_t bytes = direct ? 2 : 1;
    auto colour = [&](const std::uint8_t* p) -> std::uint16_t {
        if (direct)
            return Le16(p);
        return (flags & 8) ? Le16(pal32 + 4 * *p) : Le16(pal16 + 2 * *p);
    };
    const std::uint8_t* body = record + 8;
    const bool alpha = (flags & 0x10) != 0;
    if (!(flags & 0x20)) {
        const std::uint8_t* p = body;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (alpha) {
                    const int level = std::min<int>(p[0], 31);
                    if (level != 0)
                        out.push_back({left + x, top + y, level == 31 ? 32 : level, colour(p + 1)});
                    p += 1 + bytes;
                } else {
                    const bool clear = direct ? Le16(p) == 0 : *p == 0;
                    if (!clear)
                        out.push_back({left + x, top + y, 32, colour(p)});
                    p += bytes;
                }
            }
        return out;
    }
    const std::uint8_t* rows = body + 4 * h;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = rows + Le32(body + 4 * y);
        for (int x = 0; x < w;) {
            const int control = *p++;
            const int n = std::min(control & 63, w - x);
            for (int i = 0; i < n; ++i) {
                if (control & 0x80) {
                    out.push_back({left + x + i, top + y, std::min<int>(p[0], 31), colour(p + 1)});
                    p += 1 + bytes;
                } else if (control & 0x40) {
                    out.push_back({left + x + i, top + y, 32, colour(p)});
                    p += bytes;
                }
            }
            x += n;
        }
    }
    return out;
}

// C plus each destination component times (32 - L) / 32, truncated, in the display's format.
inline std::uint16_t RefBlend(std::uint16_t c, std::uint16_t d, int level, bool rgb565) {
    const int keep = 32 - level;
    if (rgb565) {
        const int r = (d >> 11) * keep / 32, g = ((d >> 5) & 63) * (64 - 2 * level) / 64,
                  b = (d & 31) * keep / 32;
        return static_cast<std::uint16_t>(c + (r << 11 | g << 5 | b));
    }
    const int r = ((d >> 10) & 31) * keep / 32, g = ((d >> 5) & 31) * keep / 32, b = (d & 31) * keep / 32;
    return static_cast<std::uint16_t>(c + (r << 10 | g << 5 | b));
}

// A face image filled with a pattern.
struct Face {
    int width, height;
    std::vector<std::uint16_t> pixels;
    Face(int w, int h)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint16_t>(i * 2654435761u >> 13);
    }
    std::uint16_t& At(int x, int y) {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// The reference drawing of a frame's face into a face image within [left, right) x [top, bottom).
inline void RefDraw(const std::vector<std::uint8_t>& memory, int frame, int face, Face& out, int left,
                    int right, int top, int bottom, bool rgb565) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, out.width);
    bottom = std::min(bottom, out.height);
    for (const RefPixel& p : RefDecode(memory, frame, face)) {
        if (p.x < left || p.x >= right || p.y < top || p.y >= bottom)
            continue;
        std::uint16_t& d = out.At(p.x, p.y);
        d = p.level == 32 ? p.colour : RefBlend(p.colour, d, p.level, rgb565);
    }
}

} // namespace spw_testing
