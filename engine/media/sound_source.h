// Where a sound plays from: the placement block of a scene's sound record, which the record carries and
// the sound module reads. The positional routine rewrites the two levels (0..255, right ear first) and
// the copied value every frame.
#pragma once

#include <cstdint>

struct TolSoundSource {
    float x, y, z;
    float scale;
    std::int32_t level1;
    std::int32_t level2;
    std::int32_t copied;
};
