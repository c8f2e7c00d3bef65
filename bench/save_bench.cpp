// A save game of the first game beside the plain file work it cannot avoid, in the same run: a save (pack,
// write, sync, rename) beside writing the same 69,288 bytes unpacked with write, sync and rename; a load
// (read, unpack, check, hand the blocks to their owners) beside reading the same file. The counter
// "ratio" is the save game's total time over its peer's.
#include "engine/base/file.h"
#include "game1/menus/tol_savegame_blocks.h"
#include "game1/menus/zapfile.h"
#include "tools/save/save_writer.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// Times a save and a load of one fixed payload, each followed in the same pass by plain file calls
// as its peer. Folder makes a temporary directory named after the process and enters it, so the
// relative file names of both sides land there; its destructor leaves and removes it. Payload
// builds the bytes, and Beside runs each pair and forms the ratio. A failed step aborts the
// program, so no time is reported for work that was not done.
struct Folder {
    std::filesystem::path root;
    Folder() {
        root = std::filesystem::temp_directory_path() / ("velkgen-save-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        std::filesystem::current_path(root);
    }
    ~Folder() {
        std::error_code error;
        // The directory is left before it is removed, and the error_code forms keep a failure from
        // throwing out of the destructor.
        std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
        std::filesystem::remove_all(root, error);
    }
};

// A game under way: a scene, variables and flags in use, objects, view animations and subjects.
std::vector<std::uint8_t> Payload() {
    // Starts from the new-game values and overwrites part of them: variable 2 becomes 74, variable
    // 4 becomes 148, and the odd ones keep their starting values.
    save_tool::SaveValues v = save_tool::NewGameValues();
    v.scene = "tv0001.wam";
    v.chapter = 12;
    v.vueId = 40;
    for (std::size_t i = 0; i < v.variables.size(); i += 2)
        v.variables[i] = static_cast<std::int32_t>(i * 37);
    for (std::size_t i = 0; i < v.flags.size(); i += 5)
        v.flags[i] = 1;
    for (std::size_t i = 0; i < 12; ++i)
        v.objects[i] = {static_cast<std::uint8_t>(i), 0, 1};
    v.objectCount = 0;
    for (std::size_t i = 0; i < 200; ++i)
        v.states[i] = {static_cast<std::int32_t>(i), 1, 2};
    // Matches the 200 entries filled just above; the two must change together.
    v.stateCount = 200;
    v.musikScript = "muzik01 muzik02";
    for (std::size_t c = 0; c < 40; ++c) {
        v.subjects[c].count = 3;
        for (std::size_t s = 0; s < 3; ++s)
            v.subjects[c].subjects[s] = {static_cast<std::int32_t>(s), static_cast<std::int32_t>(c + s),
                                         true};
    }
    return save_tool::BuildPayload(v);
}

using Clock = std::chrono::steady_clock;

// Runs ours and then peer in every pass. Only ours becomes the iteration time; the ratio divides
// the two sums, so slow passes weigh more than in a mean of per-pass ratios.
template <class Ours, class Peer> void Beside(benchmark::State& state, Ours&& ours, Peer&& peer) {
    double oursTime = 0, peerTime = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        peer();
        const auto t2 = Clock::now();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        oursTime += a;
        peerTime += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(a);
    }
    state.counters["ratio"] = peerTime > 0 ? oursTime / peerTime : 0;
}

void SaveBesideRawWrite(benchmark::State& state) {
    // Static, so the directory outlasts repeated calls of this function. The load benchmark's own
    // Folder uses the same path, which create_directories accepts when it already exists.
    static Folder folder;
    const std::vector<std::uint8_t> payload = Payload();
    Beside(
        state,
        [&] {
            // A new object each pass, so making its buffer is part of the save's time.
            ZapFile zap;
            zap.CreateBuffer(kTolSaveGameSize);
            zap.CopyData(payload.data(), kTolSaveGameSize);
            if (!zap.Save("save.sav"))
                std::abort();
        },
        [&] {
            TolFileHandle file = TolFile_Open("raw.sav.tmp", kTolFileWrite);
            // The chain stops at the first failure: nothing is written through a null handle, and
            // the sync follows only a complete write.
            const bool ok = file != nullptr &&
                            TolFile_Write(file, payload.data(), kTolSaveGameSize) == kTolSaveGameSize &&
                            TolFile_Sync(file);
            // The close comes first so that it also happens after a failed write; the rename is
            // reached only if everything before it succeeded.
            if (!TolFile_Close(file) || !ok || !TolFile_Rename("raw.sav.tmp", "raw.sav"))
                std::abort();
        });
}
BENCHMARK(SaveBesideRawWrite)->UseManualTime()->Unit(benchmark::kMicrosecond);

void LoadBesideRawRead(benchmark::State& state) {
    static Folder folder;
    const std::vector<std::uint8_t> payload = Payload();
    // Packed once, outside the timed passes; both sides then read this same file.
    save_tool::WriteFile("load.sav", save_tool::Pack(payload));
    std::vector<std::uint8_t> staged(kTolSaveGameSize);
    Beside(
        state,
        [&] {
            ZapFile zap;
            if (!zap.Load("load.sav", 0))
                std::abort();
            zap.GetData(staged.data(), kTolSaveGameSize);
            // TolSaveGame_ReadPayload is given no size, so the check, which is, has to come before
            // it.
            if (!TolSaveGame_CheckPayload("load.sav", staged.data(), kTolSaveGameSize))
                std::abort();
            TolSaveGame_ReadPayload(staged.data());
        },
        [&] {
            TolFileHandle file = TolFile_Open("load.sav", kTolFileRead);
            // This is the packed file's size, so the peer reads the packed bytes and does not
            // unpack them.
            const std::uint32_t size = TolFile_GetSize(file);
            std::vector<std::uint8_t> bytes(size);
            if (TolFile_Read(file, bytes.data(), size) != size || !TolFile_Close(file))
                std::abort();
            benchmark::DoNotOptimize(bytes.data());
        });
}
BENCHMARK(LoadBesideRawRead)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
