/*
 * Expands an LZ stream in which control words lie between the data bytes they govern. ControlBits
 * holds a reference to the very input pointer that UnpackLz takes its bytes from, so the order of
 * bit and byte reads decides where the next control word is found and must not change. Input and
 * output room are checked before use, and the only successful end is a long match whose length
 * byte is 0.
 */
#include "game2/core/unpack_lz.h"

#include <cstring>

namespace {

class ControlBits {
public:
    ControlBits(const std::uint8_t*& in, const std::uint8_t* end) : in_(in), end_(end) {}

    // The next decision bit; a new control word is read where the input stands when the last is used.
    bool Next(std::uint32_t& bit) {
        if (left_ == 0) {
            if (end_ - in_ < 4)
                return false;
            word_ = static_cast<std::uint32_t>(in_[0]) | static_cast<std::uint32_t>(in_[1]) << 8 |
                    static_cast<std::uint32_t>(in_[2]) << 16 | static_cast<std::uint32_t>(in_[3]) << 24;
            in_ += 4;
            left_ = 32;
        }
        bit = word_ >> 31;
        word_ <<= 1;
        --left_;
        return true;
    }

private:
    const std::uint8_t*& in_;
    const std::uint8_t* end_;
    std::uint32_t word_ = 0;
    int left_ = 0;
};

} // namespace

std::int32_t UnpackLz(const std::uint8_t* packed, std::size_t packedLength, std::uint8_t* output,
                      std::size_t outputSize) {
    // The result is a signed 32-bit count with -1 kept for failure, hence the upper limit on the
    // output size.
    if (packed == nullptr || (output == nullptr && outputSize != 0) || outputSize > INT32_MAX)
        return -1;
    const std::uint8_t* in = packed;
    const std::uint8_t* const inEnd = packed + packedLength;
    std::uint8_t* out = output;
    std::uint8_t* const outEnd = output + outputSize;
    ControlBits bits(in, inEnd);
    std::uint32_t bit = 0;
    for (;;) {
        if (!bits.Next(bit))
            return -1;
        if (bit != 0) {
            if (in == inEnd || out == outEnd)
                return -1;
            *out++ = *in++;
            continue;
        }
        if (!bits.Next(bit))
            return -1;
        std::size_t distance = 0, length = 0;
        if (bit == 0) {
            std::uint32_t a = 0, b = 0;
            // Both length bits come before the distance byte, as fetching a bit may first take a
            // control word from the input. Bits 1 and 0 with the byte 0xFE copy 4 bytes from 2
            // back.
            if (!bits.Next(a) || !bits.Next(b) || in == inEnd)
                return -1;
            distance = 256u - *in++;
            length = 2 * a + b + 2;
        } else {
            if (inEnd - in < 2)
                return -1;
            const std::uint32_t w = static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1])
                                                                            << 8;
            in += 2;
            // The upper 13 bits give a distance of 1 to 8192 and the lower 3 a length: 0xFFF3
            // means 2 back and 3 + 2 = 5 bytes. Low bits of 0 call for a length byte.
            distance = 8192u - (w >> 3);
            const std::uint32_t k = w & 7;
            if (k != 0) {
                length = k + 2;
            } else {
                if (in == inEnd)
                    return -1;
                const std::uint32_t m = *in++;
                if (m == 0)
                    return static_cast<std::int32_t>(out - output);
                length = m + 2;
            }
        }
        if (distance > static_cast<std::size_t>(out - output) ||
            length > static_cast<std::size_t>(outEnd - out))
            return -1;
        const std::uint8_t* from = out - distance;
        // Distance 1 with length 4 must repeat the last byte four times, which a block copy cannot
        // do.
        if (distance >= length) {
            std::memcpy(out, from, length);
            out += length;
        } else {
            // The copy overlaps the bytes it makes: one at a time.
            for (std::size_t i = 0; i < length; ++i)
                *out++ = from[i];
        }
    }
}
