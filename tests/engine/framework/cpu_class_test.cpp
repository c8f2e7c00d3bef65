/*
 * Checks how a CPUID readout becomes a class number, a feature word and an extended feature word,
 * and how a setting's text can replace them. Most tests pass made-up readouts to ComputeCpuClass,
 * so their results do not depend on the machine. The others look at the globals filled at program
 * start, which do depend on the processor and the setting.
 */
#include "engine/framework/cpu_class.h"
#include "platform/cpuid.h"
#include "platform/settings.h"

#include <gtest/gtest.h>

namespace Velkgen {
namespace {

constexpr std::uint32_t kTsc = 1u << 4, kMmx = 1u << 23, kSse = 1u << 25, kBit22 = 1u << 22;
// Vendor numbers as the readout gives them; -1 is a vendor that was not recognized.
constexpr int kIntel = 0, kCyrix = 1, kAmd = 2;

struct ClassCase {
    const char* name;
    // In order: whether CPUID exists, the vendor, the signature, the feature bits, whether SSE
    // instructions really run, and the extended feature bits where given. In the signature 0x0672
    // the high byte 6 is the family, 7 the model and 2 the stepping.
    CpuidReadout cpu;
    std::int32_t tolvaren2;
    std::int32_t nelom;
};

TEST(CpuClass, TableForBothPrograms) {
    // Intel goes by family first, then by features: 0x0633 is class 8 with MMX and 7 without. An
    // SSE part reaches 9 only if SSE runs and the stepping is at least 2, else it stays at 8. AMD
    // family 6 model 1 has a class of its own, 20, in Nelom only, so the Cyrix classes are one
    // higher there: 5/2 is 20 in Tolvaren2 and 21 in Nelom.
    const ClassCase cases[] = {
        {"no CPUID", {false, kIntel, 0, 0, false}, 0, 0},
        {"unknown vendor", {true, -1, 0x0633, kMmx, false}, 0, 0},
        {"Intel high byte 0", {true, kIntel, 0x0033, 0, false}, 1, 1},
        {"Intel high byte 1", {true, kIntel, 0x0133, kMmx, false}, 1, 1},
        {"Intel 386", {true, kIntel, 0x0300, 0, false}, 3, 3},
        {"Intel 486", {true, kIntel, 0x0480, 0, false}, 4, 4},
        {"Pentium", {true, kIntel, 0x0525, kTsc, false}, 5, 5},
        {"Pentium MMX", {true, kIntel, 0x0543, kTsc | kMmx, false}, 6, 6},
        {"Pentium Pro", {true, kIntel, 0x0619, kTsc, false}, 7, 7},
        {"Pentium II 0x0633", {true, kIntel, 0x0633, kTsc | kMmx, false}, 8, 8},
        {"Pentium II 0x0633 without MMX", {true, kIntel, 0x0633, kTsc, false}, 7, 7},
        {"Pentium III, SSE runs", {true, kIntel, 0x0672, kTsc | kMmx | kSse, true}, 9, 9},
        {"Pentium III, SSE faults", {true, kIntel, 0x0672, kTsc | kMmx | kSse, false}, 8, 8},
        {"SSE flagged, stepping 1", {true, kIntel, 0x0671, kTsc | kMmx | kSse, true}, 8, 8},
        {"high byte 7 with MMX", {true, kIntel, 0x0700, kMmx, false}, 9, 9},
        {"high byte 7 without MMX", {true, kIntel, 0x0700, 0, false}, 10, 10},
        {"modern Intel", {true, kIntel, 0x06A7, kTsc | kMmx | kSse, true}, 9, 9},
        {"AMD 486", {true, kAmd, 0x0400, 0, false}, 11, 11},
        {"AMD K5 model 0", {true, kAmd, 0x0500, kTsc, false}, 12, 12},
        {"AMD K5 model 1", {true, kAmd, 0x0511, kTsc, false}, 13, 13},
        {"AMD K5 model 2", {true, kAmd, 0x0522, kTsc, false}, 14, 14},
        {"AMD K5 model 3", {true, kAmd, 0x0530, kTsc, false}, 15, 15},
        {"AMD K6", {true, kAmd, 0x0562, kTsc | kMmx, false}, 16, 16},
        {"AMD K6 model 7", {true, kAmd, 0x0570, kTsc | kMmx, false}, 17, 17},
        {"AMD K6-2 0x058C", {true, kAmd, 0x058C, kTsc | kMmx, false}, 18, 18},
        {"AMD K6-3", {true, kAmd, 0x0591, kTsc | kMmx, false}, 19, 19},
        {"AMD family 6 model 1", {true, kAmd, 0x0612, kTsc | kMmx, false}, 0, 20},
        {"modern AMD", {true, kAmd, 0x0F10, kTsc | kMmx | kSse, true}, 0, 0},
        {"Cyrix 5/2", {true, kCyrix, 0x0520, 0, false}, 20, 21},
        {"Cyrix 4/4", {true, kCyrix, 0x0440, 0, false}, 21, 22},
        {"Cyrix 6/0", {true, kCyrix, 0x0600, kMmx, false}, 22, 23},
        {"Cyrix 5/4", {true, kCyrix, 0x0540, kMmx, false}, 23, 24},
        {"Cyrix 5/3", {true, kCyrix, 0x0530, 0, false}, 0, 0},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComputeCpuClass(c.cpu, Program::Tolvaren2).cpuClass, c.tolvaren2);
        EXPECT_EQ(ComputeCpuClass(c.cpu, Program::Nelom).cpuClass, c.nelom);
    }
}

TEST(CpuClass, FeatureWord) {
    // These bits make 0x02C00010. Clearing bits 25 and 22 leaves 0x00800010, the time-stamp
    // counter and MMX.
    const std::uint32_t sseFlagged = kTsc | kMmx | kSse | kBit22;
    // Without CPUID or a known vendor the word is 1, not 0. Otherwise it is kept as read, except
    // that unusable SSE clears two bits; a stepping below 2 does so even where SSE runs.
    struct {
        const char* name;
        CpuidReadout cpu;
        std::int32_t word;
    } cases[] = {
        {"no CPUID", {false, -1, 0, 0, false}, 1},
        {"unknown vendor", {true, -1, 0x0633, kMmx, false}, 1},
        {"kept as read", {true, kAmd, 0x0591, kTsc | kMmx, false}, static_cast<std::int32_t>(kTsc | kMmx)},
        {"SSE runs", {true, kIntel, 0x0672, sseFlagged, true}, static_cast<std::int32_t>(sseFlagged)},
        {"SSE faults: bits 25 and 22 cleared",
         {true, kIntel, 0x0672, sseFlagged, false},
         static_cast<std::int32_t>(kTsc | kMmx)},
        {"stepping below 2: cleared",
         {true, kIntel, 0x0671, sseFlagged, true},
         static_cast<std::int32_t>(kTsc | kMmx)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComputeCpuClass(c.cpu, Program::Nelom).featureWord, c.word);
    }
}

TEST(CpuClass, ExtendedFeatureWord) {
    // Bit 31 needs the unsigned literal, and the extended word is unsigned where the feature word
    // is signed.
    constexpr std::uint32_t k3DNow = 1u << 31;
    // Here an unknown processor gives 0, not 1. For known vendors no bit is filtered out, whatever
    // the SSE state.
    struct {
        const char* name;
        CpuidReadout cpu;
        std::uint32_t word;
    } cases[] = {
        {"no CPUID", {false, -1, 0, 0, false, k3DNow}, 0},
        {"unknown vendor", {true, -1, 0x0633, kMmx, false, k3DNow}, 0},
        {"K6-2 with 3DNow!", {true, kAmd, 0x058C, kTsc | kMmx, false, k3DNow | 1}, k3DNow | 1},
        {"Intel as read", {true, kIntel, 0x0672, kTsc | kMmx | kSse, true, 1u << 20}, 1u << 20},
        {"Cyrix as read", {true, kCyrix, 0x0540, kMmx, false, k3DNow}, k3DNow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComputeCpuClass(c.cpu, Program::Nelom).extendedWord, c.word);
    }
    // The word the start read is this processor's, or the setting's when it gives one.
    const auto forced = platform::ReadSetting("VELKGEN_CPU_CLASS");
    // A setting that is absent, malformed or without a third field leaves the computed word in
    // force, so the test also passes when run under an override.
    const auto parsed = forced ? platform::ParseCpuClassOverride(*forced) : std::nullopt;
    if (parsed && parsed->extendedWord)
        EXPECT_EQ(CpuExtendedFeatureWord, *parsed->extendedWord);
    else
        EXPECT_EQ(CpuExtendedFeatureWord, ComputeCpuClass(ReadCpuid(), kThisProgram).extendedWord);
}

TEST(CpuClass, Override) {
    auto forced = platform::ParseCpuClassOverride("16");
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->cpuClass, 16);
    // A field left out stays empty instead of becoming 0, so a given 0 can be told from no value.
    EXPECT_FALSE(forced->featureWord);

