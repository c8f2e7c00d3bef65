// The processor class: one code, set once at start, from which the engine picks its per-processor code.
#pragma once

#include "engine/framework/program.h"

#include <cstdint>

namespace Velkgen {

// 0 unrecognised; Intel 1-10; AMD 11-19; Cyrix 20-23 (the second game: AMD family 6 model 1 is 20 and
// Cyrix 21-24).
extern std::int32_t CpuClass;
// The second game's copy of the CPUID feature word (see ComputeCpuClass).
extern std::int32_t CpuFeatureWord;

// What the detection reads from the processor.
struct CpuidReadout {
    bool hasCpuid = false;
    int vendor = -1; // GetCpuVendor
    std::uint16_t signature = 0;
    std::uint32_t features = 0;
    bool sseRuns = false; // the SSE probe instruction runs
};

struct CpuClassResult {
    std::int32_t cpuClass = 0;
    std::int32_t featureWord = 1;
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
