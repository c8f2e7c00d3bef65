// The first game from its start to its first picture of a view: the program runs headless as a child on a
// world of one view, its first player picked on the player page, and ends just after that view's first
// frame (the close button a few 60 Hz frames later on its virtual clock). Beside it, in the same run, the
// load of that view's panorama file: the counter "ratio" is the whole run over one load (at most 3
// wanted).
#include "engine/base/disc.h"
#include "engine/base/file.h"
#include "game1/scene/tol_warp_faces.h"
#include "plugins/codec/codec.h"
#include "tests/game1/startup/startup_world.h"
#include "tests/platform/child_process.h"
#include "tools/hnm/hnm_writer.h"

#include "bench/panorama_pictures.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace Velkgen;

void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The start-up tests' world, its view's panorama on the disc; the first player picked on the player page,
// then the close button a few 60 Hz frames after the view is entered.
bool MakeWorld(const std::filesystem::path& root) {
    try {
        startup_testing::WriteStartupWorld(root / "game", root / "cdrom", "ab0001.hnm");
    } catch (const std::exception&) {
        return false;
    }
    const std::array<HnmTool::RgbPicture, 6> pictures = BenchSupport::PanoramaPictures();
    const auto file = HnmTool::MakePanoramaFile(pictures, 80);
    Write(root / "cdrom/Datas_T2/warp/ab0001.hnm", std::string(file.begin(), file.end()));
    Write(root / "input.txt", std::string(startup_testing::kPickFirstPlayer) + "0.55 close\n");
    std::filesystem::create_directories(root / "config");
    return true;
}

// Loads of the view's panorama file from the disc folder, as the game names it.
double LoadSeconds(const std::filesystem::path& root) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(root);
    const std::string panorama = "cdrom\\Datas_T2\\warp\\AB0001.HNM";
    std::array<CSystemMemorySurface, kTolWarpFaceCount> surfaces;
    CSurface* faces[kTolWarpFaceCount] = {};
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
        surfaces[i].Create(kTolWarpFaceSize, kTolWarpFaceSize, CPixelFormat().SetNamed(kFormatR5G6B5));
        faces[i] = &surfaces[i];
    }
    Codec_RegisterBuiltIn();
    // The first load binds the codec; a file that does not open is no measure.
    if (!TolW512_Load(faces, panorama)) {
        std::filesystem::current_path(previous);
        return 0;
    }
    constexpr int kLoads = 10;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kLoads; ++i)
        benchmark::DoNotOptimize(TolW512_Load(faces, panorama));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    TolW512_End();
    std::filesystem::current_path(previous);
    return took.count() / kLoads;
}

bool EnteredTheView(const std::filesystem::path& log) {
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("------- Warp ab0001.hnm -------") != std::string::npos;
}

void StartupToFirstFrame(benchmark::State& state) {
    char folder[] = "/tmp/velkgen-startup-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::filesystem::path root = folder;
    if (!MakeWorld(root)) {
        state.SkipWithError("the world cannot be made");
        return;
    }
    const std::map<std::string, std::string> environment = {
        {"VELKGEN_BACKEND", "headless"},
        {"VELKGEN_VSYNC", "on"},
        {"VELKGEN_DISC_DRIVES", (root / "cdrom").string()},
        {"VELKGEN_INPUT_FILE", (root / "input.txt").string()},
        {"XDG_CONFIG_HOME", (root / "config").string()},
    };
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const testing_files::ChildResult result =
            testing_files::RunChild(TOLVAREN2_PROGRAM, (root / "game").string(), environment);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (result.exitCode != 0 || !EnteredTheView(root / "game/tolvaren2.log")) {
            state.SkipWithError(
                ("tolvaren2 did not show its view; it ended with " + std::to_string(result.exitCode))
                    .c_str());
            break;
        }
        state.SetIterationTime(took.count());
        total += took.count();
    }
    const double load = LoadSeconds(root);
    if (state.iterations() > 0 && load > 0) {
        state.counters["load_ms"] = load * 1e3;
        state.counters["ratio"] = total / static_cast<double>(state.iterations()) / load;
    }
    std::filesystem::remove_all(root);
}

const int registered = [] {
    benchmark::RegisterBenchmark("StartupToFirstFrame", StartupToFirstFrame)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return 0;
}();

} // namespace
