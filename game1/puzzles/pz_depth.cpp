#include "game1/puzzles/pz_depth.h"

#include "engine/3d/pixel_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pz_depth {

using Velkgen::CSurface;

Velkgen::CPixelFormat Format() {
    Velkgen::CPixelFormat format;
    format.SetNamed(Velkgen::kFormatZ32);
    return format;
}

std::uint32_t Scale(std::uint32_t value, double factor) {
    if (value == 0)
        return 0;
    const double scaled = std::trunc(static_cast<double>(value) * factor);
    if (!(scaled >= 1.0))
        return 1;
    if (scaled >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(scaled);
}

namespace {

const std::uint32_t* Pixel(const CSurface& surface, std::int32_t x, std::int32_t y) {
    return reinterpret_cast<const std::uint32_t*>(surface.Row(static_cast<std::uint32_t>(y))) + x;
}

std::uint32_t* Pixel(CSurface& surface, std::int32_t x, std::int32_t y) {
    return reinterpret_cast<std::uint32_t*>(surface.Row(static_cast<std::uint32_t>(y))) + x;
}

bool Usable(const CSurface& surface) {
    return surface.pixels != nullptr && surface.BytesPerPixel() == 4;
}

} // namespace

void Cut(const CSurface& render, std::int32_t x, std::int32_t y, Window& window) {
    window.pixels.assign(static_cast<std::size_t>(std::max(window.rows, 0)) *
                             static_cast<std::size_t>(std::max(window.columns, 0)),
                         0u);
    if (!Usable(render))
        return;
    const std::int32_t width = static_cast<std::int32_t>(render.width);
    const std::int32_t height = static_cast<std::int32_t>(render.height);
    for (std::int32_t row = 0; row < window.rows; ++row) {
        const std::int32_t sy = y + row;
        if (sy < 0 || sy >= height)
            continue;
        for (std::int32_t column = 0; column < window.columns; ++column) {
            const std::int32_t sx = x + column;
            if (sx >= 0 && sx < width)
                window.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(window.columns) +
                              static_cast<std::size_t>(column)] = *Pixel(render, sx, sy);
        }
    }
}

void Write(const Window& window, double factor, std::int32_t x, std::int32_t y, CSurface& destination) {
    if (!Usable(destination) || window.pixels.size() < static_cast<std::size_t>(window.rows) *
                                                           static_cast<std::size_t>(window.columns))
        return;
    const std::int32_t width = static_cast<std::int32_t>(destination.width);
    const std::int32_t height = static_cast<std::int32_t>(destination.height);
    const std::int32_t firstColumn = std::max(0, -x);
    const std::int32_t lastColumn = std::min(window.columns, width - x);
    for (std::int32_t row = std::max(0, -y); row < window.rows && y + row < height; ++row) {
        const std::uint32_t* source =
            window.pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(window.columns);
        if (firstColumn >= lastColumn)
            continue;
        std::uint32_t* target = Pixel(destination, x + firstColumn, y + row) - firstColumn;
        if (factor == 1.0) {
            for (std::int32_t column = firstColumn; column < lastColumn; ++column)
                target[column] = source[column] != 0 ? source[column] : target[column];
            continue;
        }
        for (std::int32_t column = firstColumn; column < lastColumn; ++column)
            target[column] = source[column] != 0 ? Scale(source[column], factor) : target[column];
    }
}

void Clear(CSurface& surface) {
    if (!Usable(surface))
        return;
    for (std::uint32_t y = 0; y < surface.height; ++y)
        std::memset(surface.Row(y), 0, static_cast<std::size_t>(surface.width) * 4);
}

void Copy(const CSurface& source, CSurface& destination) {
    if (!Usable(source) || !Usable(destination))
        return;
    const std::uint32_t width = std::min(source.width, destination.width);
    const std::uint32_t height = std::min(source.height, destination.height);
    for (std::uint32_t y = 0; y < height; ++y)
        std::memcpy(destination.Row(y), source.Row(y), static_cast<std::size_t>(width) * 4);
}

std::vector<std::uint8_t> Encode(const Window& window) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(window.pixels.size() * 4);
    for (const std::uint32_t value : window.pixels)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    return bytes;
}

bool Decode(const std::vector<std::uint8_t>& bytes, Window& window) {
    const std::size_t count = static_cast<std::size_t>(std::max(window.rows, 0)) *
                              static_cast<std::size_t>(std::max(window.columns, 0));
    if (bytes.size() != count * 4)
        return false;
    window.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        window.pixels[i] = static_cast<std::uint32_t>(bytes[4 * i]) |
                           static_cast<std::uint32_t>(bytes[4 * i + 1]) << 8 |
                           static_cast<std::uint32_t>(bytes[4 * i + 2]) << 16 |
                           static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24;
    return true;
}

} // namespace pz_depth
