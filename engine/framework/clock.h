// The high-resolution clock and the CPUID helpers.
#pragma once

#include <cstdint>

namespace Velkgen {

// CPUID helpers.
std::uint16_t HasCpuid();
int GetCpuVendor(); // 0 Intel, 1 Cyrix, 2 AMD, -1 other
std::uint16_t GetCpuSignature();
std::uint32_t GetCpuFeatures();
// CPUID function 0x80000001 EDX (bit 31 3DNow!); 0 when the processor has no such function.
std::uint32_t GetCpuExtendedFeatures();

inline constexpr std::uint32_t kFeatureTimeStampCounter = 1u << 4;
inline constexpr std::uint32_t kFeatureMmx = 1u << 23;
inline constexpr std::uint32_t kFeatureSse = 1u << 25;

struct CpuClockInfo {
    std::uint32_t cycles = 0;       // total processor cycles counted
    std::uint32_t microseconds = 0; // total microseconds counted
    std::uint32_t rawMHz = 0;       // truncated
    std::uint32_t roundedMHz = 0;
};

// The counters the clock measurement reads; tests hand in their own.
struct ClockCounters {
    bool (*queryFrequency)(std::uint64_t* ticksPerSecond);
    std::uint64_t (*queryCounter)();
    std::uint64_t (*readTimeStampCounter)();
};

ClockCounters HardwareCounters();

// Measures the processor clock against the performance counter; all zero when that counter is missing
// or too slow to measure with.
CpuClockInfo MeasureCpuClock(const ClockCounters& counters = HardwareCounters());

class Win32Clock {
public:
    // Chooses the source: the time-stamp counter at the measured rate, else the performance counter.
    // Throws CException "Win32 clock initialization failed." when neither is available.
    explicit Win32Clock(const ClockCounters& counters = HardwareCounters());

    // Seconds with an arbitrary origin; the virtual clock's time while that is active.
    double Now() const;

    bool UsesTimeStampCounter() const { return useTimeStampCounter_; }
    double Frequency() const { return frequency_; }

    // The clock of the process, set up during static initialisation.
    static Win32Clock& Instance();

private:
    ClockCounters counters_;
    bool useTimeStampCounter_ = false;
    double frequency_ = 0;
};

} // namespace Velkgen
