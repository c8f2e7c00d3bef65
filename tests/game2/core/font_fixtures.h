// Test helpers for the bitmap fonts: fonts written by the font writer into a folder, and a 16-bit surface
// with guard pixels around it that tells whether drawing stayed inside.
#pragma once

#include "engine/3d/surface.h"
#include "tools/vkf/vkf_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testing_fonts {

using Velkgen::Tools::VkfFont;
using Velkgen::Tools::VkfGlyph;

// A font of count glyphs, each one pixel of ink, advance 1, line height 1.
inline VkfFont PixelFont(std::int32_t count = 224) {
    VkfFont font;
    font.maxWidth = 1;
    font.lineHeight = 1;
    for (std::int32_t n = 0; n < count; ++n) {
        VkfGlyph glyph;
        glyph.rows = 1;
        glyph.columns = 1;
        glyph.advance = 1;
        glyph.ink = {1};
        font.glyphs.push_back(glyph);
    }
    return font;
}

// A 16-bit surface whose rows sit inside a larger block: the pixels around it are guards.
class GuardedSurface : public Velkgen::CSurface {
public:
    static constexpr std::uint16_t kGuard = 0xA5C3;
    static constexpr std::int32_t kMargin = 40;

    GuardedSurface(std::uint32_t w, std::uint32_t h, std::uint32_t formatId, std::uint16_t background = 0)
        : stride_(static_cast<std::int32_t>(w) + 2 * kMargin),
          block_(static_cast<std::size_t>(stride_) * (h + 2 * kMargin), kGuard) {
        Init(w, h, Velkgen::CPixelFormat().SetNamed(formatId), stride_, 0, 1);
        base_ = block_.data() + static_cast<std::ptrdiff_t>(kMargin) * stride_ + kMargin;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                base_[static_cast<std::ptrdiff_t>(y) * stride_ + x] = background;
        pixels = base_;
    }
    void Lock(std::uint32_t) override {
        ++locks;
        pixels = base_;
    }
    void Unlock() override { ++unlocks; }

    std::uint16_t At(std::int32_t x, std::int32_t y) const {
        return base_[static_cast<std::ptrdiff_t>(y) * stride_ + x];
    }
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < block_.size(); ++i) {
            const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(i) - (base_ - block_.data());
            const std::ptrdiff_t y = offset >= 0 ? offset / stride_ : -1;
            const std::ptrdiff_t x = offset >= 0 ? offset % stride_ : -1;
            const bool inside = offset >= 0 && y < static_cast<std::ptrdiff_t>(height) &&
                                x < static_cast<std::ptrdiff_t>(width);
            if (!inside && block_[i] != kGuard)
                return false;
        }
        return true;
    }
    std::vector<std::uint16_t> Pixels() const {
        std::vector<std::uint16_t> out;
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                out.push_back(At(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)));
        return out;
    }
    std::int32_t Stride() const { return stride_; }
    std::uint16_t* Base() { return base_; }

    int locks = 0;
    int unlocks = 0;

private:
    std::int32_t stride_;
    std::vector<std::uint16_t> block_;
    std::uint16_t* base_ = nullptr;
};

} // namespace testing_fonts
