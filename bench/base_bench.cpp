// Every data file open resolves its name first. A resolved name comes from the cache at about the cost of
// the one stat that checks it; the peer is that stat alone, and the uncached case scans each folder.
// The tracked allocator is set against malloc and free of the same size.
#include "engine/base/memory.h"
#include "platform/paths.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

struct DataTree {
    std::filesystem::path root;
    DataTree() {
        root = std::filesystem::temp_directory_path() /
               std::string("velkgen-bench-").append(std::to_string(getpid()));
        const std::filesystem::path warp = root / "datas_t2" / "warp";
        std::filesystem::create_directories(warp);
        // A folder of the size a disc's panorama folder has.
        for (int i = 0; i < 400; ++i)
            std::ofstream(warp / std::string("v").append(std::to_string(i)).append(".hnm")) << 'x';
        std::filesystem::current_path(root);
    }
    ~DataTree() {
        std::error_code error;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
        std::filesystem::remove_all(root, error);
    }
};

DataTree& Tree() {
    static DataTree tree;
    return tree;
}

constexpr const char* kName = "DATAS_T2\\Warp\\V399.HNM";

void ResolveCached(benchmark::State& state) {
    Tree();
    platform::ResolveDataPath(kName);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::ResolveDataPath(kName));
}
BENCHMARK(ResolveCached);

void ResolveUncached(benchmark::State& state) {
    Tree();
    for (auto _ : state) {
        platform::ClearResolvedPaths();
        benchmark::DoNotOptimize(platform::ResolveDataPath(kName));
    }
}
BENCHMARK(ResolveUncached);

void StatPeer(benchmark::State& state) {
    Tree();
    struct stat info {};
    for (auto _ : state)
        benchmark::DoNotOptimize(stat("datas_t2/warp/v399.hnm", &info));
}
BENCHMARK(StatPeer);

void TrackedAllocation(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* const block = mem_alloc(size, "NOLOG");
        benchmark::DoNotOptimize(block);
        mem_free(block, "NOLOG");
    }
}
BENCHMARK(TrackedAllocation)->Arg(64 * 1024);

void MallocPeer(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* const block = std::malloc(size);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(MallocPeer)->Arg(64 * 1024);

} // namespace
