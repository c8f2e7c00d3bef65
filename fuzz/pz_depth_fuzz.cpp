// The canoe's depth caches: any bytes decoded for a window whose rows and columns the first four bytes
// give. A cache of the wrong size is refused and leaves the window alone; one of the right size gives
// the window's pixels, and encoding them gives the cache's bytes back.
#include "fuzz/scratch_folder.h"
#include "game1/puzzles/pz_depth.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    pz_depth::Window window;
    // Signed, so that negative sizes are tried too; small, so that right-sized caches turn up.
    window.rows = static_cast<std::int8_t>(data[0]) * (1 + data[1] % 4);
    window.columns = static_cast<std::int8_t>(data[2]) * (1 + data[3] % 4);
    window.pixels.assign(3, 0x5a5a5a5au);
    const std::vector<std::uint8_t> cache(data + 4, data + size);
    if (!pz_depth::Decode(cache, window)) {
        fuzz_files::Check(window.pixels == std::vector<std::uint32_t>(3, 0x5a5a5a5au));
        return 0;
    }
    fuzz_files::Check(window.pixels.size() * 4 == cache.size());
    fuzz_files::Check(pz_depth::Encode(window) == cache);
    return 0;
}
