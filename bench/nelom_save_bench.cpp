// A save of the second game with every block at its real size (the 45,021-byte view block, 512 user
// variables, eight puzzle blocks, four effects, 1,024 marks) beside writing the same bytes with write,
// fsync and rename; and its load (read, dispatch, every owner taking its block) beside reading the file.
// Targets: the save within 1.25 times its peer, the load within 2 times.
#include "bench/memcpy_ratio.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/screens/save_game.h"
#include "tests/platform/temp_folder.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Times a full save and a full load of a Game whose blocks come from one static Blocks object
// instead of real game modules. InstallOwners puts callbacks into the global owner and hook
// tables, and SaveGame_Write and SaveGame_Read reach the blocks through them. Both benchmarks work
// in a temporary folder, install the owners, write one save untimed and then time against plain
// file calls. The owners must be in place before that first write, and the tables are reset only
// after the last timed call.
constexpr std::array<std::int32_t, 8> kSlotSizes = {220, 156, 52, 100, 0, 0, 0, 28};

// Owners holding blocks of the real sizes; a load copies the block into place.
struct Blocks {
    // Each block has its own fill value, 1 to 14, which makes it recognisable in a dump of the
    // save.
    std::vector<std::uint8_t> userInts = std::vector<std::uint8_t>(512 * 4, 1);
    std::vector<std::uint8_t> strings = std::vector<std::uint8_t>(6 * 64, 2);
    std::vector<std::uint8_t> systemInts = std::vector<std::uint8_t>(40 * 4, 3);
    std::vector<std::uint8_t> lists = std::vector<std::uint8_t>(600, 4);
    std::vector<std::uint8_t> view = std::vector<std::uint8_t>(45021, 5);
    // 34 + 32 * 12 gives 418 bytes.
    std::vector<std::uint8_t> inventory = std::vector<std::uint8_t>(34 + 32 * 12, 6);
    std::vector<std::uint8_t> iconBar = std::vector<std::uint8_t>(11, 7);
    std::vector<std::uint8_t> script = std::vector<std::uint8_t>(49, 8);
    std::vector<std::uint8_t> marks = std::vector<std::uint8_t>(4 + 4 * 1024, 9);
    std::vector<std::uint8_t> sound = std::vector<std::uint8_t>(300, 10);
    std::array<std::vector<std::uint8_t>, 4> effects{
        std::vector<std::uint8_t>(124, 11), std::vector<std::uint8_t>(56, 12),
        std::vector<std::uint8_t>(56, 13), std::vector<std::uint8_t>(56, 14)};
};

// Built on first use and shared by both benchmarks. A load copies back the bytes a save took from
// here, so the contents stay the same from one iteration to the next.
Blocks& TheBlocks() {
    static Blocks blocks;
    return blocks;
}

// Makes the save and load callbacks for one field. The pointer to member is captured by value, so
// the callbacks stay valid after this function returns.
SaveBlockOwner Owner(std::vector<std::uint8_t> Blocks::*member) {
    return {[member](Game&, std::vector<std::uint8_t>& block) { block = TheBlocks().*member; },
            [member](Game&, const std::uint8_t* block, std::size_t length) {
                auto& kept = TheBlocks().*member;
                // Checked before the copy, so a block of another length is refused without
                // changing or overrunning the kept one.
                if (length != kept.size())
                    return false;
                std::memcpy(kept.data(), block, length);
                return true;
            }};
}

