// The CPUID instruction, read through the compiler's intrinsics.
#pragma once

#include <cstdint>

namespace platform {

struct CpuidRegisters {
    std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// True when the processor has the CPUID instruction (always on x86-64).
bool HasCpuidInstruction();

// Runs CPUID for the leaf; all zero when the leaf is beyond the highest one the processor has.
CpuidRegisters Cpuid(std::uint32_t leaf);

// True when an SSE instruction runs on this processor and system.
bool SseInstructionRuns();

} // namespace platform
