// The second game's sample world written into a folder for a benchmark: copied from the one the test
// fixture world2 built (VELKGEN_WORLD2_TEST_DIR, which ctest gives the benchmarks' test), otherwise built
// from the descriptions (make bench).
#pragma once

#include "tools/world2/world2.h"

#include <cstdlib>
#include <filesystem>

namespace BenchSupport {

inline void SampleWorld2(const std::filesystem::path& out) {
    const char* built = std::getenv("VELKGEN_WORLD2_TEST_DIR");
    if (built != nullptr && *built != '\0' && std::filesystem::is_directory(built)) {
        std::filesystem::copy(built, out, std::filesystem::copy_options::recursive);
        return;
    }
    Velkgen::World2::BuildWorld(Velkgen::World2::DescriptionFolder(VELKGEN_SOURCE_ROOT), out.string());
}

} // namespace BenchSupport
