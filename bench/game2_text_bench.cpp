// The second game's text and colour tables.
// Text: a 2,000-character page wrapped at 601 pixels onto a 5:6:5 surface, with a font of the game's size
// read from memory and from the stream (cache warm), each beside the TrueType renderer drawing the same
// lines in the same run; the counter "ratio" is our time over the renderer's, "ns_per_char" ours.
// Colour tables: ApplyRect over a whole 640x480 surface beside a memcpy of its bytes ("ratio").
#include "bench/memcpy_ratio.h"
#include "engine/3d/surface.h"
#include "game2/core/bitmap_font.h"
#include "game2/script/color_table.h"
#include "platform/code_page.h"
#include "platform/font.h"
#include "tests/platform/system_fonts.h"
#include "tests/platform/temp_folder.h"
#include "tools/vkf/vkf_writer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds one page of French text and a bitmap font from a TrueType face, saves the font in two
// files, then times drawing, wrapping and colour-table work. The text benchmarks share a single
// TextSetup, made on the first call of Setup(), which also moves the program into a temporary
// folder so that the short file names resolve. DrawPage runs our font and the TrueType renderer
// back to back in each iteration and reports our part as the manual time. The colour-table pair
// uses a surface of its own and does not need that setup.
constexpr std::int32_t kFontPixels = 16;
constexpr std::int32_t kWrap = 601;

// Member order matters: folder must exist before working enters it, and working is destroyed
// before folder.
struct TextSetup {
    testing_files::TempFolder folder;
    testing_files::WorkingFolder working{folder.Path()};
    std::unique_ptr<platform::Font> face;
    std::string page;
    BitmapFont memoryFont;
    BitmapFont streamedFont;
    std::vector<std::u32string> lines; // the page as our wrapping breaks it

    TextSetup() {
        testing_files::CopyFont(testing_files::kLiberationSans, folder.Path() / "sans.ttf");
        platform::AddFontResource("sans.ttf");
        face = platform::Font::Create(kFontPixels, 0, "", "sans.ttf");
        const Velkgen::Tools::VkfFont font = Velkgen::Tools::VkfFromTrueType(*face, 0, 1);
        Velkgen::Tools::WriteVkf(folder / "memory.vkf", font, true);
        // The second file holds the same font padded to kMemoryLimit, so that Load leaves it on
        // the stream. The two draw benchmarks then differ in where the glyph data comes from, not
        // in what is drawn.
        Velkgen::Tools::VkfDamage pad;
        pad.padTo = BitmapFont::kMemoryLimit;
        Velkgen::Tools::WriteVkf(folder / "streamed.vkf", font, true, pad);
        memoryFont.Load("memory.vkf", BitmapFont::European);
        streamedFont.Load("streamed.vkf", BitmapFont::European);
        const char* words[] = {"Le",         "vieux",      "portail",    "grince",     "sous", "la",
                               "lune,",      "et",         "l'\xe9tang", "garde",      "ses",  "secrets",
                               "d\xe9j\xe0", "oubli\xe9s", "du",         "ch\xe2teau."};
        // Every sixteenth word is followed by a newline, the others by a space. The loop
        // overshoots 2,000 bytes, and the resize after it trims the page to exactly that.
        for (std::size_t i = 0; page.size() < 2000; ++i) {
            page.append(words[i % 16]);
            page.push_back(i % 16 == 15 ? '\n' : ' ');
        }
        page.resize(2000);
        memoryFont.Layout(page.c_str());
        std::vector<std::int32_t> starts;
        const std::int32_t count = memoryFont.BreakLines(page.c_str(), kWrap, starts);
        for (std::int32_t i = 0; i < count; ++i) {
            std::u32string line;
            // Line i runs from starts[i] up to, not including, starts[i + 1], so starts must hold
            // count + 1 entries. The cast to unsigned char keeps bytes such as 0xE9 from becoming
            // negative before the lookup.
            for (std::int32_t c = starts[i]; c < starts[i + 1]; ++c)
                if (page[c] != '\n')
                    line += platform::AnsiCodePageToUnicode(static_cast<unsigned char>(page[c]));
            lines.push_back(line);
        }
    }
};

