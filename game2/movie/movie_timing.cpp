/*
 * Works out a movie's pace from its first sound chunk and turns frame numbers into clock times.
 */
#include "game2/movie/movie_timing.h"

#include <cmath>

MovieSoundLayout MovieSoundOf(int channels, int rate, std::uint32_t payload) {
    MovieSoundLayout layout;
    if (channels <= 0 || rate <= 0 || payload < 64 || payload > 0x40000000u)
        return layout;
    const auto body = static_cast<std::int64_t>(payload) - 32;
    // The product is 64 bits wide, so an oversized one is refused, not wrapped.
    const std::int64_t p = channels * body * 2;
    if (p > 0x7FFFFFFF)
        return layout;
    layout.valid = true;
    layout.soundBytes = static_cast<std::int32_t>(p);
    layout.frameShare = layout.soundBytes / 32;
    // The share in whole 32nds; the rate itself a float.
    layout.frameRate =
        static_cast<float>(static_cast<double>(rate) * channels * 2 / static_cast<double>((body / 32) * 4));
    return layout;
}

double MovieFrameTime(double startMilliseconds, std::uint32_t frame, float frameRate) {
    const double rate = frameRate > 0 && std::isfinite(frameRate) ? frameRate : 15.0;
    return startMilliseconds + frame * 1000.0 / rate;
}