    // The text is the class, then optionally the feature word and the extended word, split by
    // commas. 0x02800010 sets bits 25, 23 and 4.
    forced = platform::ParseCpuClassOverride("9,0x02800010");
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->cpuClass, 9);
    EXPECT_EQ(forced->featureWord, 0x02800010);

    forced = platform::ParseCpuClassOverride("18,0x00800001,0x80000000");
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->cpuClass, 18);
    EXPECT_EQ(forced->featureWord, 0x00800001);
    // The top bit is set, so this value fits only because the field is unsigned.
    EXPECT_EQ(forced->extendedWord, 0x80000000u);
    EXPECT_FALSE(platform::ParseCpuClassOverride("9,1")->extendedWord);

    // Refused are a class outside 0 to 24, empty or non-numeric fields, a trailing blank, negative
    // words, a fourth field and words over 32 bits: 0x100000000 is one more than the largest. One
    // bad field rejects the whole text, even after a good class.
    for (const char* bad : {"", "x", "25", "-1", "8,", "8,zz", "8 ", "8,0x1ffffffff", "8,1,", "8,1,zz",
                            "8,1,0x100000000", "8,1,2,3", "8,1,-2", "8,-1"})
        EXPECT_FALSE(platform::ParseCpuClassOverride(bad)) << bad;
}

TEST(CpuClass, ComputedOnceAtStart) {
    const std::int32_t before = CpuClass;
    // A second initializer object must leave the class found at start as it is.
    CpuClassInit again;
    EXPECT_EQ(CpuClass, before);
    EXPECT_GE(CpuClass, 0);
    // 24 is the highest class in the table above, reached in Nelom by Cyrix 5/4.
    EXPECT_LE(CpuClass, 24);
}

} // namespace
} // namespace Velkgen
