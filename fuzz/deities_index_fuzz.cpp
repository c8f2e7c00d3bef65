// Any bytes as the encyclopaedia's alphabetical index "nelom.dei": the list built, then scrolled through
// every row.
#include "fuzz/scratch_folder.h"
#include "game2/screens/deities_screen.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz_files::InsideScratchFolder inside;
    fuzz_files::WriteScratchFile("fuzz.dei", std::string(reinterpret_cast<const char*>(data), size));
    // The one screen serves every input, so its state outlives the call.
    static DeitiesScreen screen;
    if (screen.LoadAlphaIndex("fuzz.dei", 30)) {
        const auto count = static_cast<std::int32_t>(screen.GetItems().size());
        fuzz_files::Check(count <= 2 * DeitiesScreen::kMaxAlphaEntries);
        for (std::int32_t first = 0; first < count; ++first) {
            screen.ScrollAlphaList(first);
            // Rows past the list's end must have an empty key: with count 5 and first 4, row 0 may
            // hold a key, but row 1 would be item 5 and must be empty.
            for (std::int32_t row = 0; row < screen.GetRowCount(); ++row)
                fuzz_files::Check(screen.GetRowKey(row).IsEmpty() || first + row < count);
        }
    }
    // Reached after a refused load too, as the next input reuses this screen.
    screen.Leave();
    return 0;
}
