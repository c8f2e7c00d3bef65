// Any bytes as a text table of the second game, loaded into memory and on the stream: every entry read
// with GetText and GetNextLine, and the bytes as a marks block.
#include "fuzz/scratch_folder.h"
#include "game2/core/text_table.h"

#include <cstdint>
#include <string>

using fuzz_files::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz_files::InsideScratchFolder inside;
    fuzz_files::WriteScratchFile("fuzz.msg", std::string(reinterpret_cast<const char*>(data), size));
    for (const bool inMemory : {true, false}) {
        TextTable table(inMemory);
        if (!table.Load("fuzz.msg"))
            continue;
        MbString line;
        for (std::int32_t entry = -1; entry <= TextTable::kEntries; ++entry) {
            std::int32_t lines = table.GetText(entry, line) ? 1 : 0;
            Check(lines == 1 || line.IsEmpty());
            while (table.GetNextLine(line))
                ++lines;
            Check(lines <= table.LineCount(entry));
            table.Mark(entry);
        }
        std::vector<std::uint8_t> saved;
        table.SaveMarks(saved);
        const bool restored = table.RestoreMarks(data, static_cast<std::int32_t>(size));
        std::vector<std::uint8_t> after;
        table.SaveMarks(after);
        Check(restored ? after.size() == size : after == saved);
    }
    return 0;
}
