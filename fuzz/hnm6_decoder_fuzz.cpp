// The HNM6 frame decoder on any frame. The first two bytes choose the picture size (1 to 32 blocks each
// way), the depth (15, 16 or 24) and the row pitch (the width, or 3 or 32 pixels more); the rest is the
// frame, decoded into a destination with guard areas around it and after each row that must come out
// untouched. The frame is decoded at every vector level the processor runs: each gives the portable
// code's result and pixels.
#include "engine/media/hnm6_decoder.h"

#include "platform/simd.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const int width = 8 * (1 + (data[0] & 31));
    const int height = 8 * (1 + (data[1] & 31));
    const int depth = data[1] & 0x40 ? 24 : data[1] & 0x80 ? 15 : 16;
    constexpr int kExtra[4] = {0, 3, 32, 0};
    const int pitch = width + kExtra[data[0] >> 6];
    static Velkgen::Hnm6Decoder decoder;
    if (decoder.Width() != width || decoder.Height() != height || decoder.Depth() != depth)
        decoder.Prepare(depth, width, height);

    const std::size_t pixelBytes = depth == 24 ? 3 : 2;
    const std::size_t rowBytes = pixelBytes * static_cast<std::size_t>(pitch);
    const std::size_t pictureBytes = rowBytes * static_cast<std::size_t>(height);
    constexpr std::size_t kGuard = 8192;
    constexpr std::uint8_t kMark = 0xA5;
    std::vector<std::uint8_t> reference(pictureBytes);
    for (std::size_t i = 0; i < pictureBytes; ++i)
        reference[i] = static_cast<std::uint8_t>(i * 2654435761u >> 11);
    // The frame in a buffer of its own size, so that any read past it is caught.
    const std::vector<std::uint8_t> frame(data + 2, data + size);
    auto decode = [&](std::vector<std::uint8_t>& destination) {
        destination.assign(pictureBytes + 2 * kGuard, kMark);
        const int result = decoder.DecodeFrame(frame.data(), frame.size(), reference.data(),
                                               destination.data() + kGuard, pitch);
        for (std::size_t i = 0; i < kGuard; ++i)
            if (destination[i] != kMark || destination[kGuard + pictureBytes + i] != kMark)
                std::abort();
        for (int y = 0; y < height; ++y)
            for (std::size_t b = pixelBytes * static_cast<std::size_t>(width); b < rowBytes; ++b)
                if (destination[kGuard + static_cast<std::size_t>(y) * rowBytes + b] != kMark)
                    std::abort();
        return result;
    };
    const platform::VectorLevel previous = platform::ActiveVectorLevel();
    platform::ForceVectorLevel(platform::VectorLevel::None);
    std::vector<std::uint8_t> portable, vector;
    const int portableResult = decode(portable);
    for (const auto level : {platform::VectorLevel::Sse2, platform::VectorLevel::Avx2}) {
        if (level > platform::HighestVectorLevel())
            continue;
        platform::ForceVectorLevel(level);
        if (decode(vector) != portableResult || vector != portable)
            __builtin_trap();
    }
    platform::ForceVectorLevel(previous);
    return 0;
}
