/*
 * Sorts the processor into a small class number and publishes it with two feature words as
 * globals. ReadCpuid collects the raw facts, ComputeCpuClass maps them without touching the
 * globals, and the CpuClassInit constructor joins the two, applies the override setting and stores
 * the result. The globals hold 0 until the first CpuClassInit is constructed, so code that reads
 * them must run after that.
 */
#include "engine/framework/cpu_class.h"

#include "engine/framework/clock.h"
#include "platform/cpuid.h"
#include "platform/settings.h"

namespace Velkgen {

std::int32_t CpuClass = 0;
std::int32_t CpuFeatureWord = 0;
std::uint32_t CpuExtendedFeatureWord = 0;

namespace {

// Initialised as a constant, so it is valid before any constructor runs; later CpuClassInit
// objects then return at once and leave the globals alone.
bool g_cpuClassDone = false;

constexpr std::int32_t kIntelWithoutMmx[8] = {1, 1, 2, 3, 4, 5, 7, 10};
constexpr std::int32_t kIntelWithMmx[8] = {1, 1, 2, 3, 4, 6, 8, 9};
constexpr std::uint32_t kFeatureBit22 = 1u << 22;

std::int32_t IntelTable(const std::int32_t (&table)[8], unsigned highByte) {
    // A family or processor type beyond the tables counts as the newest they know.
    return table[highByte < 8 ? highByte : 7];
}

std::int32_t CyrixClass(std::uint16_t signature) {
    const unsigned family = (signature >> 8) & 0xf, model = (signature >> 4) & 0xf;
    if (family == 5 && model == 2)
        return 20;
    if (family == 4 && model == 4)
        return 21;
    if (family == 6 && model == 0)
        return 22;
    if (family == 5 && model == 4)
        return 23;
    return 0;
}

std::int32_t AmdClass(std::uint16_t signature, Program program) {
    // The mask drops the stepping and the bits above the family: 0x58c becomes 0x580, class 18.
    switch (signature & 0xff0) {
    case 0x400:
        return 11;
    case 0x500:
        return 12;
    case 0x510:
        return 13;
    case 0x520:
        return 14;
    case 0x530:
        return 15;
    case 0x560:
        return 16;
    case 0x570:
        return 17;
    case 0x580:
        return 18;
    case 0x590:
        return 19;
    case 0x610:
        return program == Program::Nelom ? 20 : 0;
    default:
        return 0;
    }
}

} // namespace

CpuidReadout ReadCpuid() {
    CpuidReadout cpu;
    cpu.hasCpuid = HasCpuid() != 0;
    // The queries below execute CPUID, so they must not run without it.
    if (!cpu.hasCpuid)
        return cpu;
    cpu.vendor = GetCpuVendor();
    cpu.signature = GetCpuSignature();
    cpu.features = GetCpuFeatures();
    cpu.sseRuns = platform::SseInstructionRuns();
    cpu.extendedFeatures = GetCpuExtendedFeatures();
    return cpu;
}

CpuClassResult ComputeCpuClass(const CpuidReadout& cpu, Program program) {
    CpuClassResult result;
    if (!cpu.hasCpuid)
        return result;
    result.featureWord = static_cast<std::int32_t>(cpu.features);
    result.extendedWord = cpu.extendedFeatures;
    switch (cpu.vendor) {
    case 0: {
        const unsigned highByte = cpu.signature >> 8;
        if (!(cpu.features & kFeatureMmx)) {
            result.cpuClass = IntelTable(kIntelWithoutMmx, highByte);
        } else if (!(cpu.features & kFeatureSse)) {
            result.cpuClass = IntelTable(kIntelWithMmx, highByte);
        } else if ((cpu.signature & 0xf) >= 2 && cpu.sseRuns) {
            result.cpuClass = 9;
        } else {
            // With SSE unusable, its bit and bit 22 are cleared as well, so code that tests the
            // feature word agrees with the class. Signature 0x681 (stepping 1) ends here, while
            // 0x683 gets class 9 if SSE instructions run.
            result.cpuClass = 8;
            result.featureWord &= ~static_cast<std::int32_t>(kFeatureSse | kFeatureBit22);
        }
        break;
    }
    case 1:
        result.cpuClass = CyrixClass(cpu.signature);
        // For Nelom 20 is already an AMD class, so the Cyrix classes 20 to 23 move up to 21 to 24.
        // An unknown model stays 0.
        if (program == Program::Nelom && result.cpuClass != 0)
            ++result.cpuClass;
        break;
    case 2:
        result.cpuClass = AmdClass(cpu.signature, program);
        break;
    default:
        result.featureWord = 1;
        result.extendedWord = 0;
        break;
    }
    return result;
}

CpuClassInit::CpuClassInit() {
    if (g_cpuClassDone)
        return;
    g_cpuClassDone = true;
    CpuClassResult result = ComputeCpuClass(ReadCpuid(), kThisProgram);
    // The setting's reader has stopped the program already when the text is not of the override's form.
    if (const auto text = platform::ReadSetting("VELKGEN_CPU_CLASS")) {
        if (const auto forced = platform::ParseCpuClassOverride(*text)) {
            // The class is always replaced, but a feature word the override leaves out keeps its
            // detected value.
            result.cpuClass = forced->cpuClass;
            result.featureWord = forced->featureWord.value_or(result.featureWord);
            result.extendedWord = forced->extendedWord.value_or(result.extendedWord);
        }
    }
    CpuClass = result.cpuClass;
    CpuFeatureWord = result.featureWord;
    CpuExtendedFeatureWord = result.extendedWord;
}

} // namespace Velkgen
