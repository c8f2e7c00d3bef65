// Any bytes as a loaded state block of each of the second game's eight puzzles: a block the puzzle's
// check takes has its state size, and loads and saves back to a block the check takes again and that
// round-trips unchanged (reserved bytes come back as 0).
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
        puzzle->LoadState(data);
        std::vector<std::uint8_t> saved(size);
        puzzle->SaveState(saved.data());
        fuzz_files::Check(puzzle->CheckState(saved.data(), size));
        puzzle->LoadState(saved.data());
        std::vector<std::uint8_t> again(size);
        puzzle->SaveState(again.data());
        fuzz_files::Check(again == saved);
    }
    return 0;
}
