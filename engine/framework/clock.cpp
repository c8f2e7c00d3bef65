/*
 * Supplies the process clock and the processor queries it depends on. The Win32Clock constructor
 * prefers the time-stamp counter, whose rate MeasureCpuClock finds by timing it against the
 * performance counter, and falls back to the performance counter itself. Now divides the chosen
 * counter by the matching frequency, unless the virtual clock is active. The counters come in as
 * function pointers, so the measurement can run on other sources than the hardware.
 */
#include "engine/framework/clock.h"

#include "engine/3d/exception.h"
#include "platform/clock.h"
#include "platform/cpuid.h"

#include <cstdlib>
#include <cstring>

namespace Velkgen {

std::uint16_t HasCpuid() {
    return platform::HasCpuidInstruction() ? 1 : 0;
}

int GetCpuVendor() {
    const platform::CpuidRegisters r = platform::Cpuid(0);
    // CPUID function 0 returns the twelve letters of the name in the order EBX, EDX, ECX, four in
    // each; the thirteenth byte ends the string for strcmp.
    char vendor[13];
    std::memcpy(vendor + 0, &r.ebx, 4);
    std::memcpy(vendor + 4, &r.edx, 4);
    std::memcpy(vendor + 8, &r.ecx, 4);
    vendor[12] = 0;
    if (std::strcmp(vendor, "GenuineIntel") == 0)
        return 0;
    if (std::strcmp(vendor, "CyrixInstead") == 0)
        return 1;
    if (std::strcmp(vendor, "AuthenticAMD") == 0)
        return 2;
    return -1;
}

std::uint16_t GetCpuSignature() {
    return static_cast<std::uint16_t>(platform::Cpuid(1).eax & 0xffff);
}

std::uint32_t GetCpuFeatures() {
    return platform::Cpuid(1).edx;
}

std::uint32_t GetCpuExtendedFeatures() {
    return platform::Cpuid(0x80000001u).edx;
}

ClockCounters HardwareCounters() {
    return {platform::QueryPerformanceFrequency, platform::QueryPerformanceCounter,
            platform::ReadTimeStampCounter};
}

CpuClockInfo MeasureCpuClock(const ClockCounters& counters) {
    std::uint64_t frequency = 0;
    if (!counters.queryFrequency(&frequency))
        return {};
    // All arithmetic is unsigned 32-bit on the low words, as the counters wrap there.
    const std::uint32_t f = static_cast<std::uint32_t>(frequency);
    const std::uint32_t tenth = f / 10;
    if (tenth == 0)
        return {};
    auto counter = [&] { return static_cast<std::uint32_t>(counters.queryCounter()); };
    auto cycles = [&] { return static_cast<std::uint32_t>(counters.readTimeStampCounter()); };

    std::uint32_t totalCycles = 0, totalMicroseconds = 0;
    std::uint32_t rates[3] = {0, 0, 0};
    for (int trial = 1;; ++trial) {
        std::uint32_t t0 = counter(), t1 = counter();
        std::uint32_t c0 = 0, c1 = 0;
        // Each pass reads the counter and then the cycles, so both ends of the timed span carry
        // the same small delay between the two reads. The first 50 ticks only lead up to a fresh
        // starting pair; the span itself is at least 1000 ticks. The unsigned differences stay
        // right when a counter wraps once.
        do {
            t1 = counter();
            c0 = cycles();
        } while (t1 - t0 < 50);
        t0 = t1;
        do {
            t1 = counter();
            c1 = cycles();
        } while (t1 - t0 < 1000);

        // Ticks * 100000 / (f / 10) is ticks * 1000000 / f, scaled down to fit 32 bits. At
        // 10,000,000 ticks a second, 1000 ticks give 100,000,000 / 1,000,000 = 100 microseconds.
        // The product holds up to 42,949 ticks.
        std::uint32_t us = (t1 * 100000u - t0 * 100000u) / tenth;
        const std::uint32_t c = c1 - c0;
        totalMicroseconds += us;
        totalCycles += c;
        if (us % f > f / 2)
            ++us;
        if (us == 0) // a counter far faster than a microsecond per tick cannot time the processor
            return {};
        std::uint32_t rate = c / us;
        if (c % us > us / 2)
            ++rate;

        rates[0] = rates[1];
        rates[1] = rates[2];
        rates[2] = rate;
        // Three times a rate is compared with the sum to avoid a division: each rate must lie
        // within 1 MHz of the mean. 2999, 3000 and 3001 pass (9000 - 8997 = 3). Before the third
        // trial the array still holds its starting zeros, so that cannot count as steady.
        const std::int64_t sum = std::int64_t{rates[0]} + rates[1] + rates[2];
        bool steady = trial >= 3;
        for (std::uint32_t r : rates)
            steady = steady && std::llabs(3 * std::int64_t{r} - sum) <= 3;
        if (steady || trial >= 20)
            break;
    }
    if (totalMicroseconds == 0)
        return {};

    CpuClockInfo info;
    info.cycles = totalCycles;
    info.microseconds = totalMicroseconds;
    info.rawMHz = totalCycles / totalMicroseconds;
    // Rounds up from six tenths, after rounding the tenths the same way: 2996 cycles in 10
    // microseconds are 299 raw and 300 rounded, while 2995 stay at 299.
    std::uint32_t tenths = totalCycles * 10u / totalMicroseconds;
    if (totalCycles * 100u / totalMicroseconds - tenths * 10u >= 6)
        ++tenths;
    info.roundedMHz = tenths - info.rawMHz * 10u >= 6 ? info.rawMHz + 1 : info.rawMHz;
    return info;
}

Win32Clock::Win32Clock(const ClockCounters& counters) : counters_(counters) {
    if (HasCpuid() && (GetCpuFeatures() & kFeatureTimeStampCounter)) {
        const CpuClockInfo info = MeasureCpuClock(counters_);
        if (info.rawMHz != 0) {
            frequency_ = static_cast<double>(info.rawMHz) * 1000000.0;
            useTimeStampCounter_ = true;
            return;
        }
        // The measurement could not run: take the performance counter instead.
    }
    // A frequency of 0 is refused because Now divides by it.
    std::uint64_t frequency = 0;
    if (!counters_.queryFrequency(&frequency) || frequency == 0)
        throw CException("Win32 clock initialization failed.");
    frequency_ = static_cast<double>(frequency);
}

double Win32Clock::Now() const {
    if (platform::VirtualClock::IsActive())
        return platform::VirtualClock::Seconds();
    const std::uint64_t counter =
        useTimeStampCounter_ ? counters_.readTimeStampCounter() : counters_.queryCounter();
    return static_cast<double>(counter) / frequency_;
}

Win32Clock& Win32Clock::Instance() {
    static Win32Clock clock;
    return clock;
}

namespace {
// Set up during static initialisation, like the rest of the framework's statics.
[[maybe_unused]] Win32Clock& g_clockAtStart = Win32Clock::Instance();
} // namespace

} // namespace Velkgen
