// Reading a scene database of about 4 MB (20 meshes of 5,000 faces; 200 nodes, each with an animation of
// 100 spline keys of each kind) from a stream in memory, side by side with one read of the same bytes
// from the same stream. The time shown is the database's; the counter "ratio" is its time over the plain
// read's (at most 4 wanted).
#include "engine/3d/db_reader.h"
#include "tools/db/db_shapes.h"
#include "tools/db/db_writer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Velkgen;

// Pads the number to three digits: 7 gives mesh007. i must be 0 to 999, since with four digits the
// unsigned 3 - size wraps round and the string constructor throws.
std::string Name(const char* kind, int i) {
    std::string digits = std::to_string(i);
    return kind + std::string(3 - digits.size(), '0') + digits;
}

std::vector<std::uint8_t> LargeDatabase() {
    Tools::DbFile file;
    for (int m = 0; m < 20; ++m) {
        // 51 rings of 50 segments: 5,000 faces over 2,652 positions.
        DbMeshRecord sphere = Tools::SphereMesh(Name("mesh", m), "skin", 10.0f + m, 51, 50);
        // Just these fields are taken over from the sphere; the rest of the record keeps its
        // defaults and is written that way.
        DbMeshRecord mesh;
        mesh.name = sphere.name;
        mesh.boundingVolume = sphere.boundingVolume;
        mesh.vertexCount = sphere.vertexCount;
        mesh.faceCount = sphere.faceCount;
        mesh.cornerCount = sphere.cornerCount;
        mesh.materialNames = sphere.materialNames;
        mesh.positions = sphere.positions;
        mesh.faceMaterials = sphere.faceMaterials;
        mesh.indices = sphere.indices;
        file.meshes.push_back({mesh.name, Tools::kDbMeshVersion, mesh, {}});
    }
    for (int n = 0; n < 200; ++n) {
        DbNodeRecord node;
        node.name = Name("node", n);
        // Ten nodes share each mesh: node003 and node023 both use mesh003.
        node.meshName = Name("mesh", n % 20);
        // A tree with up to four children a node: nodes 1 to 4 hang from node000, node 5 from
        // node001. The parent's number is always the lower one, so parents are added to the file
        // before their children.
        node.parentName = n == 0 ? std::string() : Name("node", (n - 1) / 4);
        file.nodes.push_back({node.name, Tools::kDbNodeVersion, node});
        DbAnimationRecord animation;
        animation.name = node.name;
        animation.frameCount = 100;
        // Three lists of 100 keys, at frames 0 to 99, make 60,000 keys over the 200 animations.
        for (int k = 0; k < 100; ++k) {
            const float f = static_cast<float>(k);
            animation.splineRotationKeys.push_back(
                {k, {0, 0, 0, 1}, {0, f, 0, 1}, {f, 0, 0, 1}, 0, {1, 0, 0, 0, 0}});
            animation.splineScaleKeys.push_back({k, {1, 1, 1}, {}});
            animation.splinePositionKeys.push_back({k, {f, 0, 0}, {1, 0, 0}, {1, 0, 0}, {}});
        }
        file.animations.push_back({animation.name, Tools::kDbAnimationVersion, animation});
    }
    return Tools::WriteDbFile(file).bytes;
}

void ReadLargeDatabase(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::vector<std::uint8_t> bytes = LargeDatabase();
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    std::vector<char> plain(bytes.size());
    double ours = 0, read = 0;
    for (auto _ : state) {
        // A fresh database each round; its construction and destruction fall outside t0 to t1.
        DataBase db;
        // A read that hit the end may leave the stream failed, and seekg does nothing on a failed
        // stream, so the flags are cleared first.
        stream.clear();
        stream.seekg(0);
        const auto t0 = Clock::now();
        ReadDataBase(stream, db, "bench.db");
        const auto t1 = Clock::now();
        stream.clear();
        stream.seekg(0);
        const auto t2 = Clock::now();
        // The buffer is already allocated, so this times the copying out of the stream alone.
        stream.read(plain.data(), static_cast<std::streamsize>(plain.size()));
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize(plain.data());
        benchmark::DoNotOptimize(db.animations.size());
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(seconds);
        ours += seconds;
        read += std::chrono::duration<double>(t3 - t2).count();
    }
    // The ratio is taken over the summed times, not averaged per round: 12 ms against 4 ms in
    // total gives 3.
    state.counters["ratio"] = read > 0 ? ours / read : 0;
    state.counters["megabytes"] = static_cast<double>(bytes.size()) / (1 << 20);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(ReadLargeDatabase)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
