// Any bytes as a loaded state block of each of the second game's eight puzzles: a block the puzzle's
// check takes has its state size, and loads and saves back in a form that round-trips unchanged.
#include "fuzz/scratch_folder.h"
#include "game2/puzzles/puzzle_slots.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        Puzzles_Create(nullptr, nullptr);
        return true;
    }();
    (void)ready;
    for (std::int32_t slot = 0; slot < 8; ++slot) {
        PuzlBase* puzzle = Puzzles_Get(slot);
        if (!puzzle->CheckState(data, size))
            continue;
        fuzz_files::Check(size == static_cast<std::size_t>(puzzle->GetStateSize()));
        if (size == 0)
            continue;
        puzzle->Enter(data);
        // Loaded, a block saves back in the puzzle's own form (reserved bytes 0), which it takes again
        // and keeps unchanged.
        puzzle->LoadState(data);
        std::vector<std::uint8_t> saved(size);
        puzzle->SaveState(saved.data());
        fuzz_files::Check(puzzle->CheckState(saved.data(), size));
        puzzle->LoadState(saved.data());
        std::vector<std::uint8_t> again(size);
        puzzle->SaveState(again.data());
        fuzz_files::Check(again == saved);
        puzzle->Leave();
    }
    return 0;
}
