#include "platform/simd.h"

#include "platform/settings.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {

namespace {

// AVX2: the instruction set (leaf 7, EBX bit 5) and AVX with the operating system saving the XMM and
// YMM registers (leaf 1, ECX bits 27 and 28; XCR0 bits 1 and 2).
bool Avx2Runs() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    constexpr unsigned kOsxsave = 1u << 27, kAvx = 1u << 28;
    if ((ecx & (kOsxsave | kAvx)) != (kOsxsave | kAvx))
        return false;
    unsigned xcr0Low = 0, xcr0High = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    if ((xcr0Low & 6u) != 6u)
        return false;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return false;
    return (ebx & (1u << 5)) != 0;
#else
    return false;
#endif
}

bool Sse2Runs() {
#if defined(__x86_64__)
    return true;
#elif defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & (1u << 26)) != 0;
#else
    return false;
#endif
}

// -1 until the level in use is first read.
std::atomic<int> g_active{-1};
// Whether the level in use was set rather than taken from the processor; read with g_active.
std::atomic<bool> g_pinned{false};

} // namespace

const char* VectorLevelName(VectorLevel level) {
    switch (level) {
    case VectorLevel::Sse2:
        return "sse2";
    case VectorLevel::Avx2:
        return "avx2";
    case VectorLevel::None:
        break;
    }
    return "none";
}

std::optional<VectorLevel> ParseVectorLevel(std::string_view text) {
    for (const VectorLevel level : {VectorLevel::None, VectorLevel::Sse2, VectorLevel::Avx2})
        if (text == VectorLevelName(level))
            return level;
    return std::nullopt;
}

VectorLevel HighestVectorLevel() {
    static const VectorLevel highest = Avx2Runs()   ? VectorLevel::Avx2
                                       : Sse2Runs() ? VectorLevel::Sse2
                                                    : VectorLevel::None;
    return highest;
}

bool IsUsableVectorLevel(std::string_view text) {
    const auto level = ParseVectorLevel(text);
    return level && *level <= HighestVectorLevel();
}

VectorLevel ActiveVectorLevel() {
    int active = g_active.load(std::memory_order_relaxed);
    if (active < 0) {
        // The setting's reader has stopped the program already when the text is not a usable level.
        const auto text = ReadSetting("VELKGEN_SIMD");
        const VectorLevel level =
            text ? ParseVectorLevel(*text).value_or(VectorLevel::None) : HighestVectorLevel();
        int expected = -1;
        g_pinned.store(text.has_value(), std::memory_order_relaxed);
        g_active.compare_exchange_strong(expected, static_cast<int>(level), std::memory_order_relaxed);
        active = g_active.load(std::memory_order_relaxed);
    }
    return static_cast<VectorLevel>(active);
}

bool VectorLevelPinned() {
    ActiveVectorLevel(); // reads the setting when the level has not been read since it was unpinned
    return g_pinned.load(std::memory_order_relaxed);
}

void ForceVectorLevel(VectorLevel level) {
    g_pinned.store(true, std::memory_order_relaxed);
    g_active.store(static_cast<int>(level <= HighestVectorLevel() ? level : HighestVectorLevel()),
                   std::memory_order_relaxed);
}

void UnpinVectorLevel() {
    g_active.store(-1, std::memory_order_relaxed);
}

} // namespace platform
