// The rasterizer's one-instruction truncation against the portable x86 helper, across the range's ends,
// the halves about them, infinities and NaN, and a spread of ordinary values.
#include "engine/raster/raster_truncate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace Velkgen {
namespace {

TEST(RasterTruncate, GivesThePortableResults) {
    const double inf = std::numeric_limits<double>::infinity();
    // The largest values that still fit sit beside the first that do not: 2147483647.999 truncates
    // to 2147483647 while 2147483648.0 is out of range, and -2147483648.999 truncates to
    // -2147483648 while -2147483649.0 is out. The two nextafter values are the closest doubles
    // inside those limits.
    const double cases[] = {0.0,
                            -0.0,
                            0.999999,
                            -0.999999,
                            1.5,
                            -1.5,
                            2147483647.0,
                            2147483647.999,
                            2147483648.0,
                            2147483648.5,
                            -2147483648.0,
                            -2147483648.999,
                            -2147483649.0,
                            -2147483649.5,
                            1e300,
                            -1e300,
                            inf,
                            -inf,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::denorm_min(),
                            std::nextafter(2147483648.0, 0.0),
                            std::nextafter(-2147483649.0, 0.0)};
    for (const double v : cases)
        EXPECT_EQ(RasterTruncate(v), x86::TruncToInt32(v)) << v;
    // The fixed seed repeats the same values on each run, so a failure can be reproduced. The
    // spread to 3e9 passes 2^31 (about 2.147e9) on both sides, so that out-of-range values come up
    // among the ordinary ones.
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> spread(-3e9, 3e9);
    for (int i = 0; i < 10000; ++i) {
        const double v = spread(random);
        ASSERT_EQ(RasterTruncate(v), x86::TruncToInt32(v)) << v;
    }
}

} // namespace
} // namespace Velkgen
