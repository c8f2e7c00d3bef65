// libjpeg-turbo as the reference of the video benchmarks: a photograph-like scene, saved as a baseline
// JPEG at the videos' quality and decoded straight into 5-6-5 pixels.
#pragma once

#include "tools/hnm/picture.h"
#include "tools/jp6/jp6_writer.h"

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace BenchSupport {

inline constexpr int kJpegQuality = 75;

// A window onto a scene with what photographs have: smooth shading, edges and fine texture. Moving
// the window by whole pixels pans the camera.
inline Velkgen::HnmTool::RgbPicture Scene(int width, int height, int panX = 0, int panY = 0) {
    Velkgen::HnmTool::RgbPicture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // All shading below depends on u and v alone, so the pixel at x with panX = 8 equals
            // the pixel at x + 8 without a pan. Code that adds x or y directly would break the
            // panning.
            const int u = x + panX, v = y + panY;
            // The hash is computed unsigned so that large products and negative pans wrap around
            // with a defined result.
            std::uint32_t h =
                static_cast<std::uint32_t>(u) * 73856093u ^ static_cast<std::uint32_t>(v) * 19349663u;
            h = (h ^ (h >> 13)) * 1274126177u;
            // The hash's top byte becomes grain from -0.5 (byte 0) to 0.5 (byte 255), fixed to the
            // scene position, so it moves with the pan.
            const double grain = ((h >> 24) & 255) / 255.0 - 0.5;
            const double sky = 0.5 + 0.5 * std::sin(u / 97.0) * std::cos(v / 61.0);
            const double waves = 0.5 + 0.5 * std::sin((u + 2 * v) / 13.0 + std::sin(u / 40.0));
            const bool inside = ((u / 90 + v / 70) & 1) == 0;
            std::uint8_t* px = p.At(x, y);
            // Grain can push a dark red down to -20, and converting a negative double to a byte is
            // undefined, so the clamp must come before the cast.
            px[0] = static_cast<std::uint8_t>(
                std::clamp(255 * (0.6 * sky + 0.3 * waves) + 40 * grain, 0.0, 255.0));
            px[1] = static_cast<std::uint8_t>(
                std::clamp(inside ? 200 * waves + 30 * grain : 80 * sky + 20, 0.0, 255.0));
            px[2] = static_cast<std::uint8_t>(
                std::clamp(255 * (1 - sky) * (inside ? 0.4 : 0.9) + 25 * grain, 0.0, 255.0));
        }
    return p;
}

struct JpegFile {
    std::vector<unsigned char> bytes;
};

inline JpegFile Compress(const Velkgen::HnmTool::RgbPicture& picture) {
    Velkgen::Jp6Tool::JpegOptions options;
    options.quality = kJpegQuality;
    const Velkgen::Jp6Tool::Bytes bytes = Velkgen::Jp6Tool::EncodeJpeg(picture, options);
    return JpegFile{std::vector<unsigned char>(bytes.begin(), bytes.end())};
}

// The caller provides output_width * output_height pixels, packed without gaps between rows.
inline void DecompressTo565(const JpegFile& file, std::uint16_t* pixels) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    // The error handler has to be in place before the decompressor is created, as creation already
    // reports through it.
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.bytes.data(), static_cast<unsigned long>(file.bytes.size()));
    jpeg_read_header(&d, TRUE);
    // Reading the header sets default output settings, so these choices must follow it and precede
    // jpeg_start_decompress.
    d.out_color_space = JCS_RGB565;
    d.dither_mode = JDITHER_NONE;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(pixels + static_cast<std::size_t>(d.output_scanline) * d.output_width);
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
}

template <class Work> double Seconds(Work&& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The median of some timings (they are reordered).
inline double Median(std::vector<double>& times) {
    if (times.empty())
        return 0;
    // Only the middle element is put in place, without a full sort. An even count yields the upper
    // middle one: 1, 2, 3, 4 gives 3.
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

} // namespace BenchSupport
