// The pace a movie's first audio chunk gives, and when its frames are due.
#include "game2/movie/movie_timing.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(MovieTiming, SoundLayouts) {
    struct Case {
        int channels, rate;
        std::uint32_t payload;
        bool valid;
        std::int32_t p, share;
        float fps;
    } cases[] = {
        // Stereo at 22050 Hz with 2205 x 32 bytes of sound after the header: 10 frames a second.
        {2, 22050, 32 + 2205 * 32, true, 282240, 8820, 10.0f},
        {1, 22050, 32 + 1470 * 32, true, 94080, 2940, 7.5f},
        {2, 44100, 32 + 4410 * 32, true, 564480, 17640, 10.0f},
        {1, 11025, 64, true, 64, 2, 5512.5f},
        // Sound in 32nds that are not whole: the share counts whole ones.
        {1, 22050, 32 + 1470 * 32 + 31, true, 94142, 2941, 7.5f},
        // A payload too short for one share, and rates or channels that are not positive.
        {2, 22050, 63, false, 0, 0, 0},
        {2, 22050, 32, false, 0, 0, 0},
        {2, 0, 32 + 2205 * 32, false, 0, 0, 0},
        {0, 22050, 32 + 2205 * 32, false, 0, 0, 0},
        {2, -1, 1000, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const MovieSoundLayout l = MovieSoundOf(c.channels, c.rate, c.payload);
        EXPECT_EQ(l.valid, c.valid) << c.channels << " " << c.rate << " " << c.payload;
        EXPECT_EQ(l.soundBytes, c.p) << c.payload;
        EXPECT_EQ(l.frameShare, c.share) << c.payload;
        EXPECT_FLOAT_EQ(l.frameRate, c.fps) << c.payload;
    }
}

TEST(MovieTiming, FrameTimes) {
    EXPECT_DOUBLE_EQ(MovieFrameTime(1000, 0, 15), 1000);
    EXPECT_NEAR(MovieFrameTime(0, 1, 15), 66.667, 1e-3);
    EXPECT_NEAR(MovieFrameTime(0, 15, 15), 1000, 1e-9);
    EXPECT_NEAR(MovieFrameTime(500, 3, 10), 800, 1e-9);
    // A rate of 0, a negative or a non-finite one is the default 15.
    for (const float bad :
         {0.0f, -3.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        EXPECT_NEAR(MovieFrameTime(0, 15, bad), 1000, 1e-9) << bad;
}

} // namespace
