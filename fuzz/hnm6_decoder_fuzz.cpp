// The HNM6 frame decoder on any frame. The first two bytes choose the picture size (1 to 32 blocks each
// way) and the depth; the rest is the frame, decoded into a destination with guard areas around it
// that must come out untouched.
#include "engine/media/hnm6_decoder.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const int width = 8 * (1 + (data[0] & 31));
    const int height = 8 * (1 + (data[1] & 31));
    const int depth = data[1] & 0x80 ? 15 : 16;
    static Velkgen::Hnm6Decoder decoder;
    if (decoder.Width() != width || decoder.Height() != height || decoder.Depth() != depth)
        decoder.Prepare(depth, width, height);

    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    constexpr std::size_t kGuard = 4096;
    constexpr std::uint16_t kMark = 0xA55A;
    std::vector<std::uint16_t> reference(pixels), destination(pixels + 2 * kGuard, kMark);
    for (std::size_t i = 0; i < pixels; ++i)
        reference[i] = static_cast<std::uint16_t>(i * 2654435761u >> 7);
    // The frame in a buffer of its own size, so that any read past it is caught.
    const std::vector<std::uint8_t> frame(data + 2, data + size);
    decoder.DecodeFrame(frame.data(), frame.size(), reference.data(), destination.data() + kGuard);
    for (std::size_t i = 0; i < kGuard; ++i)
        if (destination[i] != kMark || destination[kGuard + pixels + i] != kMark)
            std::abort();
    return 0;
}
