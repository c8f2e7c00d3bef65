// Threads, events and waits on the virtual clock: time moves only when every thread waits.
#include "platform/clock.h"
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace platform;

// One millisecond in the virtual clock's nanoseconds.
constexpr std::int64_t kMs = 1'000'000;

class Threads : public testing::Test {
protected:
    // Starting from zero lets the tests state their expected times as absolute ones.
    void SetUp() override { VirtualClock::SetNanoseconds(0); }
};

// The first argument of an event makes it manual reset, the second sets it from the start. With b
// and c both set the lower index wins, so c is left untouched until b is reset.
TEST_F(Threads, WaitForAnyGivesTheFirstSignalledEventOrTimesOut) {
    Event a(false, false), b(true, true), c(false, true);
    Event* const events[] = {&a, &b, &c};
    EXPECT_EQ(WaitForAny(events, 0), 1u);
    EXPECT_EQ(WaitForAny(events, 0), 1u); // manual reset stays signalled
    b.Reset();
    EXPECT_EQ(WaitForAny(events, 0), 2u); // auto reset: taken once
    EXPECT_EQ(WaitForAny(events, 0), kWaitTimedOut);
    EXPECT_EQ(VirtualClock::Nanoseconds(), 0);
    // With no other thread to run, the wait itself moves the virtual clock by its whole timeout,
    // to 250 ms.
    EXPECT_EQ(WaitForAny(events, 0.25), kWaitTimedOut);
    EXPECT_EQ(VirtualClock::Nanoseconds(), 250 * kMs);
    EXPECT_FALSE(c.IsSet());
}

TEST_F(Threads, AThreadThatSleepsWakesAWaiterAtItsVirtualTime) {
    Event done(false, false);
    Thread worker;
    ASSERT_TRUE(worker.Start([&] {
        SleepFor(0.040);
        done.Set();
    }));
    EXPECT_TRUE(WaitForEvent(done));
    EXPECT_EQ(VirtualClock::Nanoseconds(), 40 * kMs);
    // A timeout shorter than the signal ends first.
    Event never(false, false);
    // This sleep starts at 40 ms and so ends at 540, while the wait below gives up at 40 + 100 =
    // 140 ms.
    ASSERT_TRUE(worker.Start([&] {
        SleepFor(0.5);
        never.Set();
    }));
    EXPECT_FALSE(WaitForEvent(never, 0.1));
    EXPECT_EQ(VirtualClock::Nanoseconds(), 140 * kMs);
    worker.Join(); // joining the sleeping thread moves time on to its wake
    EXPECT_EQ(VirtualClock::Nanoseconds(), 540 * kMs);
    EXPECT_TRUE(never.IsSet());
}

// The main thread does not wait between the start and the join, so virtual time cannot reach 2.5 s
// before the join and Finished is still false there.
TEST_F(Threads, JoiningASleepingThreadMovesTimeOn) {
    Thread sleeper;
    double woke = 0;
    ASSERT_TRUE(sleeper.Start([&] {
        SleepUntil(2.5);
        woke = ThreadClockSeconds();
    }));
    EXPECT_FALSE(sleeper.Finished());
    sleeper.Join();
    EXPECT_TRUE(sleeper.Finished());
    EXPECT_EQ(woke, 2.5);
    EXPECT_EQ(VirtualClock::Nanoseconds(), 2500 * kMs);
}

// Three threads that sleep and signal each other, logging what they do and when.
std::vector<std::string> PingPongTrace() {
    // Set back here as well as in SetUp, since one test calls this twice and compares the times.
    VirtualClock::SetNanoseconds(0);
    std::mutex logLock;
    std::vector<std::string> log;
    // Times are cut to whole milliseconds: the ticks at 3.5, 10.5 and 17.5 ms are logged as 3, 10
    // and 17. The lock is needed because three threads and the caller write to one log.
    auto note = [&](const std::string& what) {
        std::lock_guard lock(logLock);
        log.push_back(std::to_string(VirtualClock::Nanoseconds() / kMs) + " " + what);
    };
    Event ping(false, false), pong(false, false), stop(true, false);
    Thread a, b, ticker;
    // Each round takes 5 ms, 3 asleep here and 2 in the other thread: pings at 3, 8, 13 and 18 ms,
    // pongs at 5, 10, 15 and 20.
    a.Start([&] {
        for (int i = 0; i < 4; ++i) {
            SleepFor(0.003);
            note("ping");
            ping.Set();
            WaitForEvent(pong);
        }
    });
    b.Start([&] {
        for (int i = 0; i < 4; ++i) {
            WaitForEvent(ping);
            SleepFor(0.002);
            note("pong");
            pong.Set();
        }
    });
    // The wait's timeout is the tick. After 17.5 ms the next would come at 21, but stop is set at
    // 20, so five ticks are logged.
    ticker.Start([&] {
        Event* const events[] = {&stop};
        while (WaitForAny(events, 0.0035) == kWaitTimedOut)
            note("tick");
    });
    a.Join();
    b.Join();
    note("stop");
    // Set only after both joins, which puts "20 stop" last in the log.
    stop.Set();
    ticker.Join();
    return log;
}

// The second run is compared with the first, so a change in the order of threads waking at
// different times shows up even within one process.
TEST_F(Threads, ThreadsThatSleepAndSignalGiveTheSameTraceEveryRun) {
    const auto first = PingPongTrace();
    const std::vector<std::string> expected = {"3 ping",  "3 tick",  "5 pong",  "7 tick",  "8 ping",
                                               "10 pong", "10 tick", "13 ping", "14 tick", "15 pong",
                                               "17 tick", "18 ping", "20 pong", "20 stop"};
    EXPECT_EQ(first, expected);
    EXPECT_EQ(PingPongTrace(), first);
}

TEST_F(Threads, AStartCanBeMadeToFailAndAZeroSleepLetsOthersRun) {
    Thread::FailNextStarts(1);
    Thread worker;
    bool ran = false;
    EXPECT_FALSE(worker.Start([&] { ran = true; }));
    EXPECT_FALSE(worker.Started());
    // Joining a thread whose start failed returns at once, with nothing to wait for.
    worker.Join();
    EXPECT_FALSE(ran);

    // A thread polling a flag with zero sleeps sees the main thread's change; no time passes for it.
    std::atomic<bool> flag = false;
    std::atomic<int> polls = 0;
    ASSERT_TRUE(worker.Start([&] {
        while (!flag) {
            ++polls;
            SleepFor(0);
        }
    }));
    // The worker gets its turns during this sleep. The final reading of exactly 10 ms shows that
    // its zero sleeps added nothing.
    SleepFor(0.01);
    flag = true;
    worker.Join();
    EXPECT_GT(polls.load(), 0);
    EXPECT_EQ(VirtualClock::Nanoseconds(), 10 * kMs);
}

} // namespace
