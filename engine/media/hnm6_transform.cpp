#include "engine/media/hnm6_transform.h"

#include "engine/media/hnm6_tables.h"

#include <algorithm>
#include <cstring>

namespace Velkgen {

namespace {

// The two short value sets of the coefficient code.
constexpr std::int32_t kShortValue[4] = {1, 2, -2, -1};
inline std::int32_t LongValue(int n) { return n < 8 ? n + 1 : n - 16; }

class CoefficientWriter {
public:
    CoefficientWriter(const std::int32_t* dequantisers, Hnm6CoefficientBlock& block)
        : dequantisers_(dequantisers), block_(block) {}

    // Stores v at the current scan position and moves on; past position 63 nothing is stored.
    void Store(std::int32_t v) {
        if (position_ < 64) {
            const int k = kHnm6ZigZag[position_];
            block_.values[k] = v * dequantisers_[position_];
            block_.mask |= (1u << (k & 7)) | (0x100u << (k >> 3));
        }
        ++position_;
    }
    void Skip(int zeros) { position_ = std::min(position_ + zeros, 64); }
    bool Full() const { return position_ >= 64; }

private:
    const std::int32_t* dequantisers_;
    Hnm6CoefficientBlock& block_;
    int position_ = 0;
};

// One-dimensional transform along the first index of an 8 x 8 block, all 8 lanes of the second index
// at once. The multipliers are written as shifts and adds so that the loop vectorises on every x86-64.
inline void TransformDown(std::int32_t* b) {
    for (int j = 0; j < 8; ++j) {
        const std::int32_t c0 = b[j], c1 = b[8 + j], c2 = b[16 + j], c3 = b[24 + j];
        const std::int32_t c4 = b[32 + j], c5 = b[40 + j], c6 = b[48 + j], c7 = b[56 + j];

        const std::int32_t t10 = c0 + c4, t11 = c0 - c4, t13 = c2 + c6;
        const std::int32_t d26 = c2 - c6;
        const std::int32_t t12 = ((d26 + (d26 << 1)) >> 1) - t13;
        const std::int32_t t0 = t10 + t13, t3 = t10 - t13, t1 = t11 + t12, t2 = t11 - t12;

        const std::int32_t z13 = c5 + c3, z10 = c5 - c3, z11 = c1 + c7, z12 = c1 - c7;
        const std::int32_t t7 = z11 + z13;
        const std::int32_t d = z11 - z13;
        const std::int32_t u11 = (d + (d << 1)) >> 1;
        const std::int32_t z5 = z12 + z10;
        const std::int32_t z5x30 = (z5 << 5) - (z5 << 1);
        const std::int32_t u10 = (((z12 << 4) + z12) - z5x30) >> 4;
        const std::int32_t u12 = (z5x30 - ((z10 << 5) + (z10 << 3))) >> 4;
        const std::int32_t t6 = u12 - t7, t5 = u11 - t6, t4 = u10 + t5;

        b[j] = t0 + t7;
        b[56 + j] = t0 - t7;
        b[8 + j] = t1 + t6;
        b[48 + j] = t1 - t6;
        b[16 + j] = t2 + t5;
        b[40 + j] = t2 - t5;
        b[32 + j] = t3 + t4;
        b[24 + j] = t3 - t4;
    }
}

inline void Transpose(std::int32_t* b) {
    for (int r = 0; r < 8; ++r)
        for (int c = r + 1; c < 8; ++c)
            std::swap(b[r * 8 + c], b[c * 8 + r]);
}

// Exact (16 v + 8) / 10 and u / 3, truncated toward zero, for the clamped ranges below.
inline std::int32_t RedDifference(std::int32_t v) {
    const std::int32_t x = 16 * v + 8;
    const std::int32_t a = x < 0 ? -x : x;
    const std::int32_t q = (a * 52429) >> 19;
    return x < 0 ? -q : q;
}
inline std::int32_t BlueDifference(std::int32_t u) {
    const std::int32_t a = u < 0 ? -u : u;
    const std::int32_t q = (a * 43691) >> 17;
    return u < 0 ? -q : q;
}
inline std::int32_t ClampDifference(std::int32_t v) { return std::min(std::max(v, -256), 511); }

} // namespace

void Hnm6ReadCoefficients(Hnm6NibbleReader& stream, const std::int32_t* dequantisers, Hnm6CoefficientBlock& block) {
    std::memset(block.values, 0, sizeof block.values);
    block.mask = 0;
    CoefficientWriter out(dequantisers, block);
    auto signedByte = [&stream] {
        const int h = stream.Next();
        const int l = stream.Next();
        return static_cast<std::int32_t>(static_cast<std::int8_t>((h << 4) | l));
    };
    out.Store(signedByte());
    for (;;) {
        const int code = stream.Next();
        switch (code) {
        case 0:
            return;
        case 1:
            // Zero runs never end a block: the end-of-block code follows one that reaches 64.
            out.Skip(5);
            continue;
        case 14:
            out.Skip(1);
            continue;
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            out.Skip(code >> 1);
            out.Store(code & 1 ? -1 : 1);
            break;
        case 8: {
            const int a = stream.Next();
            out.Skip((a >> 2) + 1);
            for (int n = (a & 3) + 2; n > 0; n -= 2) {
                const int b = stream.Next();
                out.Store(kShortValue[b >> 2]);
                if (n > 1)
                    out.Store(kShortValue[b & 3]);
            }
            break;
        }
        case 9: {
            const int a = stream.Next();
            out.Skip((a >> 2) + 1);
            for (int n = (a & 3) + 1; n > 0; --n)
                out.Store(LongValue(stream.Next()));
            break;
        }
        case 10: {
            const int b = stream.Next();
            out.Store(kShortValue[b >> 2]);
            out.Store(kShortValue[b & 3]);
            break;
        }
        case 11:
        case 12:
        case 13:
            for (int n = code - 10; n > 0; --n)
                out.Store(LongValue(stream.Next()));
            break;
        case 15:
            out.Store(signedByte());
            break;
        }
        // A code that fills position 63 ends the block; one that would go past it is cut there.
        if (out.Full() || stream.Overrun())
            return;
    }
}

void Hnm6InverseTransform(std::int32_t* values, std::uint32_t mask) {
    if (mask == 0x101) {
        std::fill(values, values + 64, values[0]);
        return;
    }
    // The pass order follows the mask, as the coded streams expect (integer passes do not commute);
    // transforming rows or columns that hold only zeros gives zeros, so every pass covers all eight.
    const auto rows = static_cast<std::int8_t>(mask >> 8);
    const auto columns = static_cast<std::int8_t>(mask);
    if (rows >= columns) {
        TransformDown(values); // columns
        Transpose(values);
        TransformDown(values); // rows
        Transpose(values);
    } else {
        Transpose(values);
        TransformDown(values); // rows
        Transpose(values);
        TransformDown(values); // columns
    }
}

bool Hnm6ColourConverter::Prepare(int depth) {
    if (depth == 16) {
        const int shift[3] = {1, 0, 1}, limit[3] = {31, 62, 31}, place[3] = {11, 5, 0};
        std::copy(shift, shift + 3, shift_);
        std::copy(limit, limit + 3, limit_);
        std::copy(place, place + 3, place_);
    } else if (depth == 15) {
        const int shift[3] = {1, 1, 1}, limit[3] = {31, 30, 31}, place[3] = {10, 5, 0};
        std::copy(shift, shift + 3, shift_);
        std::copy(limit, limit + 3, limit_);
        std::copy(place, place + 3, place_);
    } else {
        return false;
    }
    depth_ = depth;
    return true;
}

std::uint16_t Hnm6ColourConverter::Pixel(std::int32_t yValue, std::int32_t cb, std::int32_t cr) const {
    const std::int32_t y = yValue >> 4;
    const std::int32_t t1 = RedDifference(ClampDifference(cr >> 4));
    const std::int32_t t2 = BlueDifference(ClampDifference(cb >> 4));
    const std::int32_t index[3] = {(y + 128 + t1) >> 2, (y + 128 - (t1 >> 1) - t2) >> 2, (y + 128 + (cb >> 3)) >> 2};
    std::uint32_t pixel = 0;
    for (int i = 0; i < 3; ++i)
        pixel |= static_cast<std::uint32_t>(std::min(std::max(index[i], 0) >> shift_[i], limit_[i])) << place_[i];
    return static_cast<std::uint16_t>(pixel);
}

void Hnm6ColourConverter::Convert(const std::int32_t* y, const std::int32_t* cb, const std::int32_t* cr,
                                  std::uint16_t* destination, std::ptrdiff_t pitch) const {
    const int rs = shift_[0], gs = shift_[1], bs = shift_[2];
    const int rl = limit_[0], gl = limit_[1], bl = limit_[2];
    const int rp = place_[0], gp = place_[1], bp = place_[2];
    for (int row = 0; row < 8; ++row) {
        std::uint16_t* out = destination + row * pitch;
        const int o = row * 8;
        for (int c = 0; c < 8; ++c) {
            const std::int32_t l = (y[o + c] >> 4) + 128;
            const std::int32_t t1 = RedDifference(ClampDifference(cr[o + c] >> 4));
            const std::int32_t t2 = BlueDifference(ClampDifference(cb[o + c] >> 4));
            const std::int32_t r = (l + t1) >> 2;
            const std::int32_t g = (l - (t1 >> 1) - t2) >> 2;
            const std::int32_t b = (l + (cb[o + c] >> 3)) >> 2;
            out[c] = static_cast<std::uint16_t>((std::min(std::max(r, 0) >> rs, rl) << rp) |
                                                (std::min(std::max(g, 0) >> gs, gl) << gp) |
                                                (std::min(std::max(b, 0) >> bs, bl) << bp));
        }
    }
}

} // namespace Velkgen
