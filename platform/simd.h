// The vector instructions the hot loops may use: none (the portable code), SSE2 (always there on
// x86-64) or AVX2. The highest is read once, at start, from CPUID, and a kernel may take a lower one
// that is faster on this processor (KernelVectorLevel); the setting VELKGEN_SIMD pins the level of every
// kernel so that every path can be run on any machine that has it. The portable code is the reference: every
// vector path gives its results to the bit.
//
// The vector paths are written with the compiler's vector types (LanesOf below) in inline templates of
// the lane count, instantiated once in an ordinary function (SSE2) and once in a function compiled
// with __attribute__((target("avx2"))), which is only called when the level is Avx2.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

enum class VectorLevel { None = 0, Sse2 = 1, Avx2 = 2 };

// "none", "sse2", "avx2".
const char* VectorLevelName(VectorLevel level);
// Nothing for any other text.
std::optional<VectorLevel> ParseVectorLevel(std::string_view text);

// The highest level this processor and system run (AVX2 needs the operating system to keep the
// 256-bit registers too).
VectorLevel HighestVectorLevel();

// The level in use: VELKGEN_SIMD when set, else HighestVectorLevel. Read once.
VectorLevel ActiveVectorLevel();

// Whether the level in use is pinned: VELKGEN_SIMD is set or ForceVectorLevel was called.
bool VectorLevelPinned();

// The level for a kernel: the pinned level when there is one, else the kernel's fastest on this processor,
// which fastest() gives (asked only then), lowered to HighestVectorLevel.
template <class Fastest> VectorLevel KernelVectorLevel(const Fastest& fastest) {
    if (VectorLevelPinned())
        return ActiveVectorLevel();
    const VectorLevel level = fastest();
    return level <= HighestVectorLevel() ? level : HighestVectorLevel();
}

// Pins the level in use (tests); a level above HighestVectorLevel is lowered to it.
void ForceVectorLevel(VectorLevel level);

// Undoes ForceVectorLevel: the level is read from VELKGEN_SIMD again, each kernel's own when unset.
void UnpinVectorLevel();

// The setting's check: a level name the processor runs.
bool IsUsableVectorLevel(std::string_view text);

// Vector types of N lanes, of the widths SSE2 and AVX2 hold in one register. The kernels take and return them
// by reference only, so that no function passes a 256-bit vector in registers outside AVX code.
template <int N> struct LanesOf;
template <> struct LanesOf<4> {
    typedef std::uint32_t U32 __attribute__((vector_size(16)));
    typedef std::int32_t I32 __attribute__((vector_size(16)));
};
template <> struct LanesOf<8> {
    typedef std::uint8_t U8 __attribute__((vector_size(8)));
    typedef std::uint16_t U16 __attribute__((vector_size(16)));
    typedef std::int16_t I16 __attribute__((vector_size(16)));
    typedef std::uint32_t U32 __attribute__((vector_size(32)));
    typedef std::int32_t I32 __attribute__((vector_size(32)));
};
template <> struct LanesOf<16> {
    typedef std::uint8_t U8 __attribute__((vector_size(16)));
    typedef std::uint16_t U16 __attribute__((vector_size(32)));
    typedef std::int16_t I16 __attribute__((vector_size(32)));
};

} // namespace platform
