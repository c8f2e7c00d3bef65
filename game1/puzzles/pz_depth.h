// Depth windows of the puzzles that draw 3D objects against pre-drawn pictures: rectangles of depth
// values in the rasterizer's "z32" form (w x 2^31, greater nearer, 0 nothing), cut from a full-screen depth
// render and written, scaled, into a screen-sized depth surface that the 3D draws test against.
#pragma once

#include "engine/3d/surface.h"

#include <cstdint>
#include <vector>

namespace pz_depth {

struct Window {
    std::vector<std::uint32_t> pixels; // row-major, columns values a row
    std::int32_t rows = 0;
    std::int32_t columns = 0;
};

// The pixel format of every depth surface and window here.
Velkgen::CPixelFormat Format();

// A depth value scaled by a distance factor: trunc(v x f) in double, held within 1..0xFFFFFFFF; 0 stays 0.
std::uint32_t Scale(std::uint32_t value, double factor);

// The window's columns x rows values cut at (x, y) from a locked depth surface of 4-byte pixels, inside
// its real size and with its pitch; what lies outside the surface stays 0.
void Cut(const Velkgen::CSurface& render, std::int32_t x, std::int32_t y, Window& window);

// Writes the window scaled by factor into a locked depth surface at (x, y): a 0 in the window leaves the
// destination as it is, and what falls outside the surface is left out.
void Write(const Window& window, double factor, std::int32_t x, std::int32_t y,
           Velkgen::CSurface& destination);

// All of a locked depth surface's width x height values to 0.
void Clear(Velkgen::CSurface& surface);
// A locked surface's width x height values copied into another of the same format (the smaller size).
void Copy(const Velkgen::CSurface& source, Velkgen::CSurface& destination);

// Raw little-endian words, width x height x 4 bytes, and back.
std::vector<std::uint8_t> Encode(const Window& window);
bool Decode(const std::vector<std::uint8_t>& bytes, Window& window);

} // namespace pz_depth
