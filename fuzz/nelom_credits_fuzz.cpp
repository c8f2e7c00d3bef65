// Any bytes as the second game's credits: the part before the first NUL byte is the credits text, the
// rest its table of names. Every line of the layout takes 0 or more screen lines up to the end mark;
// every screen line drawn lies in the window with a colour of its ramp, file lines in order; and once
// the whole text has passed the window the credits are finished.
#include "fuzz/scratch_folder.h"
#include "game2/core/bitmap_font.h"
#include "game2/screens/credits_screen.h"
#include "tools/vkf/vkf_writer.h"

#include <cstdint>
#include <string>

using fuzz_files::Check;

namespace {

// Game font 1, written once into the scratch folder and loaded.
bool LoadFont() {
    static const bool loaded = [] {
        const fuzz_files::InsideScratchFolder inside;
        const Velkgen::Tools::VkfFont font =
            Velkgen::Tools::VkfSynthetic(Velkgen::Tools::VkfGlyphCount(0), 10, 2, 0);
        return Velkgen::Tools::WriteVkf("font01.vkf", font, true) &&
               GameFonts[0].Load("font01.vkf", BitmapFont::European);
    }();
    return loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!LoadFont())
        return 0;
    const fuzz_files::InsideScratchFolder inside;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find('\0');
    fuzz_files::WriteScratchFile("fuzz.cr0", bytes.substr(0, split));
    fuzz_files::WriteScratchFile("fuzz.crd",
                                 split == std::string::npos ? "[1]\nA\n" : bytes.substr(split + 1));
    CreditsScreen credits;
    if (!credits.OpenText("fuzz.cr0", "fuzz.crd"))
        return 0;
    const std::int32_t h = credits.GetLineHeight();
    std::int32_t total = 0;
    std::int32_t i = 0;
    for (; i < CreditsScreen::kMaxLines && credits.GetLineCount(i) >= 0; ++i)
        total += credits.GetLineCount(i);
    for (; i < CreditsScreen::kMaxLines; ++i)
        Check(credits.GetLineCount(i) == -1);
    Check(total == credits.GetTotalLines());
    const std::int32_t end = (total + 1) * h + 316;
    for (std::int32_t scroll = 0; scroll <= end; scroll += 151) {
        credits.ScrollTo(scroll);
        credits.DrawText();
        std::int32_t previous = -1;
        for (const CreditsScreen::DrawnLine& line : credits.LastDrawn()) {
            Check(line.baseline >= 80 && line.baseline < h + 395);
            Check(line.fileLine >= previous && line.fileLine < CreditsScreen::kMaxLines);
            previous = line.fileLine;
            Check(line.x == 80 || credits.GetLineWidth(line.fileLine) >= 0);
        }
        Check(!credits.IsFinished() || scroll > end - h);
    }
    credits.ScrollTo(end);
    credits.DrawText();
    Check(credits.IsFinished());
    credits.Leave();
    return 0;
}
