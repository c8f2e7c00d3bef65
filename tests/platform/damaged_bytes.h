// Damaged file contents for the tests that feed the games broken data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testing_files {

// Bytes of the games' 15-bit generator, so that a damaged file is the same on every run.
inline std::string RandomBytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t seed = 83;
    for (char& byte : bytes) {
        seed = seed * 214013u + 2531011u;
        byte = static_cast<char>((seed >> 16) & 0xFF);
    }
    return bytes;
}

} // namespace testing_files
