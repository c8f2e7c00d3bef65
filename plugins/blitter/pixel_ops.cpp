/*
 * Does the arithmetic on colours whose components sit in lanes of a 64-bit word, blue from bit 0,
 * green from 16 and red from 32. Usable tells whether a format's masks suit this; the other
 * methods take that for granted.
 */
#include "plugins/blitter/pixel_ops.h"

#include <algorithm>
#include <bit>

namespace Velkgen::Blitter {

namespace {

// For 0x07E0 the shift gives 0x3F, and adding 1 gives 0x40, a single bit. Zero is ruled out first,
// as it would shift by 32.
bool Contiguous(std::uint32_t mask) {
    return mask != 0 && std::has_single_bit((mask >> std::countr_zero(mask)) + 1);
}

int Top(std::uint64_t mask) {
    return 63 - std::countl_zero(mask);
}

} // namespace

bool PixelLanes::Usable() const {
    if (!Contiguous(red) || !Contiguous(green) || !Contiguous(blue))
        return false;
    const std::uint64_t b = blue, g = std::uint64_t{green} << 16, r = std::uint64_t{red} << 32;
    // In 565, blue's top bit 4 + 12 stays below green's lowest bit, 21.
    constexpr int kRoom = 12; // factors up to 2048, and a carry
    return Top(b) + kRoom < std::countr_zero(g) && Top(g) + kRoom < std::countr_zero(r) &&
           Top(r) + kRoom < 64;
}

std::uint64_t PixelLanes::Saturate(std::uint64_t s) const {
    const std::uint64_t fields[3] = {blue, std::uint64_t{green} << 16, std::uint64_t{red} << 32};
    for (const std::uint64_t field : fields) {
        // Two bits above the field hold sums up to three times its maximum. Blue 31 + 10 = 41 sets
        // bit 5 and becomes 31.
        const std::uint64_t room = field | (field << 1) | (field << 2);
        if ((s & room & ~field) != 0)
            s = (s & ~room) | field;
    }
    return s;
}

std::uint64_t PixelLanes::Cover(int level) const {
    std::uint64_t out = 0;
    for (const std::uint64_t field :
         {std::uint64_t{blue}, std::uint64_t{green} << 16, std::uint64_t{red} << 32}) {
        // The min matters at level 32, where 31 * 32 / 31 would exceed the field.
        const int shift = std::countr_zero(field);
        const std::uint64_t largest = field >> shift;
        out |= std::min(largest, largest * static_cast<std::uint64_t>(level) / 31) << shift;
    }
    return out;
}

std::uint64_t PixelLanes::MinLanes(std::uint64_t a, std::uint64_t b) const {
    std::uint64_t out = 0;
    for (const int shift : {0, 16, 32}) {
        const std::uint64_t lane = std::uint64_t{0xFFFF} << shift;
        out |= std::min(a & lane, b & lane);
    }
    return out;
}

std::uint64_t PixelLanes::SpreadLevels(int r, int g, int b) const {
    auto place = [](std::uint64_t field, int level) {
        const int width = std::popcount(field);
        const std::uint64_t value = width >= 5 ? static_cast<std::uint64_t>(level) << (width - 5)
                                               : static_cast<std::uint64_t>(level) >> (5 - width);
        // The extra bit kept above the field is also read by VectorComponents::Of.
        return (value << std::countr_zero(field)) & (field | (field << 1));
    };
    return place(blue, b) | place(std::uint64_t{green} << 16, g) | place(std::uint64_t{red} << 32, r);
}

} // namespace Velkgen::Blitter
