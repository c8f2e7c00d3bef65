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

// The sizes a huge file is tried at: 1.5 GB, 2 GB, 4 GB (whose low 32 bits are 0) and 4 GB + 1 (whose low
// 32 bits are 1).
inline constexpr std::uint64_t kHugeSizes[] = {std::uint64_t{3} << 29, std::uint64_t{1} << 31,
                                               std::uint64_t{1} << 32, (std::uint64_t{1} << 32) + 1};

} // namespace peak_memory
