// Threads, events and buffer notifications on the real clock: an SDL audio thread mixes and signals, a
// worker refills the buffer, the main thread steers. Built with ThreadSanitizer as well.
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace {

using namespace platform;

// Both events reset themselves when a wait takes them, so ping and pong hand the turn back and
// forth: neither thread can run a round ahead, and 50 signals give exactly 50 rounds.
TEST(RealClockThreads, EventsPassBetweenThreadsAndTimeoutsTakeTheirTime) {
    ASSERT_FALSE(VirtualClock::IsActive());
    Event ping(false, false), pong(false, false);
    std::atomic<int> rounds = 0;
    Thread worker;
    ASSERT_TRUE(worker.Start([&] {
        for (int i = 0; i < 50; ++i) {
            WaitForEvent(ping);
            ++rounds;
            pong.Set();
        }
    }));
    for (int i = 0; i < 50; ++i) {
        ping.Set();
        ASSERT_TRUE(WaitForEvent(pong, 5.0)) << i;
    }
    // Joined before the count is read, and so that the same Thread can be started again below.
    worker.Join();
    EXPECT_EQ(rounds.load(), 50);

    // Nothing sets this event, so the wait can end only by its timeout, and the clock must then
    // have moved by at least those 20 ms.
    Event never(true, false);
    Event* const events[] = {&never};
    const double start = ThreadClockSeconds();
    EXPECT_EQ(WaitForAny(events, 0.02), kWaitTimedOut);
    EXPECT_GE(ThreadClockSeconds() - start, 0.02);
    SleepUntil(ThreadClockSeconds() + 0.005);

    // The next start is made to fail, and the caller learns it from the false that Start returns.
    Thread::FailNextStarts(1);
    EXPECT_FALSE(worker.Start([] {}));
}

// A looping buffer of four chunks; a worker writes each chunk again once its end has been played, as a
// stream's thread does, until it has been told to stop.
TEST(RealClockThreads, NotificationsFeedAThreadThroughTheDiskDriver) {
    std::unique_ptr<AudioDevice> device;
    ASSERT_EQ(CreateAudioDevice(nullptr, &device), kDsOk);
    constexpr std::uint32_t kChunk = 1024, kChunks = 4;
    const WaveFormat format = PcmFormat(22050, 16, 2);
    std::unique_ptr<SoundBuffer> buffer;
    ASSERT_EQ(device->CreateSoundBuffer(
                  {kDsbCapsCtrlPositionNotify | kDsbCapsCtrlVolume | kDsbCapsGetCurrentPosition2,
                   kChunk * kChunks, &format},
                  &buffer),
              kDsOk);
    SoundNotify* notify = nullptr;
    ASSERT_EQ(buffer->QueryNotify(&notify), kDsOk);
    std::vector<std::unique_ptr<Event>> chunkEnds;
    std::vector<PositionNotify> positions;
    for (std::uint32_t c = 0; c < kChunks; ++c) {
        chunkEnds.push_back(std::make_unique<Event>(false, false));
        // The offset is the last byte of the chunk: 1023, 2047, 3071 and 4095 for four chunks of
        // 1024. The position holds a bare pointer, so chunkEnds has to outlive the playing.
        positions.push_back({kChunk * (c + 1) - 1, chunkEnds.back().get()});
    }
    ASSERT_EQ(notify->SetNotificationPositions(kChunks, positions.data()), kDsOk);

    Event stop(true, false), enough(true, false);
    std::vector<Event*> waits;
    for (auto& e : chunkEnds)
        waits.push_back(e.get());
    // Added after the four chunk ends, so the index a wait returns is the chunk's number, and
    // index 4, equal to kChunks, means stop.
    waits.push_back(&stop);
    std::atomic<int> refills = 0;
    Thread feeder;
    ASSERT_TRUE(feeder.Start([&] {
        std::vector<std::uint8_t> chunk(kChunk);
        for (;;) {
            const std::size_t which = WaitForAny(waits, 5.0);
            if (which == kWaitTimedOut || which == kChunks)
                return;
            // The fill value stays within 0 to 63 however many refills there are.
            std::memset(chunk.data(), static_cast<int>(refills.load() & 0x3f), chunk.size());
            void *r1, *r2;
            std::uint32_t n1, n2;
            // A chunk starts at a multiple of 1024 and ends within the buffer, so the locked range
            // does not wrap and the first part alone is written.
            if (buffer->Lock(static_cast<std::uint32_t>(which) * kChunk, kChunk, &r1, &n1, &r2, &n2) ==
                kDsOk) {
                std::memcpy(r1, chunk.data(), n1);
                buffer->Unlock(r1, n1, r2, n2);
            }
            // Twelve refills are three times round the four chunks.
            if (++refills == 12)
                enough.Set();
        }
    }));
    // Played only once the positions are set and the feeder has started.
    ASSERT_EQ(buffer->Play(kDsbPlayLooping), kDsOk);
    EXPECT_TRUE(WaitForEvent(enough, 10.0));
    std::uint32_t status = 0;
    EXPECT_EQ(buffer->GetStatus(&status), kDsOk);
    EXPECT_NE(status & kDsbStatusLooping, 0u);
    // The feeder is stopped and joined while the buffer still plays, so it no longer touches the
    // buffer or the events when they go.
    stop.Set();
    feeder.Join();
    // At least 12, not exactly: the feeder may refill more chunks between the twelfth and the
    // stop.
    EXPECT_GE(refills.load(), 12);
    ASSERT_EQ(buffer->Stop(), kDsOk);
}

} // namespace
