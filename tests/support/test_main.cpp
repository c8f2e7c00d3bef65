// The main of every test program: the headless back end and its virtual clock, whatever the environment.
#include "platform/backend.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("VELKGEN_BACKEND", "headless", 0);
    platform::SelectedBackend();
    platform::VirtualClock::Activate();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
