// Any bytes as a joined script's line file and its script (the two parts split at the first NUL): the
// runs taken lie in order inside the script, and a refused file gives no run and says why.
#include "fuzz/scratch_folder.h"
#include "game2/script/script_lines.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = bytes.find('\0');
    const std::string_view file = bytes.substr(0, nul);
    const std::string_view script =
        nul == std::string_view::npos ? std::string_view() : bytes.substr(nul + 1);
    std::vector<ScriptLinesRun> runs;
    std::string why;
    const bool taken = ScriptLines_Read(file, script, runs, why);
    fuzz_files::Check(taken == why.empty() && taken == !runs.empty());
    const std::int32_t lines = ScriptLines_Count(script);
    std::int32_t end = 1;
    for (const ScriptLinesRun& run : runs) {
        fuzz_files::Check(run.first >= end && run.count > 0 && run.line > 0);
        end = run.first + run.count;
        fuzz_files::Check(end - 1 <= lines);
    }
    return 0;
}
