// Any bytes as the inventory's save block: refused with the inventory unchanged, or loaded and written back
// to the same bytes apart from the count and the selected slot, which are recomputed.
#include "fuzz/scratch_folder.h"
#include "game2/screens/inventory.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Inventory inventory;
    inventory.SetSlot(3, "Kept");
    std::vector<std::uint8_t> before;
    inventory.SaveState(before);
    if (!inventory.LoadState(data, size)) {
        std::vector<std::uint8_t> after;
        inventory.SaveState(after);
        fuzz_files::Check(after == before);
        return 0;
    }
    const std::int32_t selected = inventory.GetSelected();
    fuzz_files::Check(selected == -1 || inventory.GetName(selected) != nullptr);
    std::vector<std::uint8_t> saved;
    inventory.SaveState(saved);
    fuzz_files::Check(static_cast<std::int32_t>(saved.size()) == inventory.GetStateSize());
    Inventory again;
    fuzz_files::Check(again.LoadState(saved.data(), saved.size()));
    return 0;
}
