// Data names from data files: whatever the name, the path it resolves to stays inside the current
// folder (no drive is mounted here).
#include "platform/paths.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const auto path = platform::ResolveDataPath(name);
    if (!path)
        return 0;
    const std::filesystem::path normal = std::filesystem::path(*path).lexically_normal();
    if (normal.is_absolute() || (!normal.empty() && *normal.begin() == ".."))
        std::abort();
    return 0;
}
