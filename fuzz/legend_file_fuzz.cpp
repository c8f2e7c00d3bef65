// Any bytes as the legend file of the second game: indexed, then every name found between square brackets
// looked for in each group, and its first lines and numbers read.
#include "fuzz/scratch_folder.h"
#include "game2/core/legend_file.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz_files::InsideScratchFolder inside;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz_files::WriteScratchFile("fuzz.leg", bytes);
    LegendFile legends;
    if (!legends.Open("fuzz.leg"))
        return 0;
    std::vector<std::string> names{"", "gate", "***"};
    for (std::size_t open = bytes.find('['); open != std::string::npos && names.size() < 24;
         open = bytes.find('[', open + 1)) {
        const std::size_t close = bytes.find(']', open);
        if (close == std::string::npos)
            break;
        names.push_back(bytes.substr(open + 1, close - open - 1).c_str());
    }
    MbString line;
    for (const std::string& name : names)
        for (std::int32_t group = -1; group <= 4; ++group) {
            legends.FindSection(name.c_str(), group);
            for (std::int32_t n = -1; n < 4; ++n)
                fuzz_files::Check(legends.ReadLine(line, n, name.c_str(), group) || line.IsEmpty());
            std::int32_t number = 0;
            if (legends.GetFirstNumber(number, name.c_str(), group))
                fuzz_files::Check(number >= 0);
            legends.GetSecondNumber(number, name.c_str(), group);
        }
    legends.Close();
    return 0;
}
