/*
 * Answers questions about the processor through CPUID or from the target the program is built for,
 * and turns an override text into numbers without asking the processor at all.
 */
#include "platform/cpuid.h"

#include <cerrno>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {

bool HasCpuidInstruction() {
#if defined(__x86_64__)
    return true;
#elif defined(__i386__)
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return false;
#endif
}

CpuidRegisters Cpuid(std::uint32_t leaf) {
    CpuidRegisters r;
#if defined(__x86_64__) || defined(__i386__)
    if (!__get_cpuid(leaf, &r.eax, &r.ebx, &r.ecx, &r.edx))
        r = CpuidRegisters{};
#else
    (void)leaf;
#endif
    return r;
}

bool SseInstructionRuns() {
#if defined(__x86_64__)
    return true; // SSE is part of the 64-bit instruction set
#elif defined(__i386__)
    return (Cpuid(1).edx & (1u << 25)) != 0;
#else
    return false;
#endif
}

std::optional<CpuClassOverride> ParseCpuClassOverride(const std::string& text) {
    const char* s = text.c_str();
    char* end = nullptr;
    // strtol tells an overflow through errno alone, so it is cleared first; the words read further
    // down test the same errno and rely on it still being 0.
    errno = 0;
    const long cpuClass = std::strtol(s, &end, 10);
    if (end == s || errno != 0 || cpuClass < 0 || cpuClass > 24)
        return std::nullopt;
    CpuClassOverride result;
    result.cpuClass = static_cast<std::int32_t>(cpuClass);
    // The words that follow, each after a comma.
    auto word = [&](std::uint32_t& value) {
        // Starts after the comma that end points at: in "5,0x10" end stops on the comma and the
        // word read is 16.
        s = end + 1;
        const unsigned long read = std::strtoul(s, &end, 0);
        if (end == s || errno != 0 || read > 0xffffffffUL)
            return false;
        value = static_cast<std::uint32_t>(read);
        return true;
    };
    std::uint32_t value = 0;
    if (*end == ',') {
        if (!word(value))
            return std::nullopt;
        result.featureWord = static_cast<std::int32_t>(value);
        if (*end == ',') {
            if (!word(value))
                return std::nullopt;
            result.extendedWord = value;
        }
    }
    // Anything left after the last word read refuses the whole text, such as "5,1x" or a third
    // comma.
    if (*end != '\0')
        return std::nullopt;
    return result;
}

} // namespace platform
