// A square at z = 1 seen by a camera of focal length 450 turned by 8 degrees right and 8 up: in perspective,
// it covers the whole 640 x 480 screen. Each corner's texture position comes from its corner (-1 or 1 on
// each axis).
#pragma once

#include "engine/raster/raster_state.h"

#include <cmath>
#include <vector>

namespace BenchSupport {

template <class TexturePosition>
std::vector<Velkgen::RasterVertex> TurnedSquareOnScreen(double width, double height,
                                                        TexturePosition position) {
    const double yaw = 8 * 3.14159265358979 / 180, pitch = -yaw, focal = 450;
    const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<Velkgen::RasterVertex> polygon;
    for (const auto& c : corners) {
        const double x1 = std::cos(yaw) * c[0] - std::sin(yaw);
        const double z1 = std::sin(yaw) * c[0] + std::cos(yaw);
        const double y2 = std::cos(pitch) * c[1] - std::sin(pitch) * z1;
        const double z2 = std::sin(pitch) * c[1] + std::cos(pitch) * z1;
        Velkgen::RasterVertex v;
        v.x = float(width / 2 + focal * x1 / z2);
        v.y = float(height / 2 + focal * y2 / z2);
        v.w = float(1 / z2);
        position(c[0], c[1], v);
        polygon.push_back(v);
    }
    return polygon;
}

} // namespace BenchSupport
