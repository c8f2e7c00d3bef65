// The frame tree's world update and the square-root tables against the C library, side by side.
#include "engine/3d/frame.h"
#include "engine/3d/sqrt_table.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using Velkgen::Frame3D;
using Velkgen::Quaternion;
using Velkgen::Vec3;

// A tree of count frames, each under a random earlier one, below one top frame that the benchmark moves
// so that every world transform is stale again.
struct FrameTree {
    explicit FrameTree(int count) {
        std::mt19937 random(1);
        std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
        top = std::make_unique<Frame3D>();
        for (int i = 0; i < count; ++i) {
            // The parent index lies between 0 and i - 1, so a parent always stands before its
            // children in frames. Frame 0 takes top, and the conditional then skips the draw,
            // whose range would be empty.
            Frame3D& parent = i == 0 ? *top : *frames[std::uniform_int_distribution<int>(0, i - 1)(random)];
            const Quaternion rotation = Quaternion::FromAxisAngle(
                {coordinate(random), coordinate(random), coordinate(random)}, 0.1f * i);
            frames.push_back(std::make_unique<Frame3D>(
                parent, Vec3(coordinate(random), coordinate(random), coordinate(random)), rotation, 1.01f));
        }
    }
    // Members are destroyed in reverse order, so the frames go before the top frame they hang
    // under.
    std::unique_ptr<Frame3D> top;
    // Held by pointer so that a frame keeps its address while the vector grows; children are built
    // from references to earlier frames.
    std::vector<std::unique_ptr<Frame3D>> frames;
};

void FrameTreeWorldUpdate(benchmark::State& state) {
    FrameTree tree(static_cast<int>(state.range(0)));
    const Quaternion turn = Quaternion::FromAxisAngle({0, 1, 0}, 0.01f);
    for (auto _ : state) {
        tree.top->Rotate(*tree.top, turn);
        // Front to back means each parent is brought up to date before its children. The count
        // must be at least 1 for the back() below.
        for (const auto& f : tree.frames)
            f->UpdateWorld();
        benchmark::DoNotOptimize(tree.frames.back()->WorldPosition());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FrameTreeWorldUpdate)->Arg(1000);

// Values run from 2^-60 to just under 2^61, spread evenly over the exponents, for example 1.5 with
// exponent 3 gives 12. None is zero or denormal, so the inverse roots stay finite.
std::vector<float> PositiveFloats(int count) {
    std::mt19937 random(2);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    std::uniform_int_distribution<int> exponent(-60, 60);
    std::vector<float> v(count);
    for (float& x : v)
        x = std::ldexp(mantissa(random), exponent(random));
    return v;
}

template <typename Root> void SquareRoots(benchmark::State& state, Root root) {
    // The seed is fixed, so the table and library versions work on identical inputs.
    const std::vector<float> in = PositiveFloats(static_cast<int>(state.range(0)));
    std::vector<float> out(in.size());
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = root(in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void TableSqrt(benchmark::State& state) {
    SquareRoots(state, Velkgen::SqrtTables::Sqrt);
}
void LibrarySqrt(benchmark::State& state) {
    // std::sqrt is overloaded and cannot be passed by name to the template; the lambda selects the
    // float version.
    SquareRoots(state, [](float v) { return std::sqrt(v); });
}
void TableInvSqrt(benchmark::State& state) {
    SquareRoots(state, Velkgen::SqrtTables::InvSqrt);
}
void LibraryInvSqrt(benchmark::State& state) {
    SquareRoots(state, [](float v) { return 1.0f / std::sqrt(v); });
}
// All four use the same count, which makes their items per second directly comparable.
BENCHMARK(TableSqrt)->Arg(1'000'000);
BENCHMARK(LibrarySqrt)->Arg(1'000'000);
BENCHMARK(TableInvSqrt)->Arg(1'000'000);
BENCHMARK(LibraryInvSqrt)->Arg(1'000'000);

} // namespace
