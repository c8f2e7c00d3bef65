// Any bytes as a TrueType font file the font list names: installed or refused with a reason, and when
// installed, a font made from it measures and draws a text inside a target whose guard pixels stay
// untouched; taken back after.
#include "fuzz/scratch_folder.h"
#include "platform/font.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz_files::InsideScratchFolder inside;
    fuzz_files::WriteScratchFile("Fuzz.ttf", std::string_view(reinterpret_cast<const char*>(data), size));
    std::string why;
    const int installed = platform::AddFontResource("Fuzz.ttf", &why);
    fuzz_files::Check(installed == 0 ? !why.empty() : installed == 1);
    if (installed == 0)
        return 0;
    if (auto font = platform::Font::Create(16, 0, "", "Fuzz.ttf")) {
        constexpr std::int32_t kWidth = 64, kHeight = 24, kGuard = 8;
        constexpr std::uint16_t kGuardPixel = 0x1234;
        std::vector<std::uint16_t> pixels((kWidth + 2 * kGuard) * (kHeight + 2 * kGuard), kGuardPixel);
        const std::ptrdiff_t pitch = kWidth + 2 * kGuard;
        platform::PixelTarget16 target{pixels.data() + kGuard * pitch + kGuard, pitch, kWidth, kHeight};
        const std::u32string text = U"Ag\u00e9\u20ac";
        const platform::TextExtent extent = font->Measure(text);
        fuzz_files::Check(extent.cx >= 0 && extent.cy >= 0);
        font->Draw(target, -3, 2, text, 0);
        for (std::int32_t y = 0; y < kHeight + 2 * kGuard; ++y)
            for (std::int32_t x = 0; x < kWidth + 2 * kGuard; ++x)
                if (y < kGuard || y >= kGuard + kHeight || x < kGuard || x >= kGuard + kWidth)
                    fuzz_files::Check(pixels[static_cast<std::size_t>(y * pitch + x)] == kGuardPixel);
    }
    fuzz_files::Check(platform::RemoveFontResource("Fuzz.ttf"));
    return 0;
}
