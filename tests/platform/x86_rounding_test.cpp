/*
 * Checks that the double to int32 conversion truncates toward zero and clamps at the type's ends,
 * and that scoped rounding modes nest and undo themselves.
 */
#include "platform/x86.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <limits>

namespace {

TEST(X86, SaturatingConversion) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // -2147483648.5 truncates to exactly INT32_MIN; NaN is expected there too.
    const struct {
        double in;
        std::int32_t out;
    } cases[] = {{-0.7, 0},         {1.9, 1},         {2147483646.5, 2147483646}, {2147483647.0, INT32_MAX},
                 {1e20, INT32_MAX}, {inf, INT32_MAX}, {-2147483648.5, INT32_MIN}, {-inf, INT32_MIN},
                 {nan, INT32_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(x86::TruncToInt32Saturate(c.in), c.out) << c.in;
}

TEST(X86, ScopedRoundingPutsBackWhatItFound) {
    for (const int outside : {FE_TONEAREST, FE_UPWARD, FE_TOWARDZERO}) {
        std::fesetround(outside);
        {
            x86::ScopedRounding inside(FE_TOWARDZERO);
            EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
            x86::ScopedRounding nested(FE_DOWNWARD);
            EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
        }
        // Both destructors have run by now, nested first, so each put back the mode it had found.
        EXPECT_EQ(std::fegetround(), outside);
    }
    // The rounding mode belongs to the thread and would carry into later tests.
    std::fesetround(FE_TONEAREST);
}

} // namespace
