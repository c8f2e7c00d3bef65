// Inclusive screen rectangle, stored top, bottom, right, left.
#pragma once

#include <cstdint>

namespace Velkgen {

struct ClipRect {
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;
    std::int32_t left = 0;

    ClipRect() = default;
    ClipRect(std::int32_t left_, std::int32_t top_, std::int32_t right_, std::int32_t bottom_)
        : top(top_), bottom(bottom_), right(right_), left(left_) {}

    friend bool operator==(const ClipRect&, const ClipRect&) = default;
};

} // namespace Velkgen
