// The chapter-script interpreter. Per command: plain assignments, a flag, "++" and a limit keyword run
// through RunOneCommand (with the debug-stream line each writes), set against what an ordinary
// interpreter's assignment costs, a hash-table lookup of the name and std::from_chars of the value, in
// the same run. Per frame: Interp_GereFrame with both timer passes over a 64,000-byte chapter, set
// against memchr walking the chapter's line ends once per pass. The counter "ratio" is ours over the
// peer's time. The log is not started; the debug stream drops its lines.
#include "game1/scene/interp.h"
#include "platform/debug_sink.h"
#include "platform/paths.h"
#include "tests/platform/temp_folder.h"
#include "tools/script1/script_recorder.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// 300 variables: the engine's, then V000 onwards.
std::vector<std::string> VariableNames() {
    std::vector<std::string> names = {"VUE",
                                      "LASTVUE",
                                      "ARRIVEEVUE",
                                      "DEPARTVUE",
                                      "ABORTDEPART",
                                      "EXIT",
                                      "CHAPTER",
                                      "CLICZONE",
                                      "FLAG",
                                      "ANGLEWARPX",
                                      "ANGLEWARPY",
                                      "TIME1",
                                      "TIME2",
                                      "TESTTIME1",
                                      "TESTTIME2",
                                      "TestSpecialEvent",
                                      "RANDOM",
                                      "LIMITEANGLEWARPX",
                                      "LIMITEANGLEWARPY"};
    for (int i = 0; names.size() < kInterpVariableCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "V%03d", i);
        names.push_back(name);
    }
    return names;
}

struct Scenario {
    testing_files::TempFolder folder; // removed as the program ends
    std::filesystem::path root = folder.Path();
    script_tool::CallRecorder* recorder = nullptr;

    Scenario() {
        std::filesystem::create_directories(root / "scenar");
        std::filesystem::current_path(root);
        platform::ClearResolvedPaths();
        platform::SetDebugSink([](std::string_view) {});
        std::string names =
            "#PERSONNAGES#\r\nAsh\r\n#OBJETS#\r\nCle, 4\r\n#SUJETS#\r\nPont, 1\r\n#VARIABLES#\r\n";
        for (const std::string& name : VariableNames())
            names += name + "\r\n";
        names += "#ZONES_CLIC#\r\nPorte\r\n#END_OF_FILE#\r\n";
        std::ofstream(root / "scenar/defnames.con", std::ios::binary) << names;

        // A 64,000-byte chapter: view blocks of conditions and set lines, and 20 timer lines of each kind
        // whose conditions do not hold.
        std::string chapter = "/INIT\r\n/FININIT\r\n";
        int block = 0, timers = 0;
        while (chapter.size() < kInterpChapterSize - 200) {
            char text[160];
            const int v = block % 250;
            std::snprintf(
                text, sizeof text,
                "/%d\r\n# view block %d\r\n/con (VUE=%d)&(V%03d>3)\r\n/set (V%03d=12)\r\n/set (V%03d++)\r\n",
                block, block, block, v, v, (v + 7) % 250);
            chapter += text;
            if (block % 20 == 0 && timers < 20) {
                std::snprintf(text, sizeof text,
                              "/tim1 (TIME1>99999)&(V%03d=5)\r\n/set (V001=1)\r\n"
                              "/tim2 (TIME2>99999)\r\n/set (V002=1)\r\n",
                              v);
                chapter += text;
                ++timers;
            }
            ++block;
        }
        chapter.resize(kInterpChapterSize, '#');
        std::ofstream(root / "scenar/chapi001.con", std::ios::binary) << chapter;

        recorder = new script_tool::CallRecorder;
        Interp_Init();
        LoadCurrentChap(1);
        Interp_SetVariable("TESTTIME1", 1);
        Interp_SetVariable("TESTTIME2", 1);
    }
};

Scenario& Setup() {
    static Scenario scenario;
    return scenario;
}

// The ordinary interpreter's assignment: the name looked up in a hash table, the value converted.
struct Peer {
    std::unordered_map<std::string, int> ids;
    std::vector<std::int32_t> values = std::vector<std::int32_t>(kInterpVariableCount);
    Peer() {
        const std::vector<std::string> names = VariableNames();
        for (std::size_t i = 0; i < names.size(); ++i)
            ids.emplace(names[i], static_cast<int>(i));
    }
    void Run(std::string_view command) {
        const std::size_t op = command.find_first_of("=+-");
        const auto found = ids.find(std::string(command.substr(1, op - 1)));
        if (found == ids.end())
            return;
        std::int32_t value = 0;
        std::from_chars(command.data() + op + 1, command.data() + command.size(), value);
        values[static_cast<std::size_t>(found->second)] = value;
    }
};

void BM_Command(benchmark::State& state, const char* command) {
    Setup();
    static Peer peer;
    double ours = 0, theirs = 0;
    constexpr int kBatch = 100; // commands per clock reading, so that the clock weighs little
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            RunOneCommand(command);
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            peer.Run(command);
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(peer.values.data());
        state.SetIterationTime(Seconds(t0, t1));
        ours += Seconds(t0, t1);
        theirs += Seconds(t1, t2);
    }
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK_CAPTURE(BM_Command, plain, "(V123=4567)")->UseManualTime();
BENCHMARK_CAPTURE(BM_Command, flag, "(FLAG712=3)")->UseManualTime();
BENCHMARK_CAPTURE(BM_Command, increment, "(V200++)")->UseManualTime();
BENCHMARK_CAPTURE(BM_Command, limit_keyword, "(LIMITEANGLEWARPX=999)")->UseManualTime();

void BM_Frame(benchmark::State& state) {
    Setup();
    const char* text = Interp_GetChapterText();
    const std::size_t length = static_cast<std::size_t>(Interp_GetChapterLength());
    double ours = 0, theirs = 0;
    std::size_t lines = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        Interp_GereFrame();
        const auto t1 = Clock::now();
        for (int pass = 0; pass < 2; ++pass) {
            const char* p = text;
            const char* end = text + length;
            while (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
                p = static_cast<const char*>(lf) + 1;
                ++lines;
            }
        }
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(lines);
        state.SetIterationTime(Seconds(t0, t1));
        ours += Seconds(t0, t1);
        theirs += Seconds(t1, t2);
    }
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * length));
}
BENCHMARK(BM_Frame)->UseManualTime();

} // namespace
