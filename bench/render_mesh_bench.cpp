// The per-frame animation of 100 nodes (256 keys of each kind) beside the same key lookups
// (std::lower_bound) and interpolations with Eigen's slerp written to the same frames: counter "ratio"
// (at most 1.5 wanted) and "allocations" per frame (0 wanted). And the compilation with the split of a
// 20,000-face mesh beside a memcpy of the bytes the compiled mesh holds: counter "ratio" (at most 30).
#include "bench/memcpy_ratio.h"
#include "engine/3d/animation_track.h"
#include "engine/3d/render_mesh.h"
#include "tools/db/db_shapes.h"

#include <Eigen/Geometry>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

namespace {
// Measures two engine jobs, each beside a peer in the same run, and counts heap use by replacing
// the global operator new. Tracks makes the random key data; each pass of the animation benchmark
// applies all tracks with the engine, then with ApplyPeer, at the same time x and to the same
// frames. The counter is read just before and after the engine's half, so only the difference
// matters. The mesh benchmark compiles once to learn the result's size, then times further
// compiles beside a copy of that many bytes.
std::atomic<std::size_t> allocations{0};
} // namespace

// The sanitizer owns the allocation functions: there the allocations are not counted.
#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size) {
    ++allocations;
    // malloc may return null for a size of zero, which would look like a failure here, so one byte
    // is requested instead.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
// The counting operator new above takes its blocks from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
// The sized form must also end in free, since every block it is given came from malloc.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
#endif

