// The plain C and K6-3D groups of the mode table.
//
// Families: a 640 x 480 quad in perspective over the whole screen, per record family (Linear and
// FastPerspective, with and without a 32-bit depth buffer, 8-bit and 16-bit textures, plain, Gouraudmono,
// Add), side by side with a memcpy of the frame. Counters: "ratio" (time over the memcpy's; wanted at most
// 25 for FastPerspective, 15 for Linear, 35 with depth or Add; K6-3D within 1.2 of C) and "ns/pixel".
//
// Scene: 10,000 small z-buffered, perspective-textured triangles, side by side with a plain reference
// rasterizer that tests edge functions at every pixel of each triangle's bounding box; "ratio" is our time
// over the reference's (wanted at most 0.5).
#include "bench/raster_family.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace RasterBench;

const int registered = [] {
    const struct {
        const char* name;
        int cpuClass;
        bool k63d;
    } groups[] = {{"C", 0, false}, {"K63D", 18, true}};
    const struct {
        const char* name;
        std::uint32_t bits;
    } variants[] = {{"", 0}, {"Gouraudmono", kStateGouraudmono}, {"Add", kStateAdd}};
    for (const auto& g : groups) {
        for (const bool perspective : {false, true})
            for (const bool depth : {false, true})
                for (const bool paletted : {false, true})
                    for (const auto& v : variants) {
                        std::uint32_t flags = kStateTextured | v.bits;
                        if (perspective)
                            flags |= kStateFastPerspective | kStateInterpolateW;
                        if (depth)
                            flags |= kStateZBuffer | kStateInterpolateW | kStateDepthZi32;
                        if (paletted)
                            flags |= kStateTexture8;
                        const std::string name = std::string("RasterGroup/") + g.name + "/" +
                                                 (depth ? "Zi32" : "") +
                                                 (paletted ? "Texture8" : "Texture16") +
                                                 (perspective ? "FastPerspective" : "Linear") + v.name;
                        benchmark::RegisterBenchmark(
                            name.c_str(),
                            [c = g.cpuClass, flags](benchmark::State& s) { Family(s, c, flags); })
                            ->UseManualTime()
                            ->Unit(benchmark::kMicrosecond);
                    }
        benchmark::RegisterBenchmark((std::string("RasterGroupScene10000/") + g.name).c_str(),
                                     [c = g.cpuClass](benchmark::State& s) { SceneBeside(s, c); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}();

} // namespace
