// Both games left to play for hours of their virtual clock, headless as children on their sample worlds:
// the view turned again and again, views entered and left, their sounds, ambiences and music playing. The
// game writes a frame every ten virtual minutes; as each appears, the size of the child's heap is read
// from its memory map, with the files it holds open and the threads it runs. The counter
// "heap_growth_per_hour" is the heap's growth from the first ten minutes to the end, per virtual hour: 0
// when what the game holds stays flat; the files and threads are given at the first ten minutes and at the
// end, which must be the same give or take a file the game is reading at that moment.
// A game that writes a warning, or ends before its time, fails the soak with its first line.
#include "tests/support/process_counts.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Two virtual hours, read every ten minutes; SOAK_MINUTES=N plays N minutes instead, read every third of
// them (the test that runs every benchmark once plays one minute).
int SoakSeconds() {
    const char* minutes = std::getenv("SOAK_MINUTES");
    const int value = minutes != nullptr ? std::atoi(minutes) : 0;
    return value > 0 ? value * 60 : 2 * 3600;
}
const int kSoakSeconds = SoakSeconds();
const double kSampleSeconds = kSoakSeconds >= 3 * 600 ? 600 : kSoakSeconds / 3;
constexpr int kFramesPerSecond = 60; // the headless retrace with VELKGEN_VSYNC=on

// The bytes of the [heap] mapping of the process, or -1 when it has gone.
long long HeapBytes(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    if (!maps)
        return -1;
    for (std::string line; std::getline(maps, line);) {
        if (line.size() < 6 || line.compare(line.size() - 6, 6, "[heap]") != 0)
            continue;
        unsigned long long start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx", &start, &end) == 2)
            return static_cast<long long>(end - start);
    }
    return 0;
}

// What the child holds at a moment.
struct Sample {
    long long heap = 0;
    int files = 0;
    int threads = 0;
};

struct Soak {
    std::string program;
    std::vector<std::string> words;
    fs::path work;                                        // the child's working folder
    std::vector<std::pair<std::string, std::string>> env; // beside the frames, input and clock settings
    std::string input;                                    // the input file's text
};

// The first line the file holds, empty when it holds none.
std::string FirstLine(const fs::path& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// Runs the child to the end of the input, reading what it holds at every frame it writes; the samples in
// order, or an empty list with the reason when it failed.
std::vector<Sample> Run(const Soak& soak, const fs::path& root, std::string& error) {
    const fs::path frames = root / "frames", input = root / "input.txt";
    fs::remove_all(frames);
    fs::create_directories(frames);
    std::ofstream(input) << soak.input;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::string(*entry).rfind("VELKGEN_", 0) != 0)
            environment.emplace_back(*entry);
    environment.push_back("VELKGEN_BACKEND=headless");
    environment.push_back("VELKGEN_VSYNC=on");
    environment.push_back("VELKGEN_FRAMES_DIR=" + frames.string());
    environment.push_back("VELKGEN_FRAMES_EVERY=" +
                          std::to_string(static_cast<int>(kSampleSeconds) * kFramesPerSecond));
    environment.push_back("VELKGEN_INPUT_FILE=" + input.string());
    environment.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
    for (const auto& [name, value] : soak.env)
        environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = {soak.program};
    words.insert(words.end(), soak.words.begin(), soak.words.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, soak.work.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (root / "stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, soak.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        error = "cannot start " + soak.program;
        return {};
    }
    std::vector<Sample> held;
    const int samples = kSoakSeconds / static_cast<int>(kSampleSeconds);
    int status = 0;
    for (int next = 0; next <= samples;) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png",
                      next * static_cast<int>(kSampleSeconds) * kFramesPerSecond + 1);
        if (fs::exists(frames / name)) {
            const std::string process = std::to_string(child);
            held.push_back(
                {HeapBytes(child), process_counts::OpenFiles(process), process_counts::Threads(process)});
            fs::remove(frames / name);
            ++next;
            continue;
        }
        if (waitpid(child, &status, WNOHANG) == child) {
            error = "the game ended after " + std::to_string(next * static_cast<int>(kSampleSeconds) / 60) +
                    " virtual minutes: " + FirstLine(root / "stderr.txt");
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child, SIGTERM);
    waitpid(child, &status, 0);
    // The game plays its soak without a word: a warning is a fault the soak has found.
    if (const std::string told = FirstLine(root / "stderr.txt"); !told.empty()) {
        error = "the game told: " + told;
        return {};
    }
    return held;
}

