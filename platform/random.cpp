/*
 * Builds the shared generator on the first call, with seed 1.
 */
#include "platform/random.h"

namespace platform {

GameRandom& ProcessRandom() {
    static GameRandom random;
    return random;
}

} // namespace platform
