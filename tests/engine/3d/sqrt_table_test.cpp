#include "engine/3d/sqrt_table.h"

#include "tests/engine/3d/eigen_oracle.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace Velkgen {
namespace {

std::uint16_t MantissaBits(float v) {
    return static_cast<std::uint16_t>((std::bit_cast<std::uint32_t>(v) >> 7) & 0xFFFF);
}

TEST(SqrtTables, WorkedValues) {
    struct Case {
        float argument, root, inverse;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 0.99999237f}, // reciprocal mantissa 0xFFFF with exponent 126
        {4.0f, 2.0f, 0.49999619f},
        {2.0f, 1.4141998f, 0.70709991f}, // the 16-bit mantissas of the square root of 2 and its reciprocal
        {0.0f, 0.0f, 0.0f},
        {-0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SqrtTables::Sqrt(c.argument), c.root) << c.argument;
        EXPECT_EQ(SqrtTables::InvSqrt(c.argument), c.inverse) << c.argument;
    }
    EXPECT_EQ(std::bit_cast<std::uint32_t>(SqrtTables::InvSqrt(1.0f)), 0x3F7FFF80u);
}

// Each entry is the top of the float mantissa of the C library's single-precision square root (and of 1.0f
// divided by it), the first half for [2, 4) and the second for [1, 2).
TEST(SqrtTables, EntriesAreTheMantissasOfTheLibraryResults) {
    for (int i = 0; i < 2048; ++i) {
        const float high = 2.0f * (1.0f + static_cast<float>(i) / 2048.0f);
        const float low = 1.0f + static_cast<float>(i) / 2048.0f;
        EXPECT_EQ(SqrtTables::sqrtTable[i], MantissaBits(std::sqrt(high))) << i;
        EXPECT_EQ(SqrtTables::sqrtTable[2048 + i], MantissaBits(std::sqrt(low))) << i;
        EXPECT_EQ(SqrtTables::inverseSqrtTable[i], MantissaBits(1.0f / std::sqrt(high))) << i;
        if (i != 0) {
            EXPECT_EQ(SqrtTables::inverseSqrtTable[2048 + i], MantissaBits(1.0f / std::sqrt(low))) << i;
        }
    }
    EXPECT_EQ(SqrtTables::inverseSqrtTable[2048], 0xFFFF);
}

// Within 0.0003 of the exact result over the whole range of positive normal floats.
TEST(SqrtTables, RelativeErrorAgainstTheLibrary) {
    test::Random random(51);
    double worstRoot = 0, worstInverse = 0;
    for (int i = 0; i < 200000; ++i) {
        const float v = std::ldexp(random.Uniform(1.0f, 2.0f), random.Int(-125, 127));
        const double exact = std::sqrt(static_cast<double>(v));
        worstRoot = std::max(worstRoot, std::fabs(SqrtTables::Sqrt(v) - exact) / exact);
        worstInverse = std::max(worstInverse, std::fabs(SqrtTables::InvSqrt(v) - 1.0 / exact) * exact);
    }
    EXPECT_LT(worstRoot, 0.0003);
    EXPECT_LT(worstInverse, 0.0003);
    EXPECT_GT(worstRoot, 0.0001); // the 11-bit argument reduction shows
}

} // namespace
} // namespace Velkgen
