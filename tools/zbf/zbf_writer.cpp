/*
 * Builds the bytes of a depth-buffer image in memory and writes them to disk as a separate step.
 * Both encoders start from the same header helper and append the depth values, one from a span of
 * floats and the other from a surface's rows. The floor generator yields floats in the row order
 * that the span encoder takes. No state is kept between calls.
 */
#include "tools/zbf/zbf_writer.h"

#include "engine/3d/pixel_format.h"

#include <bit>
#include <fstream>
#include <stdexcept>

namespace Velkgen::Tools {

namespace {

// Low byte first whatever the host: 640 (0x280) becomes 80 02 00 00.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<std::uint8_t> Header(std::int32_t width, std::int32_t height, const ZbfLeadingBytes& leading) {
    std::vector<std::uint8_t> out(leading.begin(), leading.end());
    PutU32(out, static_cast<std::uint32_t>(width));
    PutU32(out, static_cast<std::uint32_t>(height));
    return out;
}

} // namespace

std::vector<std::uint8_t> EncodeZbf(std::int32_t width, std::int32_t height, std::span<const float> rows,
                                    const ZbfLeadingBytes& leading) {
    std::vector<std::uint8_t> out = Header(width, height, leading);
    out.reserve(out.size() + rows.size() * 4);
    // The float's bits are stored unchanged, with no rounding or clamping.
    for (const float v : rows)
        PutU32(out, std::bit_cast<std::uint32_t>(v));
    return out;
}

std::vector<std::uint8_t> EncodeZbf(const CSurface& depth, const ZbfLeadingBytes& leading) {
    CPixelFormat d32;
    d32.SetNamed(kFormatD32);
    // The row copy below relies on both conditions: four bytes per pixel and memory that can be
    // read.
    if (!(depth.format == d32) || depth.pixels == nullptr)
        throw std::invalid_argument("a .zbf is written from a locked \"d32\" surface");
    std::vector<std::uint8_t> out =
        Header(static_cast<std::int32_t>(depth.width), static_cast<std::int32_t>(depth.height), leading);
    for (std::uint32_t y = 0; y < depth.height; ++y) {
        // Takes each row from its own start and copies just width * 4 bytes, so the file's rows
        // follow one another without gaps.
        const std::uint8_t* row = depth.Row(y);
        out.insert(out.end(), row, row + std::size_t{depth.width} * 4);
    }
    return out;
}

std::vector<float> SlopedFloorDepths(std::int32_t width, std::int32_t height, std::int32_t horizon,
                                     float nearest) {
    std::vector<float> depths;
    // Must come before the casts to std::size_t, which would turn a negative size into a huge one.
    if (width <= 0 || height <= 0)
        return depths;
    depths.reserve(std::size_t(width) * std::size_t(height));
    // The number of steps from the horizon to the last row. With height 5, horizon 1 and nearest
    // 0.9 it is 3, and the rows get 0, 0, 0.3, 0.6 and 0.9.
    const float span = static_cast<float>(height - 1 - horizon);
    for (std::int32_t y = 0; y < height; ++y) {
        const float value =
            y <= horizon || span <= 0.0f ? 0.0f : nearest * static_cast<float>(y - horizon) / span;
        depths.insert(depths.end(), std::size_t(width), value);
    }
    return depths;
}

void WriteZbfFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one test covers both the open
    // and the write.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace Velkgen::Tools