namespace {

using namespace Velkgen;

constexpr int kNodes = 100;
constexpr int kKeys = 256;

// The seed is fixed, so every run animates the same keys. Key k has time 2 * k, so the times run
// from 0 to 510.
std::vector<AnimationTrack> Tracks() {
    std::mt19937 random(143);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<AnimationTrack> tracks(kNodes);
    for (AnimationTrack& t : tracks) {
        DbAnimationRecord a;
        for (int k = 0; k < kKeys; ++k) {
            // Eigen's constructor takes w first, while the record's keys are filled in the order
            // x, y, z, w.
            Eigen::Quaternionf q(u(random), u(random), u(random), u(random));
            // Slerp is defined on unit quaternions, and four random numbers do not form one.
            q.normalize();
            a.rotationKeys.push_back({2 * k, {q.x(), q.y(), q.z(), q.w()}});
            a.positionKeys.push_back({2 * k, {u(random), u(random), u(random)}});
            // The scale lies between 0.5 and 2.5, so it never reaches zero or turns negative.
            a.scaleKeys.push_back({2 * k, {1.5f + u(random), 0, 0}});
        }
        BuildAnimationTrack(a, t);
    }
    return tracks;
}

// Index of the first key whose time is not below x: 0.5 gives 1, between the keys at 0 and 2, and
// exactly 4 gives 2. A time past the last key gives keys.size().
template <class Key> std::size_t After(const std::vector<Key>& keys, float x) {
    return static_cast<std::size_t>(
        std::lower_bound(keys.begin(), keys.end(), x, [](const Key& k, float t) { return k.time < t; }) -
        keys.begin());
}

// The peer: the same lookups and interpolations, Eigen's slerp, inside the keys.
void ApplyPeer(const AnimationTrack& t, float x, Frame3D& frame) {
    const Frame3D& parent = *frame.Parent();
    // Both i - 1 and i must be valid indices, so x must be above the first key's time and not
    // above the last one's. The caller keeps x from 0.5 to 509, inside 0 to 510.
    std::size_t i = After(t.rotationKeys, x);
    const RotationKey &r0 = t.rotationKeys[i - 1], &r1 = t.rotationKeys[i];
    const Eigen::Quaternionf q =
        Eigen::Quaternionf(r0.value.w, r0.value.x, r0.value.y, r0.value.z)
            .slerp((x - r0.time) / (r1.time - r0.time),
                   Eigen::Quaternionf(r1.value.w, r1.value.x, r1.value.y, r1.value.z));
    frame.SetOrientation(parent, {q.x(), q.y(), q.z(), q.w()});
    i = After(t.positionKeys, x);
    const PositionKey &p0 = t.positionKeys[i - 1], &p1 = t.positionKeys[i];
    // The fraction of the way from p0 to p1: x = 0.5 between the times 0 and 2 gives 0.25.
    const float f = (x - p0.time) / (p1.time - p0.time);
    frame.SetPosition(parent, Vec3::Add(p0.value, Vec3::Sub(p1.value, p0.value) * f));
    i = After(t.scaleKeys, x);
    const ScaleKey &s0 = t.scaleKeys[i - 1], &s1 = t.scaleKeys[i];
    frame.SetScale(parent, s0.scale + (s1.scale - s0.scale) * (x - s0.time) / (s1.time - s0.time));
}

void ApplyAnimationTracks(benchmark::State& state) {
    const std::vector<AnimationTrack> tracks = Tracks();
    Frame3D root;
    std::vector<std::unique_ptr<Frame3D>> frames;
    // Each frame is built on root, which is declared before the vector and therefore destroyed
    // after it.
    for (int n = 0; n < kNodes; ++n)
        frames.push_back(std::make_unique<Frame3D>(root, Vec3{}, Quaternion::Identity(), 1.0f));
    using Clock = std::chrono::steady_clock;
    double ours = 0, peer = 0;
    std::size_t allocated = 0;
    float x = 0.5f;
    for (auto _ : state) {
        // The time goes 0.5, 1.87, 3.24 and so on, falling at changing places between keys. It
        // starts again at 0.5 before it would pass 2 * 256 - 3 = 509, which keeps ApplyPeer inside
        // its keys.
        x = x + 1.37f > 2 * kKeys - 3 ? 0.5f : x + 1.37f;
        const auto t0 = Clock::now();
        const std::size_t before = allocations;
        for (int n = 0; n < kNodes; ++n)
            ApplyAnimationTrack(tracks[n], x, *frames[n], 7);
        // Taken before the peer runs, so the peer's allocations are left out.
        allocated += allocations - before;
        const auto t1 = Clock::now();
        for (int n = 0; n < kNodes; ++n)
            ApplyPeer(tracks[n], x, *frames[n]);
        const auto t2 = Clock::now();
        benchmark::ClobberMemory();
        const double mine = std::chrono::duration<double>(t1 - t0).count();
        // Only the engine's half is reported as the iteration time; this needs UseManualTime at
        // the registration.
        state.SetIterationTime(mine);
        ours += mine;
        peer += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    // In an address sanitizer build the counting operator new is left out, so a 0 there says
    // nothing.
    state.counters["allocations"] = static_cast<double>(allocated) / static_cast<double>(state.iterations());
}
BENCHMARK(ApplyAnimationTracks)->UseManualTime()->Unit(benchmark::kMicrosecond);

template <class A> std::size_t BytesOf(const A& a) {
    return a.size() * sizeof(typename A::value_type);
}

void CompileSplitMesh(benchmark::State& state) {
    // 101 rings of 100 segments: 20,000 faces.
    const DbMeshRecord record = Tools::SphereMesh("sphere", "skin", 10.0f, 101, 100);
    RenderMesh mesh;
    CompileMesh(record, mesh, kCompileAll);
    // Counts the elements in use, not the vectors' spare capacity.
    const std::size_t bytes = BytesOf(mesh.positions) + BytesOf(mesh.facesPerMaterial) +
                              BytesOf(mesh.facePlanes) + BytesOf(mesh.indices) +
                              BytesOf(mesh.cornerRenderVertex) + BytesOf(mesh.cornerNormal) +
                              BytesOf(mesh.textureCoordinates) + BytesOf(mesh.renderVerticesPerMaterial) +
                              BytesOf(mesh.renderVertexSource) + BytesOf(mesh.renderVertexNormalGroup) +
                              BytesOf(mesh.renderNormals) + BytesOf(mesh.vertexBlocks) +
                              BytesOf(mesh.planeBlocks) + BytesOf(mesh.vertexBytes);
    std::vector<unsigned char> source(bytes, 1), copy(bytes);
    state.counters["faces"] = static_cast<double>(record.faceCount);
    BenchSupport::TimeBesideMemcpy(state, copy.data(), source.data(), bytes, [&] {
        // A fresh mesh in each pass keeps the allocation and release of its arrays inside the
        // measured time.
        RenderMesh compiled;
        CompileMesh(record, compiled, kCompileAll);
        benchmark::DoNotOptimize(compiled.vertexBlocks.data());
    });
}
BENCHMARK(CompileSplitMesh)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
