// The CPUID instruction, read through the compiler's intrinsics.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// The processor-class override "class[,feature word[,extended feature word]]": a class 0-24, then
// optionally a comma and the 32-bit feature word of CPUID function 1, then optionally a comma and the
// 32-bit extended feature word of function 0x80000001 (each decimal, 0x hexadecimal or 0 octal).
// Nothing when the text is not of that form.
struct CpuClassOverride {
    std::int32_t cpuClass = 0;
    std::optional<std::int32_t> featureWord;
    std::optional<std::uint32_t> extendedWord;
};
std::optional<CpuClassOverride> ParseCpuClassOverride(const std::string& text);

} // namespace platform
