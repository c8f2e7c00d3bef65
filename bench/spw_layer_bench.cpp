// The second game's view animations. SpwLayer::Update with 16 visible 128 x 128 animations over two faces,
// half of them overlapping others, every one repainted, beside a memcpy of three times their pixel bytes
// (restore, save, draw): at most 3 times wanted ("ratio"). The first hover over the 16 (FindSpwAt building
// the point caches), reported. The view frame at 640 x 480, turning, with the 16 animations and a hover
// legend shown, beside a memcpy of the frame, and the bare cube frame beside the same memcpy in the same
// run: at most the cube's ratio + 10 wanted ("over_cube"); the time per pixel reported. UnpackLz of a 1 MiB
// bank beside zlib's inflate of the same bytes deflated at level 6: no slower wanted ("ratio" at most 1).
#include "bench/memcpy_ratio.h"
#include "engine/media/spr.h"
#include "engine/scene/wam_records.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/legend_file.h"
#include "game2/core/text_table.h"
#include "game2/core/unpack_lz.h"
#include "game2/scenes/warp_view.h"
#include "game2/sound/pausable_clock.h"
#include "plugins/blitter/blitter.h"
#include "tests/platform/temp_folder.h"
#include "tools/lz/lz_writer.h"
#include "tools/spw/spw_writer.h"
#include "tools/vkf/vkf_writer.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Velkgen;
namespace fs = std::filesystem;

constexpr int kSize = 128;
constexpr int kCount = 16;

// A character of size x size: an opaque body and clear corners; the frame shifts its colours.
SpwTool::RgbaPicture Character(int frame) {
    SpwTool::RgbaPicture picture(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            std::uint8_t* p = picture.At(x, y);
            p[0] = static_cast<std::uint8_t>(x * 2 + frame * 40);
            p[1] = static_cast<std::uint8_t>(y * 2);
            p[2] = static_cast<std::uint8_t>(x + y + frame * 90);
            const int dx = x - kSize / 2, dy = y - kSize / 2;
            p[3] = dx * dx + dy * dy < kSize * kSize / 4 ? 255 : 0;
        }
    return picture;
}

// Animation n: on the front face (n < 8) or the right face; four in a row along the top, and four a
// row lower, shifted by half a picture, each over two of the first row.
std::vector<std::uint8_t> Bank(int n) {
    const int face = n < 8 ? 0 : 5, i = n % 8, col = i % 4;
    const bool lower = i >= 4;
    std::vector<SpwTool::SpwFrame> frames(2);
    for (int f = 0; f < 2; ++f) {
        SpwTool::SpwFacePicture& at =
            frames[static_cast<std::size_t>(f)].faces[static_cast<std::size_t>(face)];
        at.present = true;
        at.picture = Character(f);
        at.left = col * kSize + (lower ? kSize / 2 : 0) - (lower && col == 3 ? kSize : 0);
        at.top = 160 + (lower ? kSize / 2 : 0);
    }
    // Runs of colour words, as the characters are stored.
    SpwTool::SpwOptions options;
    options.variant = 28;
    options.trailer = true;
    return SpwTool::BuildSpw(frames, options);
}

std::string BankName(int n) {
    return "Data\\Spw\\B" + std::to_string(n) + ".spw";
}

struct Files {
    testing_files::TempFolder folder;
    testing_files::WorkingFolder working{folder.Path()};
    Files() {
        fs::create_directories(folder.Path() / "Data" / "Spw");
        for (int n = 0; n < kCount; ++n) {
            const std::vector<std::uint8_t> bytes = Bank(n);
            testing_files::WriteFile(folder.Path() / "Data" / "Spw" / ("B" + std::to_string(n) + ".spw"),
                                     std::string(bytes.begin(), bytes.end()));
        }
        // The legend of the animations, its message and the font it is drawn in.
        testing_files::WriteFile(folder.Path() / "legend.txt", "{S\r\n[Fire]\r\nfire.htm\r\n13\r\n{O\r\n");
        testing_files::WriteFile(folder.Path() / "msg.txt", "[13]\r\nThe sacred fire\r\n");
        Tools::WriteVkf((folder.Path() / "font01.vkf").string(),
                        Tools::VkfSynthetic(Tools::VkfGlyphCount(0), 10, 2, 0), true);
        GameClock.Init();
        Blitter_RegisterBuiltIn();
        Spr_InitForProgram(Program::Nelom, kSprVersionNelom, kSprRgb565, nullptr);
        GameLegendFile.Open("legend.txt");
        MessageTable.Load("msg.txt");
        GameFonts[0].Load("font01.vkf", BitmapFont::European);
    }
};

Files& TheFiles() {
    static Files files;
    return files;
}

void Fill(CSurface& surface) {
    SurfaceLock lock(surface, kSurfaceLockWrite);
    for (std::uint32_t y = 0; y < surface.height; ++y)
        for (std::uint32_t x = 0; x < surface.width; ++x)
            reinterpret_cast<std::uint16_t*>(surface.Row(y))[x] = static_cast<std::uint16_t>(x * 31 + y * 7);
}

void BM_SpwLayerUpdate(benchmark::State& state) {
    TheFiles();
    std::array<CSystemMemorySurface, 6> faces;
    std::array<CSurface*, 6> pointers{};
    for (std::size_t f = 0; f < 6; ++f) {
        faces[f].Create(512, 512, CPixelFormat().SetNamed(kFormatR5G6B5));
        Fill(faces[f]);
        pointers[f] = &faces[f];
    }
    SpwLayer layer;
    layer.spwFaces = pointers.data();
    for (int n = 0; n < kCount; ++n)
        if (layer.AddSpw(BankName(n).c_str(), kSpwLoop, -1, true) < 0)
            state.SkipWithError("an animation did not load");
    const std::size_t bytes = 3u * kCount * kSize * kSize * 2;
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    BenchSupport::TimeBesideMemcpy(state, to.data(), from.data(), bytes, [&] { layer.Update(); });
    layer.RemoveAllSpw();
}
BENCHMARK(BM_SpwLayerUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond);

