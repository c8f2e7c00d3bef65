#include "game2/script/color_table.h"

#include "engine/3d/surface.h"

#include <algorithm>
#include <optional>

void ColorTable::Release() {
    table_.reset();
    table16_.reset();
}

void ColorTable::ApplyRun15(std::uint16_t* pixels, std::int32_t count) const {
    const std::uint16_t* __restrict table = table_.get();
    if (table == nullptr)
        return;
    // The top bit is no part of a 5:5:5 colour; the index stays inside the table.
    std::uint16_t* __restrict run = pixels;
    for (std::int32_t i = 0; i < count; ++i)
        run[i] = table[run[i] & 0x7FFF];
}

void ColorTable::ApplyRun16(std::uint16_t* pixels, std::int32_t count) const {
    const std::uint16_t* __restrict table = table16_.get();
    if (table == nullptr)
        return;
    std::uint16_t* __restrict run = pixels;
    for (std::int32_t i = 0; i < count; ++i)
        run[i] = table[run[i]];
}

void ColorTable::ApplyPairs15(std::uint16_t* pixels, std::int32_t count) const {
    if (count < 2 || table_ == nullptr)
        return;
    for (std::int32_t i = 0; i < count / 2; ++i)
        ApplyRun15(pixels + 2 * i, 1);
}

void ColorTable::ApplyPairs16(std::uint16_t* pixels, std::int32_t count) const {
    if (count < 2 || table_ == nullptr)
        return;
    for (std::int32_t i = 0; i < count / 2; ++i)
        ApplyRun16(pixels + 2 * i, 1);
}

void ColorTable::BuildBlend(std::int32_t red, std::int32_t green, std::int32_t blue, double percent) {
    Release();
    table_ = std::make_unique<std::uint16_t[]>(kEntries);
    const double p = percent * 0.01;
    const double target[3] = {double(red >> 3), double(green >> 3), double(blue >> 3)};
    for (std::int32_t i = 0; i < kEntries; ++i) {
        const std::int32_t channels[3] = {(i >> 10) & 0x1F, (i >> 5) & 0x1F, i & 0x1F};
        std::uint32_t entry = 0;
        for (int c = 0; c < 3; ++c) {
            const double blended = p * target[c] + (1.0 - p) * channels[c];
            // A percent outside 0-100 would carry into the next channel: each keeps its five bits.
            const auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(blended)) & 0x1F;
            entry = (entry << 5) | value;
        }
        table_[i] = static_cast<std::uint16_t>(entry);
    }
    // Red and the top five green bits with blue index the table; the lowest green bit comes out 0.
    table16_ = std::make_unique<std::uint16_t[]>(65536);
    for (std::uint32_t v = 0; v < 65536; ++v) {
        const std::uint32_t a = table_[((v >> 1) & 0x7FE0) | (v & 0x1F)];
        table16_[v] = static_cast<std::uint16_t>(((a >> 5) << 6) | (a & 0x1F));
    }
}

void ColorTable::ApplyRect(Velkgen::CSurface& surface, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height, bool lock) const {
    std::int64_t left = x, top = y, w = width, h = height;
    if (left < 0) {
        w += left;
        left = 0;
    }
    if (top < 0) {
        h += top;
        top = 0;
    }
    if (left >= surface.width || top >= surface.height)
        return;
    w = std::min<std::int64_t>(w, surface.width - left);
    h = std::min<std::int64_t>(h, surface.height - top);
    if (w < 1 || h < 1)
        return;
    const std::int32_t id = Velkgen::CPixelFormat::GetNamedId(surface.format);
    void (ColorTable::*run)(std::uint16_t*, std::int32_t) const = nullptr;
    if (id == Velkgen::kFormatR5G5B5)
        run = &ColorTable::ApplyRun15;
    else if (id == Velkgen::kFormatR5G6B5)
        run = &ColorTable::ApplyRun16;
    else
        return;
    std::optional<Velkgen::SurfaceLock> guard;
    if (lock)
        guard.emplace(surface, Velkgen::kSurfaceLockReadWrite);
    if (surface.pixels == nullptr)
        return;
    for (std::int64_t row = top; row < top + h; ++row)
        (this->*run)(reinterpret_cast<std::uint16_t*>(surface.Row(static_cast<std::uint32_t>(row))) + left,
                     static_cast<std::int32_t>(w));
}
