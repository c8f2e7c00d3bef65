// The fuzz targets that the replay program runs, by name (the table is made by fuzz/CMakeLists.txt).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Velkgen {

struct FuzzTarget {
    const char* name;
    int (*run)(const std::uint8_t* data, std::size_t size);
};

std::span<const FuzzTarget> FuzzTargets();

} // namespace Velkgen
