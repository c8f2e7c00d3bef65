// A screen rectangle with inclusive bounds, stored top, bottom, right, left.
#pragma once

#include <cstdint>

namespace Velkgen {

struct ClipRect {
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;
    std::int32_t left = 0;

    ClipRect() = default;
    // Note the argument order: left, top, right, bottom.
    ClipRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
        : top(t), bottom(b), right(r), left(l) {}

    bool Contains(std::int32_t x, std::int32_t y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
    bool operator==(const ClipRect& other) const = default;
};

} // namespace Velkgen
