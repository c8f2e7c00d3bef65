// The headless display's surfaces locked on several threads at once, as the movie's threads lock theirs
// while the game's thread locks its own and a test injects failures. Built with ThreadSanitizer as well.
#include "platform/display.h"
#include "platform/display_output.h"
#include "platform/headless/display_headless.h"
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>

namespace {

using namespace platform;

std::shared_ptr<DisplaySurface> OffscreenSurface(DisplayDevice& device) {
    DDSurfaceDesc desc;
    desc.flags = kDdsdCaps | kDdsdWidth | kDdsdHeight;
    desc.width = 64;
    desc.height = 32;
    desc.caps.caps = kDdsCapsOffscreenPlain | kDdsCapsSystemMemory;
    std::shared_ptr<DisplaySurface> surface;
    EXPECT_EQ(device.CreateSurface(desc, &surface), kDdOk);
    return surface;
}

TEST(HeadlessDisplayThreads, SurfacesLockOnSeveralThreadsAtOnce) {
    HeadlessDisplay::Reset();
    std::shared_ptr<DisplayDevice> device;
    ASSERT_EQ(DirectDrawCreate(nullptr, &device), kDdOk);
    std::array<std::shared_ptr<DisplaySurface>, 3> surfaces;
    for (auto& surface : surfaces) {
        surface = OffscreenSurface(*device);
        ASSERT_NE(surface, nullptr);
    }
    constexpr int kRounds = 2000;
    std::atomic<int> locked = 0;
    const auto locker = [&](DisplaySurface& surface, std::uint32_t flags) {
        for (int i = 0; i < kRounds; ++i) {
            DDSurfaceDesc desc;
            if (surface.Lock(&desc, flags) != kDdOk)
                continue;
            static_cast<std::uint8_t*>(desc.surface)[0] = static_cast<std::uint8_t>(i);
            surface.Unlock();
            ++locked;
        }
    };
    std::array<Thread, 2> threads;
    ASSERT_TRUE(threads[0].Start([&] { locker(*surfaces[0], kDdLockWait); }));
    ASSERT_TRUE(threads[1].Start([&] { locker(*surfaces[1], 0); }));
    // Meanwhile this thread locks its own surface, reads what was locked last and injects failures.
    int refused = 0;
    for (int i = 0; i < kRounds; ++i) {
        if (i % 100 == 0)
            HeadlessDisplay::FailNext(DisplayCall::Flip, kDdErrGeneric);
        DDSurfaceDesc desc;
        if (surfaces[2]->Lock(&desc, kDdLockWait) == kDdOk)
            surfaces[2]->Unlock();
        else
            ++refused;
        const std::uint32_t last = HeadlessDisplay::LastLockFlags();
        EXPECT_TRUE(last == 0 || last == kDdLockWait) << last;
    }
    for (Thread& thread : threads)
        thread.Join();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(locked.load(), 2 * kRounds);
    HeadlessDisplay::Reset();
}

} // namespace