TextSetup& Setup() {
    static TextSetup setup;
    return setup;
}

void DrawPage(benchmark::State& state, BitmapFont& font) {
    TextSetup& setup = Setup();
    Velkgen::CSystemMemorySurface surface;
    surface.Create(640, 480, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
    std::vector<std::uint16_t> peerPixels(640 * 480);
    const platform::PixelTarget16 peer{peerPixels.data(), 640, 640, 480};
    // The same colour as DrawText gets, packed by hand: 208 gives 26, 224 gives 56 and 240 gives
    // 30, together 0xD71E.
    const std::uint16_t pixel = ((208 >> 3) << 11) | ((224 >> 2) << 5) | (240 >> 3);
    using Clock = std::chrono::steady_clock;
    double ours = 0, theirs = 0;
    // One untimed draw fills the glyph cache, so the streamed font is measured warm.
    font.DrawText(setup.page.c_str(), 10, 10 + setup.face->Ascent(), 208, 224, 240, surface, true, kWrap);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        font.DrawText(setup.page.c_str(), 10, 10 + setup.face->Ascent(), 208, 224, 240, surface, true, kWrap);
        const auto t1 = Clock::now();
        // The renderer gets lines that TextSetup has already broken and converted, so its time
        // includes no wrapping. It steps by our font's line height to keep the same spacing.
        for (std::size_t i = 0; i < setup.lines.size(); ++i)
            setup.face->Draw(peer, 10, 10 + static_cast<std::int32_t>(i) * font.GetLineHeight(),
                             setup.lines[i], pixel);
        const auto t2 = Clock::now();
        // Makes the compiler treat the drawn pixels as read, so the writes cannot be dropped.
        benchmark::ClobberMemory();
        const double mine = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(mine);
        ours += mine;
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    // For example, 0.02 s over 100 iterations of 2,000 characters is 100 ns each.
    state.counters["ns_per_char"] = ours * 1e9 / (double(state.iterations()) * double(setup.page.size()));
}

void BM_DrawTextFromMemory(benchmark::State& state) {
    DrawPage(state, Setup().memoryFont);
}
BENCHMARK(BM_DrawTextFromMemory)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DrawTextStreamedWarm(benchmark::State& state) {
    DrawPage(state, Setup().streamedFont);
}
BENCHMARK(BM_DrawTextStreamedWarm)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LayoutAndWrap(benchmark::State& state) {
    TextSetup& setup = Setup();
    std::vector<std::int32_t> starts;
    for (auto _ : state) {
        setup.memoryFont.Layout(setup.page.c_str());
        benchmark::DoNotOptimize(setup.memoryFont.BreakLines(setup.page.c_str(), kWrap, starts));
    }
    // The library multiplies the page size by the iterations, divides by the measured time and
    // inverts the result, which leaves time per character.
    state.counters["ns_per_char"] =
        benchmark::Counter(double(setup.page.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LayoutAndWrap)->Unit(benchmark::kMicrosecond);

void ApplyRect(benchmark::State& state, std::uint32_t format) {
    ColorTable table;
    table.BuildBlend(16, 16, 32, 66);
    Velkgen::CSystemMemorySurface surface;
    surface.Create(640, 480, Velkgen::CPixelFormat().SetNamed(format));
    // Held through all the rounds, because surface.pixels is handed to the memcpy side as a bare
    // pointer.
    Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockReadWrite);
    std::vector<std::uint16_t> copy(640 * 480);
    BenchSupport::TimeBesideMemcpy(state, copy.data(), surface.pixels, copy.size() * 2,
                                   [&] { table.ApplyRect(surface, 0, 0, 640, 480, false); });
    state.counters["ns_per_pixel"] = benchmark::Counter(
        640.0 * 480.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ColorTableApplyRect565(benchmark::State& state) {
    ApplyRect(state, Velkgen::kFormatR5G6B5);
}
BENCHMARK(BM_ColorTableApplyRect565)->UseManualTime();

void BM_ColorTableApplyRect555(benchmark::State& state) {
    ApplyRect(state, Velkgen::kFormatR5G5B5);
}
BENCHMARK(BM_ColorTableApplyRect555)->UseManualTime();

} // namespace
