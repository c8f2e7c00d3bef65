// The main of the real-clock sound tests: the SDL back end (its disk audio driver) and no virtual clock.
#include "platform/backend.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("VELKGEN_BACKEND", "sdl", 0);
    setenv("SDL_AUDIODRIVER", "disk", 0);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
    platform::SelectedBackend();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
