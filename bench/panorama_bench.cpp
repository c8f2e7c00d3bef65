// The view cube drawn whole in each panorama mode, at 640 x 480 and 800 x 600, side by side with a memcpy
// of the frame's bytes: the time shown is the cube's; the counter "ratio" is its time over the memcpy's
// (at most 20 wanted), "ns_per_pixel" its time per pixel, "best_ns_per_pixel" that of its fastest frame
// (steadier than the mean on a loaded machine, for comparing two builds). VELKGEN_SIMD picks the vector
// level. And the load of one panorama file, six faces decoded (under 5 ms wanted).
#include "engine/3d/frame.h"
#include "engine/3d/pixel_format.h"
#include "engine/base/file.h"
#include "game1/scene/tol_warp_faces.h"
#include "plugins/codec/codec.h"
#include "tools/hnm/hnm_writer.h"

#include "bench/memcpy_ratio.h"
#include "bench/panorama_pictures.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace {

using namespace Velkgen;
// Measures drawing the view cube and loading a panorama file, both on a Faces object: 16-bit
// surfaces filled with noise from a fixed seed, so every run draws the same pixels. Its pointer
// array refers to its own surfaces, so a Faces must not be copied or moved. CubeFrame aims a
// camera and draws through the global warpTR, whose processor class it sets first; PanoramaLoad
// writes a file and decodes it repeatedly into its faces. An initializer at the end registers both
// before main runs.
struct Faces {
    std::array<CSystemMemorySurface, kTolWarpFaceCount> surfaces;
    CSurface* pointers[kTolWarpFaceCount] = {};
    Faces() {
        std::mt19937 random(7);
        for (std::size_t i = 0; i < surfaces.size(); ++i) {
            surfaces[i].Create(kTolWarpFaceSize, kTolWarpFaceSize, CPixelFormat().SetNamed(kFormatR5G6B5));
            surfaces[i].Lock(0);
            for (std::uint32_t y = 0; y < kTolWarpFaceSize; ++y)
                for (std::uint32_t x = 0; x < kTolWarpFaceSize; ++x)
                    reinterpret_cast<std::uint16_t*>(surfaces[i].Row(y))[x] = std::uint16_t(random());
            surfaces[i].Unlock();
            pointers[i] = &surfaces[i];
        }
    }
};

void CubeFrame(benchmark::State& state, int cpuClass, int width, int height) {
    // Built once and shared by all sizes and modes. PanoramaLoad has a separate set, so the
    // pictures it decodes do not replace the noise drawn here.
    static Faces faces;
    const CPixelFormat format = CPixelFormat().SetNamed(kFormatR5G6B5);
    CSystemMemorySurface screen, copy;
    screen.Create(std::uint32_t(width), std::uint32_t(height), format);
    copy.Create(std::uint32_t(width), std::uint32_t(height), format);
    Camera camera;
    camera.SetProjection(Camera::kDefaultFieldOfView, width, height, 4, 3);
    camera.SetCenter({width * 0.5f, height * 0.5f});
    // The last column and row are given, not the size: 639 and 479 for a 640 x 480 frame.
    camera.SetViewport(ClipRect(0, 0, width - 1, height - 1));
    // A turn that shows three faces.
    camera.frame.SetOrientation(WorldFrame(),
                                Quaternion::Multiply(Quaternion::FromAxisAngle({0, 1, 0}, 0.6f),
                                                     Quaternion::FromAxisAngle({1, 0, 0}, -0.3f)));
    // warpTR is global and keeps the class after this function, so each benchmark sets its own
    // before drawing.
    warpTR.SetCpuClass(cpuClass);
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 2;
    screen.Lock(0);
    copy.Lock(0);
    // The best time starts at a billion seconds so that the first frame replaces it.
    double seconds = 0, best = 1e9;
    BenchSupport::TimeBesideMemcpy(state, copy.pixels, screen.pixels, bytes, [&] {
        // The lambda keeps its own clock because the two per-pixel counters need the time of each
        // single frame.
        const auto start = std::chrono::steady_clock::now();
        warpTR.SetSurface(&screen);
        warpTR.SetClipRect(ClipRect(0, 0, width - 1, height - 1));
        warpTR.ZBuffer(nullptr);
        warpTR.BeginScene(0);
        TolWarp_Cube.Draw(camera, faces.pointers);
        warpTR.EndScene();
        const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += frame;
        best = std::min(best, frame);
    });
    // A 640 x 480 frame has 307,200 pixels, so a fastest frame of 3.072 ms shows as 10 ns per
    // pixel.
    state.counters["best_ns_per_pixel"] = best * 1e9 / (double(width) * height);
    // The mean divides the summed frames by the iteration count, so it holds only while the helper
    // calls the lambda once per iteration. Zero iterations give 0 rather than a division by zero.
    state.counters["ns_per_pixel"] =
        state.iterations() > 0 ? seconds * 1e9 / (static_cast<double>(state.iterations()) * width * height)
                               : 0;
}

void PanoramaLoad(benchmark::State& state) {
    static Faces faces;
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/velkgen-panorama-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const std::array<HnmTool::RgbPicture, 6> pictures = BenchSupport::PanoramaPictures();
    // Written in lower case but loaded below in upper case, so on a case-sensitive file system the
    // load depends on a lookup that ignores case.
    HnmTool::WriteFile("ab0001.hnm", HnmTool::MakePanoramaFile(pictures, 80));
    Codec_RegisterBuiltIn();
    for (auto _ : state) {
        benchmark::DoNotOptimize(TolW512_Load(faces.pointers, "AB0001.HNM"));
        benchmark::ClobberMemory();
    }
    TolW512_End();
    // Returns to the earlier directory before the folder is deleted; later benchmarks would
    // otherwise start in a directory that no longer exists.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

// The integer exists only so that its initializer runs. It registers ten cube benchmarks, two
// sizes by five modes, with names such as CubeFrame640x480/warpC, and the load.
const int registered = [] {
    const struct {
        const char* name;
        int cpuClass;
    } modes[] = {{"warpC", 1}, {"warpP5", 5}, {"warpMMX", 6}, {"warpPII", 8}, {"warpK63D", 18}};
    const struct { int width, height; } sizes[] = {{640, 480}, {800, 600}};
    // The lambda copies the class and size, because the loop variables are gone by the time the
    // benchmark runs.
    for (const auto& size : sizes)
        for (const auto& m : modes)
            benchmark::RegisterBenchmark((std::string("CubeFrame") + std::to_string(size.width) + "x" +
                                          std::to_string(size.height) + "/" + m.name)
                                             .c_str(),
                                         [cpuClass = m.cpuClass, w = size.width, h = size.height](
                                             benchmark::State& s) { CubeFrame(s, cpuClass, w, h); })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
    // Uses the library's own timing: PanoramaLoad never sets an iteration time, so manual time
    // would have nothing to show.
    benchmark::RegisterBenchmark("PanoramaLoad", PanoramaLoad)->Unit(benchmark::kMillisecond);
    return 0;
}();

} // namespace
