// The body video's alpha runs over any bytes: the frame's size and the pitches come from the input's first
// bytes, the runs are the rest. Nothing is read past the runs or the frame (the sanitizer watches), and
// nothing is written outside the frame's rows: the guard pixels after each row and after the last stay.
#include "game1/dialogue/hnm_stream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    static const bool built = (HnmStream::BuildBlendTables(data[3] & 1), true);
    (void)built;
    const int width = 1 + (data[0] | (data[1] & 3) << 8) % 700;
    const int height = 1 + data[1] % 9;
    const int pitch = width + data[2] % 40;
    const std::vector<std::uint16_t> source(static_cast<std::size_t>(width) * height, 0x5a5a);
    constexpr int kGuard = 32;
    constexpr std::uint16_t kMark = 0xa5a5;
    std::vector<std::uint16_t> target(static_cast<std::size_t>(pitch) * height + kGuard, kMark);
    const std::vector<std::uint8_t> runs(data + 4, data + size);
    HnmStream::AlphaBlit(source.data(), width, target.data(), pitch, runs.empty() ? nullptr : runs.data(),
                         static_cast<std::uint32_t>(runs.size()), width, height);
    for (int y = 0; y < height; ++y)
        for (int x = width; x < pitch; ++x)
            if (target[static_cast<std::size_t>(y) * pitch + x] != kMark)
                std::abort();
    for (std::size_t i = static_cast<std::size_t>(pitch) * height; i < target.size(); ++i)
        if (target[i] != kMark)
            std::abort();
    return 0;
}
