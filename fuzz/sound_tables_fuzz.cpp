// Any bytes as the ambience table and as the music list of the second game: loaded, every bracketed name
// and every line looked up, and each section's names counted and read.
#include "fuzz/scratch_folder.h"
#include "game2/sound/sound_tables.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz_files::InsideScratchFolder inside;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz_files::WriteScratchFile("fuzz.tab", bytes);
    std::vector<std::string> names{"", "main", "[x]"};
    for (std::size_t start = 0; start < bytes.size() && names.size() < 32;) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = bytes.size();
        names.push_back(bytes.substr(start, end - start).c_str());
        start = end + 1;
    }
    AmbientTable table;
    if (table.Load("fuzz.tab")) {
        fuzz_files::Check(table.GetCount() >= 0 && table.GetCount() <= AmbientTable::kMaxEntries);
        for (const std::string& name : names) {
            MbString file;
            table.Lookup(name.c_str(), file);
        }
    }
    table.Close();
    MusicList list;
    if (list.Open("fuzz.tab")) {
        for (const std::string& name : names) {
            if (!list.FindSection(name.c_str()))
                continue;
            const std::int32_t count = list.CountEntries();
            fuzz_files::Check(count >= 0);
            list.FirstEntry(name.c_str());
            for (std::int32_t i = 0; i < count; ++i)
                list.NextEntry();
        }
    }
    list.Close();
    return 0;
}
