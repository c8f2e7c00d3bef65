// The colour ramps of the scrolling screens: h + 1 colours from the words' colour (entry 0) to the
// background's (entry h), so that lines fade into the background at the window's edges.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

struct ColorRamp {
    std::vector<std::int32_t> red;
    std::vector<std::int32_t> green;
    std::vector<std::int32_t> blue;

    // Entry i of h: each component from + (to - from) x i / h, in whole steps.
    void Fill(std::int32_t h, std::int32_t r0, std::int32_t g0, std::int32_t b0, std::int32_t r1,
              std::int32_t g1, std::int32_t b1) {
        assert(h > 0);
        red.resize(static_cast<std::size_t>(h) + 1);
        green.resize(red.size());
        blue.resize(red.size());
        for (std::int32_t i = 0; i <= h; ++i) {
            const auto k = static_cast<std::size_t>(i);
            red[k] = r0 + (r1 - r0) * i / h;
            green[k] = g0 + (g1 - g0) * i / h;
            blue[k] = b0 + (b1 - b0) * i / h;
        }
    }
    void Clear() {
        red.clear();
        green.clear();
        blue.clear();
    }
    std::int32_t Size() const { return static_cast<std::int32_t>(red.size()); }
};

// The scrolling screens' background colour and window.
inline constexpr std::int32_t kScrollBackground[3] = {239, 213, 171};
inline constexpr std::int32_t kScrollWindowTop = 80;
inline constexpr std::int32_t kScrollWindowBottom = 395;
inline constexpr std::int32_t kScrollWrapWidth = 480;
