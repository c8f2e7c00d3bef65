// Times a piece of work beside a memcpy of the bytes it writes, in the same run, so machine load falls on
// both alike. The work's time is the iteration time (use UseManualTime); the counter "ratio" is the
// work's total time over the memcpy's.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>

namespace BenchSupport {

template <class Work>
void TimeBesideMemcpy(benchmark::State& state, void* copy, const void* written, std::size_t bytes,
                      Work&& work) {
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    double ours = 0, memcpyTime = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        work();
        const auto t1 = Clock::now();
        std::memcpy(copy, written, bytes);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(written);
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
        state.SetIterationTime(seconds(t0, t1));
        ours += seconds(t0, t1);
        memcpyTime += seconds(t1, t2);
    }
    state.counters["ratio"] = memcpyTime > 0 ? ours / memcpyTime : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// Times a piece of work beside a reference doing the same job, in the same run; "ratio" is the work's
// total time over the reference's.
template <class Work, class Reference>
void TimeBesideReference(benchmark::State& state, Work&& work, Reference&& reference) {
    using Clock = std::chrono::steady_clock;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        work();
        const auto t1 = Clock::now();
        reference();
        const auto t2 = Clock::now();
        benchmark::ClobberMemory();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(a);
        ours += a;
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

} // namespace BenchSupport
