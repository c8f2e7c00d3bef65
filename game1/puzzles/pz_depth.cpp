/*
 * Moves rectangles of 32-bit depth values between surfaces and windows held in memory, and turns
 * windows into bytes and back. Cut fills a window from a render, Write lays it over a destination
 * with its values scaled, and Encode and Decode carry its values as bytes. The caller sets a
 * window's rows and columns before Cut or Decode, which size its pixels from them. Zero means an
 * empty pixel throughout: Write leaves the destination alone there, and scaling never turns
 * another value into zero. Surfaces without pixels or not four bytes deep are passed over
 * silently.
 */
#include "game1/puzzles/pz_depth.h"

#include "engine/3d/pixel_format.h"
#include "platform/simd.h"

#include <immintrin.h>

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

// Keeps 0 apart from real depths: 0 stays 0 and any other value lands in 1..0xFFFFFFFF. With a
// factor of 0.25, 10 gives 2.5 and then 2, while 1 gives 0.25, truncated to 0 and raised to 1.
std::uint32_t Scale(std::uint32_t value, double factor) {
    if (value == 0)
        return 0;
    const double scaled = std::trunc(static_cast<double>(value) * factor);
    // Written as a negation so that a NaN product also ends here.
    if (!(scaled >= 1.0))
        return 1;
    // Tested before the cast, since converting a double beyond the 32-bit range is undefined.
    if (scaled >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(scaled);
}

namespace {

// Neither overload checks bounds, and a negative y would become a huge row number, so callers clip
// first.
const std::uint32_t* Pixel(const CSurface& surface, std::int32_t x, std::int32_t y) {
    return reinterpret_cast<const std::uint32_t*>(surface.Row(static_cast<std::uint32_t>(y))) + x;
}

std::uint32_t* Pixel(CSurface& surface, std::int32_t x, std::int32_t y) {
    return reinterpret_cast<std::uint32_t*>(surface.Row(static_cast<std::uint32_t>(y))) + x;
}

bool Usable(const CSurface& surface) {
    return surface.pixels != nullptr && surface.BytesPerPixel() == 4;
}

// One row of a window written scaled: the portable code.
void WriteScaledRow(const std::uint32_t* source, std::uint32_t* target, std::int32_t count, double factor) {
    for (std::int32_t i = 0; i < count; ++i)
        target[i] = source[i] != 0 ? Scale(source[i], factor) : target[i];
}

// The same, four values at a time in double precision: the product is the portable code's, truncated
// toward zero, held within 1..0xFFFFFFFF by max and min (which also take a NaN to 1 and an infinity to
// the top, as the portable tests do), then taken to 32 bits about 2^31, where every value is exact.
[[gnu::noinline, gnu::target("avx2")]] void
WriteScaledRowAvx2(const std::uint32_t* source, std::uint32_t* target, std::int32_t count, double factor) {
    const __m256d f = _mm256_set1_pd(factor);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d top = _mm256_set1_pd(4294967295.0);
    const __m256d half = _mm256_set1_pd(2147483648.0);
    const __m128i sign = _mm_set1_epi32(static_cast<std::int32_t>(0x80000000u));
    const __m128i zero = _mm_setzero_si128();
    std::int32_t i = 0;
    // Whole groups of four only, so no load or store passes the end of a row; with count 10 the
    // loop handles 8.
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        // The conversion reads signed integers, so flipping the top bit first shifts the value
        // down by 2^31 and adding half restores it: 1 becomes -2147483647, then 1 again.
        const __m256d value = _mm256_add_pd(_mm256_cvtepi32_pd(_mm_xor_si128(s, sign)), half);
        __m256d scaled = _mm256_round_pd(_mm256_mul_pd(value, f), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        // The operand order matters: max returns its second operand when the first is NaN, which
        // gives 1.
        scaled = _mm256_min_pd(_mm256_max_pd(scaled, one), top);
        // The way back: less 2^31 the value fits a signed integer, and the flipped top bit
        // restores the unsigned one.
        const __m128i result = _mm_xor_si128(_mm256_cvttpd_epi32(_mm256_sub_pd(scaled, half)), sign);
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
        // Lanes whose source is 0 get their old target value back.
        const __m128i kept = _mm_cmpeq_epi32(s, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_blendv_epi8(result, old, kept));
    }
    // The 0 to 3 values left over go through the portable code, which rounds and clamps alike.
    WriteScaledRow(source + i, target + i, count - i, factor);
}

} // namespace

// The window is zeroed first, so what falls outside the render stays empty. With x = -2, window
// columns 0 and 1 remain 0 and column 2 takes the render's column 0.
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
    // The range is in window columns, clipped to the destination: x = -3, 10 columns and a width
    // of 5 give 3 up to but not including 8, landing on columns 0 to 4.
    const std::int32_t firstColumn = std::max(0, -x);
    const std::int32_t lastColumn = std::min(window.columns, width - x);
    const bool avx2 = platform::ActiveVectorLevel() == platform::VectorLevel::Avx2;
    for (std::int32_t row = std::max(0, -y); row < window.rows && y + row < height; ++row) {
        const std::uint32_t* source =
            window.pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(window.columns);
        if (firstColumn >= lastColumn)
            continue;
        // Shifted back by firstColumn so that source and target share the window's column as
        // index.
        std::uint32_t* target = Pixel(destination, x + firstColumn, y + row) - firstColumn;
        // A factor of 1 gives the values Scale would, without the trip through doubles.
        if (factor == 1.0) {
            for (std::int32_t column = firstColumn; column < lastColumn; ++column)
                target[column] = source[column] != 0 ? source[column] : target[column];
            continue;
        }
        if (avx2)
            WriteScaledRowAvx2(source + firstColumn, target + firstColumn, lastColumn - firstColumn, factor);
        else
            WriteScaledRow(source + firstColumn, target + firstColumn, lastColumn - firstColumn, factor);
    }
}

void Clear(CSurface& surface) {
    if (!Usable(surface))
        return;
    // Rows without a gap between them are one run of zero bytes, cleared in one call at memory speed.
    if (surface.pitch == static_cast<std::int32_t>(surface.width)) {
        std::memset(surface.pixels, 0, static_cast<std::size_t>(surface.width) * surface.height * 4);
        return;
    }
    // Row by row, the gap between rows is left untouched.
    for (std::uint32_t y = 0; y < surface.height; ++y)
        std::memset(surface.Row(y), 0, static_cast<std::size_t>(surface.width) * 4);
}

// Copies the top left part both surfaces share, zeros included, unlike Write. The two must not
// overlap in memory, as memcpy requires.
void Copy(const CSurface& source, CSurface& destination) {
    if (!Usable(source) || !Usable(destination))
        return;
    const std::uint32_t width = std::min(source.width, destination.width);
    const std::uint32_t height = std::min(source.height, destination.height);
    for (std::uint32_t y = 0; y < height; ++y)
        std::memcpy(destination.Row(y), source.Row(y), static_cast<std::size_t>(width) * 4);
}

// Lowest byte first whatever the machine's own order: 0x11223344 gives 44 33 22 11. Rows and
// columns are not stored, so they must be kept elsewhere for Decode.
std::vector<std::uint8_t> Encode(const Window& window) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(window.pixels.size() * 4);
    for (const std::uint32_t value : window.pixels)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    return bytes;
}

// The byte count must match the window's size exactly, 24 bytes for 2 rows of 3; otherwise the
// result is false and the window keeps its pixels.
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
