// The plain reference rasterizer of the raster benchmarks: edge functions at every pixel centre of a
// triangle's bounding box, clipped to the screen. pixel(x, y, e0, e1, e2) is called for every centre
// strictly inside, with its barycentric weights.
#pragma once

#include "engine/raster/raster_state.h"

#include <algorithm>
#include <cmath>

namespace BenchSupport {

template <class Pixel>
void ReferenceTriangle(const Velkgen::RasterVertex (&v)[3], int width, int height, Pixel&& pixel) {
    const Velkgen::RasterVertex &a = v[0], &b = v[1], &c = v[2];
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0)
        return;
    const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(width - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(height - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float e0 = ((c.x - b.x) * (py - b.y) - (c.y - b.y) * (px - b.x)) / area;
            const float e1 = ((a.x - c.x) * (py - c.y) - (a.y - c.y) * (px - c.x)) / area;
            const float e2 = 1 - e0 - e1;
            if (e0 <= 0 || e1 <= 0 || e2 <= 0)
                continue;
            pixel(x, y, e0, e1, e2);
        }
}

} // namespace BenchSupport
