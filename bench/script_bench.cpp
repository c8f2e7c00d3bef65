// The script engine per statement, through Step and DoSet or EvalCondition, timed in the same loop as
// the ordinary way to interpret the same statement: its words split at blanks, one
// std::unordered_map<std::string, int> lookup per name, std::from_chars per number, and the arithmetic.
// "ratio" is the engine's time over the ordinary way's; the target is at most 8. The engine cuts and
// classifies the text again on every run, as the game does.
//
// A 40-line block with nested "if"s and 10 "set"s runs from FindBegin to "end": "ns_per_line", and
// "ratio" over 40 statements of the ordinary "set".
#include "game2/script/script.h"
#include "game2/script/script_hooks.h"
#include "game2/script/script_vars.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char* kCommands[] = {"set", "debug", "warp", nullptr};

std::string Name(int i) {
    std::string name("V");
    name += std::to_string(i);
    return name;
}

// 512 user variables; the statements use V499, the 500th.
struct Tables {
    std::vector<std::string> names;
    std::vector<const char*> pointers;
    std::filesystem::path root;
    Tables() {
        names = {std::string(1, 'A'), std::string(1, 'B')};
        for (int i = 2; i < 512; ++i)
            names.push_back(Name(i));
        for (const std::string& name : names)
            pointers.push_back(name.c_str());
        pointers.push_back(nullptr);
        InitSystemVars();
        UserIntVars().InitNames(pointers.data());
        UserIntVars().SetValue(0, 1);
        UserIntVars().SetValue(1, 2);
        GetScriptHooks().askRunTimeError = [](const char*, const char*) { return true; };
        root = std::filesystem::temp_directory_path() / ("velkgen-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        std::filesystem::current_path(root);
    }
    ~Tables() {
        std::error_code error;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
        std::filesystem::remove_all(root, error);
    }
};

Tables& SetUp() {
    static Tables tables;
    return tables;
}

// A script whose text is the given lines.
void Load(Script& script, const std::string& text) {
    std::ofstream("bench.scp", std::ios::binary) << text;
    script.SetCommands(kCommands);
    if (!script.LoadText("bench.scp"))
        std::abort();
}

// The ordinary interpreter's state and its statements.
struct Ordinary {
    std::unordered_map<std::string, int> ints;
    std::unordered_map<std::string, std::string> strings;
    Ordinary() {
        for (int i = 0; i < 512; ++i)
            ints[Name(i)] = 0;
        ints["A"] = 1;
        ints["B"] = 2;
        strings["HAND"] = "";
    }
    static std::vector<std::string_view> Words(std::string_view text) {
        std::vector<std::string_view> words;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = std::min(text.find(' ', at), text.size());
            if (end > at)
                words.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return words;
    }
    int Value(std::string_view word) {
        int value = 0;
        if (std::from_chars(word.data(), word.data() + word.size(), value).ec == std::errc())
            return value;
        return ints.find(std::string(word))->second;
    }
    // set NAME = X + Y
    void SetSum(std::string_view line) {
        const auto words = Words(line);
        ints.find(std::string(words[1]))->second = Value(words[3]) + Value(words[5]);
    }
    // set NAME = "text"
    void SetString(std::string_view line) {
        const auto words = Words(line);
        const std::string_view literal = words[3];
        strings.find(std::string(words[1]))->second = std::string(literal.substr(1, literal.size() - 2));
    }
    // X = 1 and Y = 2 or S = "x"
    bool Condition(std::string_view text) {
        const auto words = Words(text);
        bool result = Value(words[0]) == Value(words[2]);
        result = result && Value(words[4]) == Value(words[6]);
        const std::string& s = strings.find(std::string(words[8]))->second;
        const std::string_view literal = words[10].substr(1, words[10].size() - 2);
        return result || (s.size() == literal.size() && strncasecmp(s.data(), literal.data(), s.size()) == 0);
    }
};

// The engine's total time in seconds.
template <class Ours, class Peer> double TimeBeside(benchmark::State& state, Ours&& ours, Peer&& peer) {
    using Clock = std::chrono::steady_clock;
    double oursTime = 0, peerTime = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        peer();
        const auto t2 = Clock::now();
        benchmark::ClobberMemory();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(a);
        oursTime += a;
        peerTime += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = peerTime > 0 ? oursTime / peerTime : 0;
    return oursTime;
}

// One statement's line, run by Step (and DoSet for a "set") again and again.
void RunStatement(benchmark::State& state, const char* line, void (Ordinary::*ordinary)(std::string_view)) {
    SetUp();
    Script script;
    Load(script, std::string("begin\n") + line + "\nend\n");
    const char* p = script.FindBegin(script.GetText());
    Ordinary peer;
    std::int32_t command;
    char arguments[Script::kTokenBytes];
    TimeBeside(
        state,
        [&] {
            script.Step(p, command, arguments);
            script.DoSet(arguments);
        },
        [&] { (peer.*ordinary)(line); });
    benchmark::DoNotOptimize(UserIntVars().GetValue(499));
}

void BM_SetIntVariable(benchmark::State& state) {
    RunStatement(state, "set V499 = V499 + 1", &Ordinary::SetSum);
}
BENCHMARK(BM_SetIntVariable)->UseManualTime();

void BM_SetHand(benchmark::State& state) {
    RunStatement(state, "set HAND = \"key\"", &Ordinary::SetString);
}
BENCHMARK(BM_SetHand)->UseManualTime();

void BM_Condition(benchmark::State& state) {
    SetUp();
    Script script;
    script.SetCommands(kCommands);
    Ordinary peer;
    const char* condition = "A = 1 and B = 2 or HAND = \"x\"";
    bool a = false, b = false;
    TimeBeside(
        state, [&] { a = script.EvalCondition(condition); }, [&] { b = peer.Condition(condition); });
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
}
BENCHMARK(BM_Condition)->UseManualTime();

void BM_Block40Lines(benchmark::State& state) {
    SetUp();
    std::string text = "begin\n";
    int lines = 1;
    auto add = [&](const std::string& line) {
        text += line + "\n";
        ++lines;
    };
    for (int i = 0; i < 3; ++i) {
        add("if A = 1 then");
        add("  set " + Name(10 + i) + " = " + Name(10 + i) + " + 1");
        add("  if B = 3 then");
        add("    set V20 = 1");
        add("    warp never");
        add("  elif B = 2 then");
        add("    set " + Name(30 + i) + " = V499 * 2");
        add("  else");
        add("    set V21 = 2");
        add("  endif");
        add("else");
        add("  set V22 = 3");
        add("endif");
    }
    add("set HAND = \"key\"");
    while (lines < 39)
        add("; comment");
    add("end");
    Script script;
    Load(script, text);
    Ordinary peer;
    std::int32_t command;
    char arguments[Script::kTokenBytes];
    const double seconds = TimeBeside(
        state,
        [&] {
            const char* p = script.FindBegin(script.GetText());
            while (p != nullptr) {
                p = script.Step(p, command, arguments);
                if (command == 0)
                    script.DoSet(arguments);
                else if (command < 0)
                    break;
            }
        },
        [&] {
            for (int i = 0; i < 40; ++i)
                peer.SetSum("set V499 = V499 + 1");
        });
    state.counters["ns_per_line"] = seconds * 1e9 / (double(state.iterations()) * 40);
}
BENCHMARK(BM_Block40Lines)->UseManualTime();

} // namespace
