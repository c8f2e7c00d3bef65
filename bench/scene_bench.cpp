// Loading a scene file of a large place, set against reading its bytes whole (the file layer alone);
// and a name lookup, which walks the definitions text, set against a hash table of the same names.
#include "engine/base/file.h"
#include "engine/scene/wam.h"
#include "game1/scene/defname.h"
#include "tools/scene/wam_writer.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Two pairs of benchmarks, each registered one after the other for comparing their times; no ratio
// is computed. The scene pair shares one generated file, which Folder writes on first use while
// making its directory the current one, so it must be called before kScene is opened. The lookup
// pair shares the names built by Names, given both to DefName_Init and to a hash table.
constexpr const char* kScene = "wam\\bench.wam";

struct SceneFolder {
    std::filesystem::path root;
    std::uint32_t bytes = 0;
    SceneFolder() {
        root = std::filesystem::temp_directory_path() / ("velkgen-scene-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "wam");
        std::filesystem::current_path(root);
        // Sixty views, each with four exits, six zones of six points, two ambient sounds; sprite objects
        // with their animations.
        scene_tool::WamWriter w;
        // No record names the view or zone it belongs to, so the order of the Add calls is all
        // that ties them together.
        w.Add(scene_tool::Lieu{"bench", 1});
        for (int v = 0; v < 60; ++v) {
            w.Add(scene_tool::Vue{"IR" + std::to_string(v), v, {}});
            // The exits lead to the next four views, wrapping at the end: view 58 leads to 59, 0,
            // 1 and 2.
            for (int d = 0; d < 4; ++d)
                w.Add(scene_tool::Destination{"travel.hnm", (v + d + 1) % 60});
            for (int z = 0; z < 6; ++z) {
                w.Add(scene_tool::Zclic{3, z, "zone"});
                for (int p = 0; p < 6; ++p)
                    w.Add(scene_tool::Point{1.0f * p, 2.0f, -3.0f});
            }
            w.Add(scene_tool::Bruitage{1, 0.5f, 1, 0}).Add(scene_tool::Bruitage{2, 0.5f, 1, 0});
        }
        for (int o = 0; o < 20; ++o) {
            w.Add(scene_tool::ObjetSpw{"obj", "OB", 0, "Object", 2});
            for (int a = 0; a < 5; ++a)
                w.Add(scene_tool::Animation{});
        }
        w.End();
        w.Save((root / "wam" / "bench.wam").string());
        // Taken after End, so it is the finished size; it serves as the peer's buffer size and as
        // the byte count of both rates.
        bytes = static_cast<std::uint32_t>(w.Bytes().size());
    }
    ~SceneFolder() {
        // LoadScene leaves its last scene loaded, so it is released here.
        wam_free_game();
        std::error_code error;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
        std::filesystem::remove_all(root, error);
    }
};

SceneFolder& Folder() {
    static SceneFolder folder;
    return folder;
}

void LoadScene(benchmark::State& state) {
    // Builds the file before the loop, keeping that work out of the measured time.
    Folder();
    // Nothing is freed between passes, so whatever the loader does about the scene already loaded
    // counts too.
    for (auto _ : state)
        benchmark::DoNotOptimize(wam_load_game(kScene));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Folder().bytes);
}
BENCHMARK(LoadScene);

void ReadSceneBytesPeer(benchmark::State& state) {
    std::vector<char> buffer(Folder().bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(TolFile_Load(kScene, buffer.data(), Folder().bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Folder().bytes);
}
BENCHMARK(ReadSceneBytesPeer);

struct Definitions {
    std::string text = "#VARIABLES#\r\n";
    std::unordered_map<std::string, int> table;
    Definitions() {
        for (int i = 0; i < kDefNameMaxVariables; ++i) {
            const std::string name = "VARIABLE_" + std::to_string(i);
            text += name + "\r\n";
            table.emplace(name, i);
        }
        text += "#END_OF_FILE#\r\n";
        // Called once the text is complete, because a later append could move its characters; the
        // text stays a member, so the pointer remains valid as long as the object.
        DefName_Init(text.data(), text.size());
    }
};

Definitions& Names() {
    static Definitions names;
    return names;
}

// The last of the 300 variables: the longest walk.
void LookupLastVariable(benchmark::State& state) {
    // The name is asked for in lower case while the text holds upper case, so a match depends on
    // the lookup ignoring case.
    Names();
    for (auto _ : state)
        benchmark::DoNotOptimize(DefName_GetIdVariable("variable_299"));
}
BENCHMARK(LookupLastVariable);

void HashTablePeer(benchmark::State& state) {
    const auto& table = Names().table;
    // The table compares exactly, so the name is in upper case. The result of find is dereferenced
    // unchecked, so this name must be among those added.
    const std::string name = "VARIABLE_299";
    for (auto _ : state)
        benchmark::DoNotOptimize(table.find(name)->second);
}
BENCHMARK(HashTablePeer);

} // namespace
