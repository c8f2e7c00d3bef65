// Colour tables: 16-bit pixels recoloured in place through one table of 32768 entries indexed by a
// 5:5:5 colour. They darken or tint the picture behind boxes, bars and legends, on both 16-bit screen
// formats: 5:5:5 directly, 5:6:5 by dropping the lowest green bit on the way in and out.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace Velkgen {
class CSurface;
}

class ColorTable {
public:
    static constexpr std::int32_t kEntries = 32768;

    ColorTable() = default;
    virtual ~ColorTable() { Release(); }
    ColorTable(const ColorTable&) = delete;
    ColorTable& operator=(const ColorTable&) = delete;

    // Frees the table; the runs then change nothing.
    virtual void Release();
    // count 5:5:5 pixels through the table.
    virtual void ApplyRun15(std::uint16_t* pixels, std::int32_t count) const;
    // count 5:6:5 pixels through the table; the lowest green bit becomes 0.
    virtual void ApplyRun16(std::uint16_t* pixels, std::int32_t count) const;
    // Every second pixel of the run: the first, third, fifth and so on.
    virtual void ApplyPairs15(std::uint16_t* pixels, std::int32_t count) const;
    virtual void ApplyPairs16(std::uint16_t* pixels, std::int32_t count) const;

    // A new table blending every colour toward the target (components 0-255, their top five bits) by
    // percent: p x target + (1 - p) x channel with p = percent x 0.01, truncated toward zero.
    void BuildBlend(std::int32_t red, std::int32_t green, std::int32_t blue, double percent);
    // The rectangle, clipped to the surface, through the run of the surface's format (5:5:5 or 5:6:5;
    // others are left alone); with lock the surface is locked around it.
    void ApplyRect(Velkgen::CSurface& surface, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, bool lock) const;

    // The table, null until built.
    const std::uint16_t* Table() const { return table_.get(); }

private:
    std::unique_ptr<std::uint16_t[]> table_;
    // The same table indexed by every 5:6:5 pixel, so that the run of the dialogue band and the icon bar,
    // darkened every frame, is one read per pixel in both formats.
    std::unique_ptr<std::uint16_t[]> table16_;
    // Each channel's blend on its own (red, green's top five bits, blue), for the vector runs.
    std::array<std::array<std::uint8_t, 32>, 3> channel_{};
};
