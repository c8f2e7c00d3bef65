// The first game's display work each tick: the 640x480 to 800x600 enlargement side by side with a memcpy
// of the 800x600 frame (counter "ratio": enlargement / memcpy, at most 6 wanted), and a 60-character line
// of text printed and measured with its glyphs cached (under 50 microseconds wanted for the print).
#include "engine/3d/surface.h"
#include "engine/base/display_scale.h"
#include "engine/base/report.h"
#include "engine/base/tol_font.h"

#include "bench/memcpy_ratio.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace {

using ScaleFunction = void (*)(const std::uint16_t*, std::int32_t, std::uint16_t*, std::int32_t);

void Enlargement(benchmark::State& state, ScaleFunction scale) {
    std::vector<std::uint16_t> source(640 * 480), frame(800 * 600), copy(800 * 600);
    std::mt19937 random(1);
    for (auto& p : source)
        p = static_cast<std::uint16_t>(random());
    BenchSupport::TimeBesideMemcpy(state, copy.data(), frame.data(), frame.size() * 2,
                                   [&] { scale(source.data(), 640, frame.data(), 800); });
}
BENCHMARK_CAPTURE(Enlargement, r5g5b5, TolDisplay_ScaleTo800x600_555)->UseManualTime();
BENCHMARK_CAPTURE(Enlargement, r5g6b5, TolDisplay_ScaleTo800x600_565)->UseManualTime();

// The game's default font, from Debian's metric twin of the common Windows sans face.
struct Fonts {
    std::filesystem::path root;
    Fonts() {
        root = std::filesystem::temp_directory_path() / ("velkgen-bench-fonts-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "loc");
        std::filesystem::copy_file("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                                   root / "loc" / "Arial.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
        std::ofstream(root / "loc" / "Font.txt") << "[Font]\r\nNameID TolFT_Default\r\n[EndFont]\r\n";
        std::filesystem::current_path(root);
        TolFont_MainInit();
        if (TolFont_GetRegistry().empty())
            std::abort();
    }
    ~Fonts() {
        TolFont_EndAll();
        std::error_code error;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
        std::filesystem::remove_all(root, error);
    }
};

constexpr const char* kLine = "Le sphinx de quartz noir juge mon voeu, puis dit: bienvenue!";
static_assert(std::char_traits<char>::length(kLine) == 60);

void LoadFonts() {
    static Fonts fonts;
}

void PrintLine(benchmark::State& state) {
    LoadFonts();
    Velkgen::CSystemMemorySurface surface;
    surface.Create(640, 480, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
    TolFont_PrintBeginOn(surface, kTolFontDefault, 0x00ffffff);
    TolFont_PrintAt(10, 200, kLine); // the glyphs are cached from here on
    for (auto _ : state) {
        TolFont_PrintAt(10, 200, kLine);
        benchmark::ClobberMemory();
    }
    TolFont_PrintEnd();
}
BENCHMARK(PrintLine);

void MeasureLine(benchmark::State& state) {
    LoadFonts();
    Velkgen::CSystemMemorySurface surface;
    surface.Create(640, 480, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
    TolFont_PrintBeginOn(surface, kTolFontDefault, 0x00ffffff);
    platform::TextExtent size;
    TolFont_GetTextSize(kLine, 60, size);
    for (auto _ : state) {
        TolFont_GetTextSize(kLine, 60, size);
        benchmark::DoNotOptimize(size);
    }
    TolFont_PrintEnd();
}
BENCHMARK(MeasureLine);

} // namespace
