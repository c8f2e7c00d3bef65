// The movie's pace: the sizes and frame rate its first audio chunk gives, and when each frame is due.
#pragma once

#include <cstdint>

// From the first audio chunk (its data begins with the 32-byte APC header): P = channels x (payload -
// 32) x 2 bytes of sound, a frame's share P / 32, and the sound's frame rate rate x channels x 2 /
// (((payload - 32) / 32) x 4), the inner division a whole one. A payload under 64 bytes or a rate or channel
// count that is not positive gives no layout (the sound is refused) rather than a division by zero.
struct MovieSoundLayout {
    bool valid = false;
    std::int32_t soundBytes = 0; // P
    std::int32_t frameShare = 0; // P / 32
    float frameRate = 0;
};
MovieSoundLayout MovieSoundOf(int channels, int rate, std::uint32_t payload);

// The clock time (milliseconds) at which frame n is shown: start + n x 1000 / rate. A rate that is not
// positive counts as the library's default of 15 frames a second, so that no frame waits for ever.
double MovieFrameTime(double startMilliseconds, std::uint32_t frame, float frameRate);
