#include "game2/script/color_table.h"

#include "engine/3d/surface.h"
#include "platform/simd.h"

#include <algorithm>
#include <optional>

#include <immintrin.h>

namespace {

// A channel's 32-entry table, in two halves of sixteen repeated in both lanes.
struct ChannelHalves {
    __m256i low, high;
};

[[gnu::target("avx2")]] inline ChannelHalves Halves(const std::array<std::uint8_t, 32>& t) {
    return {_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data()))),
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data() + 16)))};
}

// The table's entries for sixteen 16-bit indices 0-31 (two byte shuffles, one per half).
[[gnu::target("avx2")]] inline __m256i Look(const ChannelHalves& t, __m256i index) {
    const __m256i fromLow = _mm256_shuffle_epi8(t.low, index);
    const __m256i fromHigh = _mm256_shuffle_epi8(t.high, index);
    const __m256i upper = _mm256_cmpgt_epi16(index, _mm256_set1_epi16(15));
    return _mm256_and_si256(_mm256_blendv_epi8(fromLow, fromHigh, upper), _mm256_set1_epi16(0xFF));
}

// Sixteen pixels at a time: each five-bit channel through its own table (the blend is one channel at a
// time). RedShift and GreenShift place the channels (blue at bit 0); the other bits come out 0. Returns
// how many pixels it did: whole groups of sixteen.
template <int RedShift, int GreenShift>
[[gnu::target("avx2")]] std::int32_t
ApplyChannelsAvx2(std::uint16_t* pixels, std::int32_t count,
                  const std::array<std::array<std::uint8_t, 32>, 3>& channel) {
    const ChannelHalves red = Halves(channel[0]), green = Halves(channel[1]), blue = Halves(channel[2]);
    const __m256i five = _mm256_set1_epi16(31);
    std::int32_t done = 0;
    for (; done + 16 <= count; done += 16) {
        auto* at = reinterpret_cast<__m256i*>(pixels + done);
        const __m256i v = _mm256_loadu_si256(at);
        const __m256i r = Look(red, _mm256_and_si256(_mm256_srli_epi16(v, RedShift), five));
        const __m256i g = Look(green, _mm256_and_si256(_mm256_srli_epi16(v, GreenShift), five));
        const __m256i b = Look(blue, _mm256_and_si256(v, five));
        _mm256_storeu_si256(
            at, _mm256_or_si256(
                    _mm256_or_si256(_mm256_slli_epi16(r, RedShift), _mm256_slli_epi16(g, GreenShift)), b));
    }
    return done;
}

bool UseAvx2() {
    return platform::ActiveVectorLevel() == platform::VectorLevel::Avx2;
}

} // namespace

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
    const std::int32_t vectored = UseAvx2() ? ApplyChannelsAvx2<10, 5>(pixels, count, channel_) : 0;
    for (std::int32_t i = vectored; i < count; ++i)
        run[i] = table[run[i] & 0x7FFF];
}

void ColorTable::ApplyRun16(std::uint16_t* pixels, std::int32_t count) const {
    const std::uint16_t* __restrict table = table16_.get();
    if (table == nullptr)
        return;
    std::uint16_t* __restrict run = pixels;
    const std::int32_t vectored = UseAvx2() ? ApplyChannelsAvx2<11, 6>(pixels, count, channel_) : 0;
    for (std::int32_t i = vectored; i < count; ++i)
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
            // A channel's result depends on that channel only: the vector runs take it from here.
            channel_[static_cast<std::size_t>(c)][static_cast<std::size_t>(channels[c])] =
                static_cast<std::uint8_t>(value);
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
