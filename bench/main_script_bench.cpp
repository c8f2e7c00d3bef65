// The main script's step into a view's loop part: MainScript::GotoSection of the last of 250 sections of
// a 10,000-line script and the run of its 20-line loop part, timed beside counting the same text's line
// ends with memchr. "ratio" is the script's time over memchr's; the target is at most 4.
#include "bench/memcpy_ratio.h"
#include "game2/scenes/warp_view.h"
#include "game2/script/main_script.h"
#include "game2/script/script_hooks.h"
#include "game2/script/script_vars.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSections = 250;

// 250 sections of 40 lines: a header, an init part of one line, a loop part of 20 lines and comments.
std::string ScriptText() {
    std::string text;
    for (int s = 0; s < kSections; ++s) {
        text += "[S" + std::to_string(1000 + s) + "]\n:init\nbegin\n  set SCORE = 1\nend\n:loop\nbegin\n";
        for (int i = 0; i < 18; ++i)
            text += "  set SCORE = SCORE + " + std::to_string(i) + "\n";
        text += "end\n";
        for (int i = 0; i < 13; ++i)
            text += "; a comment line of the section\n";
    }
    return text;
}

void MainScriptLoopPart(benchmark::State& state) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("velkgen-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    const std::string text = ScriptText();
    {
        std::ofstream out(root / "bench.scp", std::ios::binary);
        out << text;
    }
    InitSystemVars();
    static constexpr const char* kNames[] = {"SCORE", nullptr};
    UserIntVars().InitNames(kNames);
    GetScriptHooks().askRunTimeError = [](const char*, const char*) { return true; };
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(root);
    MainScript script;
    if (!script.Load("bench.scp")) {
        state.SkipWithError("the script did not load");
        return;
    }
    WarpView view;
    const std::string last = "S" + std::to_string(1000 + kSections - 1);
    std::size_t lines = 0;
    BenchSupport::TimeBesideReference(
        state,
        [&] {
            script.GotoSection(last.c_str(), 1);
            benchmark::DoNotOptimize(script.Run(view, true, MainScript::kAllCommands));
        },
        [&] {
            std::size_t n = 0;
            for (const char* p = text.data();
                 (p = static_cast<const char*>(std::memchr(p, '\n', text.data() + text.size() - p))) !=
                 nullptr;
                 ++p)
                ++n;
            lines = n;
            benchmark::DoNotOptimize(lines);
        });
    state.counters["lines"] = static_cast<double>(lines);
    std::error_code error;
    std::filesystem::current_path(previous, error);
    std::filesystem::remove_all(root, error);
}
BENCHMARK(MainScriptLoopPart)->UseManualTime();

} // namespace
