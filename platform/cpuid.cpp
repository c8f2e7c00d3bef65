#include "platform/cpuid.h"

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

} // namespace platform
