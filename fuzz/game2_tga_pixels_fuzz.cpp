// The second game's TGA pixel reader on any bytes as a file: a picture within the size limit at one
// of its depths, or nothing at all.
#include "fuzz/scratch_folder.h"
#include "game2/core/tga_pixels.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_files::Check;
    fuzz_files::InsideScratchFolder inside;
    fuzz_files::WriteScratchFile("fuzz.tga", std::string_view(reinterpret_cast<const char*>(data), size));
    std::int32_t w = -1, h = -1, bits = -1;
    std::unique_ptr<std::uint8_t[]> pixels;
    if (LoadTgaPixels("fuzz.tga", w, h, bits, pixels)) {
        Check(w >= 0 && h >= 0 && w <= kPictureSizeLimit && h <= kPictureSizeLimit);
        Check(bits == 15 || bits == 16 || bits == 24 || bits == 32);
        Check(pixels != nullptr);
        // Every pixel can be read.
        const std::size_t bytes = static_cast<std::size_t>(w) * h *
                                  static_cast<std::size_t>(bits == 32   ? 4
                                                           : bits == 24 ? 3
                                                                        : 2);
        volatile std::uint8_t sum = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            sum = static_cast<std::uint8_t>(sum + pixels[i]);
    } else {
        Check(w == 0 && h == 0 && bits == 0 && pixels == nullptr);
    }
    return 0;
}
