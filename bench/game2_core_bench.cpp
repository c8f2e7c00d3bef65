// Indexing the message, legend and script files at start-up reads them a line at a time. ReadLine over
// a 1 MB file of 40-byte CR-LF lines, served from memory (the text tables' way) and from the text-mode
// stream, is timed beside memchr finding the same line ends in the same bytes in memory, in the same
// run: "ratio" is ReadLine's time over memchr's. The unbounded string form is timed the same way.
#include "game2/core/data_file.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct TextFile {
    std::filesystem::path root;
    std::string raw;        // the file
    std::string translated; // its memory copy: CR-LF pairs as LF
    int lines = 0;
    TextFile() {
        root = std::filesystem::temp_directory_path() / ("velkgen-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        std::filesystem::current_path(root);
        while (raw.size() < (1 << 20)) {
            std::string line = "MSG " + std::to_string(100000 + lines) + " the message text of a line";
            line.resize(38, '.');
            raw += line + "\r\n";
            translated += line + "\n";
            ++lines;
        }
        std::ofstream("nelom.msg", std::ios::binary) << raw;
    }
    ~TextFile() {
        std::error_code error;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
        std::filesystem::remove_all(root, error);
    }
};

TextFile& File() {
    static TextFile file;
    return file;
}

// The peer: every line end of the bytes found with memchr.
int FindLineEnds(const std::string& bytes) {
    int found = 0;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (const void* at = std::memchr(p, '\n', std::size_t(end - p))) {
        p = static_cast<const char*>(at) + 1;
        ++found;
    }
    return found;
}

template <class ReadAll> void TimeLines(benchmark::State& state, std::int32_t flags, ReadAll&& readAll) {
    TextFile& text = File();
    const std::string& peerBytes = (flags & DataFile::OpenInMemory) != 0 ? text.translated : text.raw;
    using Clock = std::chrono::steady_clock;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        DataFile file("Nelom.msg", flags);
        const auto t0 = Clock::now();
        const int lines = readAll(file);
        const auto t1 = Clock::now();
        const int ends = FindLineEnds(peerBytes);
        const auto t2 = Clock::now();
        if (lines != text.lines || ends != text.lines)
            state.SkipWithError("lines lost");
        benchmark::DoNotOptimize(ends);
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(seconds);
        ours += seconds;
        peer += std::chrono::duration<double>(t2 - t1).count();
    }
    const double lines = double(state.iterations()) * text.lines;
    state.counters["ns_per_line"] = ours * 1e9 / lines;
    state.counters["memchr_ns_per_line"] = peer * 1e9 / lines;
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
}

int ReadBuffered(DataFile& file) {
    char buffer[257];
    int lines = 0;
    while (file.ReadLine(buffer, 256) != nullptr)
        ++lines;
    return lines;
}

int ReadUnbounded(DataFile& file) {
    MbString line;
    int lines = 0;
    while (file.ReadLine(line, -1))
        ++lines;
    return lines;
}

constexpr std::int32_t kMemory = DataFile::OpenRead | DataFile::OpenText | DataFile::OpenInMemory;
constexpr std::int32_t kStream = DataFile::OpenRead | DataFile::OpenText;

void ReadLine256Memory(benchmark::State& state) {
    TimeLines(state, kMemory, ReadBuffered);
}
void ReadLine256Stream(benchmark::State& state) {
    TimeLines(state, kStream, ReadBuffered);
}
void ReadLineStringMemory(benchmark::State& state) {
    TimeLines(state, kMemory, ReadUnbounded);
}
void ReadLineStringStream(benchmark::State& state) {
    TimeLines(state, kStream, ReadUnbounded);
}

BENCHMARK(ReadLine256Memory)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadLine256Stream)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadLineStringMemory)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadLineStringStream)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