// A command of the build's tools; whether it succeeded.
bool Tool(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The sample world a test fixture built (the variable naming its folder, as ctest sets it), which the soak
// reads without changing; empty where the soak builds its own (make bench).
fs::path FixtureWorld(const char* variable) {
    const char* folder = std::getenv(variable);
    return folder != nullptr && *folder != '\0' ? fs::path(folder) : fs::path();
}

void Report(benchmark::State& state, const std::vector<Sample>& held, const std::string& error) {
    if (held.size() < 3) {
        state.SkipWithError(error.empty() ? "too few heap samples" : error.c_str());
        return;
    }
    const Sample &start = held[1], &end = held.back();
    const double hours = static_cast<double>(held.size() - 2) * kSampleSeconds / 3600;
    state.counters["heap_start_MB"] = static_cast<double>(start.heap) / 1e6;
    state.counters["heap_end_MB"] = static_cast<double>(end.heap) / 1e6;
    state.counters["heap_growth_per_hour"] = static_cast<double>(end.heap - start.heap) / hours;
    state.counters["files_start"] = start.files;
    state.counters["files_end"] = end.files;
    state.counters["threads_start"] = start.threads;
    state.counters["threads_end"] = end.threads;
    state.counters["virtual_hours"] = static_cast<double>(held.size() - 1) * kSampleSeconds / 3600;
}

// The soak played and what the child held reported; its folder removed after.
void Measure(benchmark::State& state, const Soak& soak, const fs::path& root) {
    std::string error;
    std::vector<Sample> held;
    for (auto _ : state)
        held = Run(soak, root, error);
    Report(state, held, error);
    fs::remove_all(root);
}

// Events repeated to the end of the input, each round starting `period` seconds after the last.
std::string Rounds(double start, double period, const std::vector<std::string>& round) {
    std::ostringstream text;
    for (double t = start; t < kSoakSeconds + kSampleSeconds; t += period)
        for (const std::string& event : round) {
            std::istringstream in(event);
            double at = 0;
            in >> at;
            std::string rest;
            std::getline(in, rest);
            text << t + at << rest << '\n';
        }
    return text.str();
}

// The first game: the walk of the sample world up to the gallery, then the annex and the gallery in
// turn, each entered by the passage behind after a half turn, with a whole turn of the view between.
void BM_Game1Soak(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("soak_game1_" + std::to_string(getpid()));
    const fs::path built = FixtureWorld("VELKGEN_WORLD1_TEST_DIR");
    const fs::path world = built.empty() ? root / "world" : built;
    Soak soak;
    soak.program = TOLVAREN2_PROGRAM;
    soak.work = root / "game";
    fs::remove_all(root);
    fs::create_directories(soak.work);
    fs::create_directories(root / "config");
    if (built.empty() && !Tool(std::string("'") + VELKGEN_WORLD1_TOOL + "' '" + VELKGEN_SOURCE_ROOT +
                               "/tools/world1/data' '" + world.string() + "'")) {
        state.SkipWithError("the first game's sample world was not built");
        return;
    }
    fs::copy(world / "install", soak.work, fs::copy_options::recursive);
    soak.env = {{"VELKGEN_DISC_DRIVES", (world / "disc1").string() + ":" + (world / "disc2").string() + ":" +
                                            (world / "disc3").string() + ":" + (world / "disc4").string()}};
    std::ifstream walk(std::string(VELKGEN_SOURCE_ROOT) + "/tools/world1/data/walk.txt");
    for (std::string line; std::getline(walk, line);) {
        double at = 0;
        if (line.empty() || line[0] == '#' || std::sscanf(line.c_str(), "%lf", &at) != 1 || at > 11.25)
            continue;
        soak.input += line + '\n';
    }
    std::vector<std::string> round = {"0 move 1571 0", "0.9 move 1 0", "0.95 move -1 0", "1.1 button-down 0",
                                      "1.15 button-up 0"};
    for (int i = 0; i < 31; ++i)
        round.push_back(std::to_string(3 + i * 0.1) + " move 101 0");
    soak.input += Rounds(12.5, 8, round);
    Measure(state, soak, root);
}

// The second game: started in the village, its view turned by the pointer held at the screen's edges,
// with a click in the middle at every stop, which takes whatever lies there (a way to another view or
// place, the gate's bell, the map, which the right button leaves).
void BM_Game2Soak(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("soak_game2_" + std::to_string(getpid()));
    const fs::path built = FixtureWorld("VELKGEN_WORLD2_TEST_DIR");
    const fs::path world = built.empty() ? root / "world" : built;
    Soak soak;
    // The game works in its program's folder: the installed one.
    soak.program = (root / "game" / "nelom").string();
    soak.words = {"-wa2:Village", "-w:1"};
    soak.work = root / "game";
    fs::remove_all(root);
    fs::create_directories(root / "config");
    // The installer writes the game's settings into the configuration folder the game will read.
    const std::string tool =
        std::string("XDG_CONFIG_HOME='") + (root / "config").string() + "' '" + VELKGEN_WORLD2_TOOL + "' ";
    if ((built.empty() &&
         !Tool(tool + "build '" + VELKGEN_SOURCE_ROOT + "/tools/world2/world' '" + world.string() + "'")) ||
        !Tool(tool + "install '" + world.string() + "' '" + soak.work.string() + "' '" + NELOM_PROGRAM +
              "'")) {
        state.SkipWithError("the second game's sample world was not built");
        return;
    }
    soak.env = {{"VELKGEN_DISC_DRIVES", (world / "disc").string()}};
    soak.input = Rounds(2, 12,
                        {"0 pointer 636 240", "2.5 pointer 320 240", "3 click 0", "5 click 1",
                         "6 pointer 4 240", "7.5 pointer 320 240", "8 click 0", "10 click 1"});
    Measure(state, soak, root);
}

} // namespace

BENCHMARK(BM_Game1Soak)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Game2Soak)->Iterations(1)->Unit(benchmark::kSecond);
