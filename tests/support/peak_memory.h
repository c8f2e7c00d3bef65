// The most memory this process has held at once, as the system counts it (the high-water mark of its
// resident set, VmHWM), and its reset: what a test of a huge file reads to see that the game did not take
// the file into memory.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace peak_memory {

// The mark starts again from what the process holds now.
inline void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5\n";
}

// Bytes; 0 when the system does not tell.
inline std::uint64_t PeakBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

inline constexpr std::uint64_t kMegabyte = 1024 * 1024;

} // namespace peak_memory
