// The processor class: one code, set once at start, from which the engine picks its per-processor code.
#pragma once

#include "engine/framework/program.h"

#include <cstdint>

namespace Velkgen {

// 0 unrecognised; Intel 1-10; AMD 11-19; Cyrix 20-23 (the second game: AMD family 6 model 1 is 20 and
// Cyrix 21-24).
extern std::int32_t CpuClass;
// CpuFeatureFlags: the second game's copy of the CPUID feature word (see ComputeCpuClass).
extern std::int32_t CpuFeatureWord;
// Beside it, the extended feature word (CPUID function 0x80000001, EDX), whose bit 31 says 3DNow!.
extern std::uint32_t CpuExtendedFeatureWord;

// What the detection reads from the processor.
struct CpuidReadout {
    bool hasCpuid = false;
    int vendor = -1; // GetCpuVendor
    std::uint16_t signature = 0;
    std::uint32_t features = 0;
    bool sseRuns = false; // the SSE probe instruction runs
    std::uint32_t extendedFeatures = 0;
};

struct CpuClassResult {
    std::int32_t cpuClass = 0;
    std::int32_t featureWord = 1;
    std::uint32_t extendedWord = 0; // as read; 0 without CPUID or for an unrecognised vendor
};

CpuidReadout ReadCpuid();
CpuClassResult ComputeCpuClass(const CpuidReadout& cpu, Program program);

// One per source file that reads the class (this header gives each one); the first computes it, and
// the setting VELKGEN_CPU_CLASS (platform::ParseCpuClassOverride) pins it so that every processor group
// can run on any machine.
struct CpuClassInit {
    CpuClassInit();
};
static CpuClassInit cpuClassInit;

} // namespace Velkgen
