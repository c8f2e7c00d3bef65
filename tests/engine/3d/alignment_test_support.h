// Shared by the tests of the 64-byte aligned blocks (vectors, surfaces): a pointer as a number.
#pragma once

#include <cstdint>

namespace Velkgen::AlignmentTest {

inline std::uintptr_t Address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

} // namespace Velkgen::AlignmentTest