struct View {
    WarpView view;
    CSystemMemorySurface screen;
    objet_spw definition{};
    animation entry{};
    View() {
        TheFiles();
        view.InitCamera(640, 480);
        view.LoadJpgPanorama(nullptr);
        screen.Create(640, 480, CPixelFormat().SetNamed(kFormatR5G6B5));
        std::strcpy(definition.name, "Fire");
        definition.kind = kObjetSpwZone;
        entry.state = 'A';
        entry.number = 1;
        view.SetAlpha(kViewPi / 4);
        view.SetBeta(0.1);
    }
    void Show() {
        for (int n = 0; n < kCount; ++n) {
            const std::int32_t slot = view.AddSpw(BankName(n).c_str(), kSpwLoop, -1, true);
            ViewSpwAnim* anim = view.GetViewSpw(slot);
            if (anim == nullptr)
                continue;
            anim->Attach(&definition, &entry);
            anim->legendEnabled = true;
        }
    }
};

void BM_FirstHoverOverSixteen(benchmark::State& state) {
    View v;
    v.view.UpdateCamera(v.screen);
    for (auto _ : state) {
        state.PauseTiming();
        v.view.RemoveAllSpw();
        v.Show();
        state.ResumeTiming();
        bool above = false;
        benchmark::DoNotOptimize(v.view.FindSpwAt(320, 240, &above));
    }
    v.view.RemoveAllSpw();
}
BENCHMARK(BM_FirstHoverOverSixteen)->Iterations(100)->Unit(benchmark::kMicrosecond);

void BM_ViewFrameBesideTheCube(benchmark::State& state) {
    View full, bare;
    full.Show();
    using Clock = std::chrono::steady_clock;
    const std::size_t bytes = 640 * 480 * 2;
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    double frameTime = 0, cubeTime = 0, copyTime = 0, turn = 0;
    bool legend = true;
    for (auto _ : state) {
        turn += 0.002;
        full.view.SetAlpha(kViewPi / 4 + 0.1 * std::sin(turn));
        bare.view.SetAlpha(kViewPi / 4 + 0.1 * std::sin(turn));
        const auto t0 = Clock::now();
        full.view.UpdateCamera(full.screen);
        full.view.OnMouseOver(320, 240);
        MbString page;
        legend = DrawHoverLegend(full.view, full.screen, page) && legend;
        const auto t1 = Clock::now();
        bare.view.UpdateCamera(bare.screen);
        const auto t2 = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(a);
        frameTime += a;
        cubeTime += std::chrono::duration<double>(t2 - t1).count();
        copyTime += std::chrono::duration<double>(t3 - t2).count();
    }
    if (!legend)
        state.SkipWithError("no legend was shown");
    const double frameRatio = copyTime > 0 ? frameTime / copyTime : 0;
    const double cubeRatio = copyTime > 0 ? cubeTime / copyTime : 0;
    state.counters["ratio"] = frameRatio;
    state.counters["cube_ratio"] = cubeRatio;
    state.counters["over_cube"] = frameRatio - cubeRatio;
    state.counters["ns_per_pixel"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 640 * 480,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    full.view.RemoveAllSpw();
}
BENCHMARK(BM_ViewFrameBesideTheCube)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A bank of a little over 1 MiB: characters of many frames on two faces.
std::vector<std::uint8_t> MegabyteBank() {
    std::vector<SpwTool::SpwFrame> frames;
    std::vector<std::uint8_t> bank;
    for (int f = 0; bank.size() < (1u << 20); ++f) {
        SpwTool::SpwFrame frame;
        for (int face : {0, 5}) {
            SpwTool::SpwFacePicture& at = frame.faces[static_cast<std::size_t>(face)];
            at.present = true;
            at.picture = Character(f * 2 + face);
            at.left = (f * 7) % 300;
            at.top = 100;
        }
        frames.push_back(std::move(frame));
        if (f % 8 == 7)
            bank = SpwTool::BuildSpw(frames, {});
    }
    return bank;
}

void BM_UnpackLzBesideInflate(benchmark::State& state) {
    const std::vector<std::uint8_t> bank = MegabyteBank();
    const std::vector<std::uint8_t> packed = LzTool::PackLzStream(bank, LzTool::LzMode::Greedy);
    uLongf deflatedSize = compressBound(static_cast<uLong>(bank.size()));
    std::vector<std::uint8_t> deflated(deflatedSize);
    compress2(deflated.data(), &deflatedSize, bank.data(), static_cast<uLong>(bank.size()), 6);
    deflated.resize(deflatedSize);
    std::vector<std::uint8_t> ours(bank.size()), theirs(bank.size());
    bool same = true;
    BenchSupport::TimeBesideReference(
        state,
        [&] {
            same = UnpackLz(packed.data(), packed.size(), ours.data(), ours.size()) ==
                       static_cast<std::int32_t>(bank.size()) &&
                   same;
        },
        [&] {
            uLongf size = static_cast<uLongf>(theirs.size());
            same = uncompress(theirs.data(), &size, deflated.data(), static_cast<uLong>(deflated.size())) ==
                       Z_OK &&
                   same;
        });
    if (!same || ours != bank || theirs != bank)
        state.SkipWithError("an unpack did not give the bank back");
    state.counters["packed_bytes"] = static_cast<double>(packed.size());
    state.counters["deflated_bytes"] = static_cast<double>(deflated.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bank.size()));
}
BENCHMARK(BM_UnpackLzBesideInflate)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