void InstallOwners(Game& game) {
    SaveOwners& o = SaveGame_Owners();
    o.userInts = Owner(&Blocks::userInts);
    o.systemStrings = Owner(&Blocks::strings);
    o.systemInts = Owner(&Blocks::systemInts);
    o.lists = Owner(&Blocks::lists);
    o.view = Owner(&Blocks::view);
    o.inventory = Owner(&Blocks::inventory);
    o.iconBar = Owner(&Blocks::iconBar);
    o.mainScript = Owner(&Blocks::script);
    o.marks = Owner(&Blocks::marks);
    o.sound = Owner(&Blocks::sound);
    o.saveEffect = [](Game&, std::int32_t n, std::vector<std::uint8_t>& block) {
        // The index is used as it comes, so n must be 0 to 3.
        block = TheBlocks().effects[static_cast<std::size_t>(n)];
    };
    o.loadEffect = [](Game&, std::int32_t n, const std::uint8_t* block, std::size_t length) {
        auto& kept = TheBlocks().effects[static_cast<std::size_t>(n)];
        if (length != kept.size())
            return false;
        std::memcpy(kept.data(), block, length);
        return true;
    };
    // The puzzles are reduced to a size table: every slot exists, and entering one does nothing,
    // so a load is not charged for puzzle work.
    PuzzleHooks& p = GetGameHooks().puzzles;
    p.exists = [](std::int32_t) { return true; };
    p.stateSize = [](std::int32_t slot) { return kSlotSizes[static_cast<std::size_t>(slot)]; };
    p.enter = [](std::int32_t, const std::vector<std::uint8_t>*) {};
    // Slots 4, 5 and 6 have size 0 and get no state. The other five hold 220 + 156 + 52 + 100 + 28
    // = 556 bytes.
    for (std::size_t slot = 0; slot < 8; ++slot)
        if (kSlotSizes[slot] > 0)
            game.puzzleStates[slot].emplace(static_cast<std::size_t>(kSlotSizes[slot]), 0x20);
    game.effectActive = {true, true, true, true};
    game.PushMode(ModeView);
}

// The peer of a save: the bytes go to a temporary name, which then replaces the target in one
// step.
void WriteFsyncRename(const std::vector<std::uint8_t>& bytes, const char* temporary, const char* target) {
    const int descriptor = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A short write would make the comparison meaningless, so it stops the program.
    if (write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    // Flushed before the rename, so the new name never stands for data still on its way to the
    // disk. This wait belongs to the cost being compared.
    fsync(descriptor);
    close(descriptor);
    std::rename(temporary, target);
}

std::vector<std::uint8_t> ReadWhole(const char* path) {
    // Room for the whole file in one read: the blocks add up to 53,939 bytes. A file longer than
    // the buffer would be cut off.
    std::vector<std::uint8_t> bytes(200000);
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    const ssize_t got = read(descriptor, bytes.data(), bytes.size());
    close(descriptor);
    // A failed read returns -1 and gives an empty vector.
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

void SaveFullState(benchmark::State& state) {
    testing_files::TempFolder folder;
    testing_files::WorkingFolder working(folder.Path());
    Game game;
    InstallOwners(game);
    SaveGame_Write("full.sav", game);
    // The peer writes the bytes of a real save, so both sides put the same amount on disk.
    const std::vector<std::uint8_t> bytes = ReadWhole("full.sav");
    BenchSupport::TimeBesideReference(
        state, [&] { benchmark::DoNotOptimize(SaveGame_Write("full.sav", game)); },
        [&] { WriteFsyncRename(bytes, "peer.sav.tmp", "peer.sav"); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
    // The tables are global; left as they are, these callbacks would serve the next Game too.
    SaveGame_ResetOwners();
    ResetGameHooks();
}

void LoadFullState(benchmark::State& state) {
    testing_files::TempFolder folder;
    testing_files::WorkingFolder working(folder.Path());
    Game game;
    InstallOwners(game);
    SaveGame_Write("full.sav", game);
    // Both sides read the same file, written once above. The reference's time includes allocating
    // and clearing the 200,000-byte buffer on every call.
    BenchSupport::TimeBesideReference(
        state, [&] { benchmark::DoNotOptimize(SaveGame_Read("full.sav", game)); },
        [&] { benchmark::DoNotOptimize(ReadWhole("full.sav")); });
    SaveGame_ResetOwners();
    ResetGameHooks();
}

BENCHMARK(SaveFullState)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadFullState)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
