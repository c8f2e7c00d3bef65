// Any bytes as the sound player's saved block: refused, or restored (into a player without a device,
// which plays nothing) and saved again with the same names.
#include "fuzz/scratch_folder.h"
#include "game2/sound/sound_player.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SoundPlayer player;
    const fuzz_files::InsideScratchFolder inside;
    if (!player.RestoreState(data, size))
        return 0;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(player.GetStateSize()));
    player.SaveState(block.data());
    const std::size_t names = block.size() - 10;
    if (std::memcmp(block.data(), data, names) != 0)
        __builtin_trap();
    return 0;
}
