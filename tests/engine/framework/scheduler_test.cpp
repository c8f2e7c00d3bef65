/*
 * Checks the event scheduler against a virtual clock, so no test waits for real time. A test sets
 * up events, queues them with Start, then moves the clock with Pass, which also runs one scheduler
 * update. The callbacks append to a shared log that the test takes and compares, which shows both
 * order and time. The clock, the queue and the log outlive a test, so an event must be out of the
 * queue before its test ends.
 */
#include "engine/framework/scheduler.h"

#include "platform/clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velkgen {
namespace {

using testing::ElementsAre;

// Records every callback as "<name>:<kind>@<scheduler time>".
class SchedulerTest : public testing::Test {
protected:
    void SetUp() override {
        log_.clear();
        Pass(1000.0); // a fresh, quiet starting time
    }

    // One scheduler pass at the given time.
    static void Pass(double seconds) {
        // The cast truncates, so adding 0.5 rounds to the nearest nanosecond. Without it a product
        // just below a whole number would set the clock one nanosecond early, which matters to
        // tests that sit exactly on a due time.
        platform::VirtualClock::SetNanoseconds(static_cast<std::int64_t>(seconds * 1e9 + 0.5));
        UpdateEvents();
    }

    // Callbacks receive only a TimedEvent pointer. Record casts it back to Named, so it may be
    // used only on events of this type.
    struct Named : TimedEvent {
        std::string name;
    };

    static void Record(TimedEvent* e, const char* kind) {
        char time[32];
        std::snprintf(time, sizeof time, "%.3f", GetSchedulerTime());
        log_.push_back(static_cast<Named*>(e)->name + ":" + kind + "@" + time);
    }

    // Installs all three callbacks, so a test that drops or replaces one must do so after this
    // call.
    static void Watch(Named& e, const std::string& name) {
        e.name = name;
        e.onStart = +[](TimedEvent* e) { Record(e, "start"); };
        e.onPeriod = +[](TimedEvent* e) { Record(e, "period"); };
        e.onEnd = +[](TimedEvent* e) { Record(e, "end"); };
    }

    // Empties the log as it returns it, so a later call in the same test sees only newer entries.
    static std::vector<std::string> TakeLog() { return std::exchange(log_, {}); }

    // Static because the callbacks are lambdas without captures and have no fixture object to
    // reach.
    static inline std::vector<std::string> log_;
};

TEST_F(SchedulerTest, OrderIsDueTimeThenPriorityThenFirstQueued) {
    Named a, b, c, d;
    Watch(a, "a");
    Watch(b, "b");
    Watch(c, "c");
    Watch(d, "d");
    a.onStart.Reset();
    b.onStart.Reset();
    c.onStart.Reset();
    d.onStart.Reset();
    // A long period keeps each event from coming due again within the test.
    d.period = c.period = b.period = a.period = 10;
    a.Start(0.2);
    b.Start(0.1); // earliest
    c.priority = 5;
    c.Start(0.2); // same time as a, higher priority
    d.Start(0.2); // same time and priority as a, queued later
    Pass(1000.5);
    EXPECT_THAT(TakeLog(), ElementsAre("b:period@1000.500", "c:period@1000.500", "a:period@1000.500",
                                       "d:period@1000.500"));
}

TEST_F(SchedulerTest, FiresOnlyStrictlyAfterDueTime) {
    Named e;
    Watch(e, "e");
    e.period = 1;
    e.Start(0.5);
    Pass(1000.5);
    EXPECT_TRUE(TakeLog().empty());
    Pass(1000.501);
    EXPECT_THAT(TakeLog(), ElementsAre("e:start@1000.501", "e:period@1000.501"));
}

TEST_F(SchedulerTest, LateEventFiresOnceAndCountsFromThePass) {
    Named e;
    Watch(e, "e");
    e.onStart.Reset();
    e.period = 1.0 / 15;
    e.Start(0);
    Pass(1000.001);
    Pass(1000.001 + 1.0 / 15 + 0.2); // 0.2 s late
    EXPECT_EQ(TakeLog().size(), 2u);
    // The next due time is the late pass plus one period. Counting from the missed due time would
    // give a value 0.2 s smaller.
    EXPECT_NEAR(e.dueTime, 1000.001 + 2.0 / 15 + 0.2, 1e-6);
}

TEST_F(SchedulerTest, PeriodZeroFiresOncePerPass) {
    Named e;
    Watch(e, "e");
    e.onStart.Reset();
    e.Start(0);
    Pass(1000.001);
    Pass(1000.001); // the clock did not move: nothing is strictly due
    Pass(1000.002);
    EXPECT_THAT(TakeLog(), ElementsAre("e:period@1000.001", "e:period@1000.002"));
}

TEST_F(SchedulerTest, DurationAndPeriodEndWithEndCallback) {
    Named e;
    Watch(e, "e");
    e.duration = 2.0;
    e.period = 0.75;
    e.Start(0);
    // The period after 1000.1 is due at 1000.85 and fires at 1000.9; the next is due at 1001.65
    // and fires at 1001.7. Another would fall at 1002.45, past the end at 1002.0, so the end fires
    // at 1002.1, the first pass strictly later. The passes after that must add nothing.
    for (int i = 1; i < 30; ++i)
        Pass(1000.0 + i * 0.1);
    EXPECT_THAT(TakeLog(), ElementsAre("e:start@1000.100", "e:period@1000.100", "e:period@1000.900",
                                       "e:period@1001.700", "e:end@1002.100"));
    EXPECT_FALSE(e.queued);
}

TEST_F(SchedulerTest, LastPeriodIsShortenedToTheEnd) {
    Named e;
    Watch(e, "e");
    e.duration = 2.0;
    e.period = 0.5;
    e.Start(0);
    Pass(1000.001); // start and period; next due 1000.501
    // 1001.6 plus the period would be 1002.1, so the due time is cut back to the end.
    Pass(1001.6);   // next due 1002.0 = end time
    EXPECT_DOUBLE_EQ(e.dueTime, e.endTime);
    Pass(1002.0); // not strictly after
    Pass(1002.01);
    EXPECT_THAT(TakeLog(),
                ElementsAre("e:start@1000.001", "e:period@1000.001", "e:period@1001.600", "e:end@1002.010"));
}

TEST_F(SchedulerTest, StopInsideOwnCallbackEndsIt) {
    Named e;
    Watch(e, "e");
    // Stopping here must suppress the period callback of the same pass as well as the end
    // callback.
    e.onStart = +[](TimedEvent* e) {
        Record(e, "start");
        e->Stop();
    };
    e.Start(0);
    Pass(1000.001);
    Pass(1000.002);
    EXPECT_THAT(TakeLog(), ElementsAre("e:start@1000.001"));
}

TEST_F(SchedulerTest, EventStartedInsideACallbackFiresNextPass) {
    // Static so that the lambda below can name it without a capture.
    static Named inner;
    Watch(inner, "inner");
    inner.onStart.Reset();
    Named outer;
    Watch(outer, "outer");
    outer.onStart.Reset();
    outer.period = 100;
    outer.onPeriod = +[](TimedEvent* e) {
        Record(e, "period");
        inner.StartNow();
    };
    outer.Start(0);
    Pass(1000.001);
    EXPECT_THAT(TakeLog(), ElementsAre("outer:period@1000.001"));
    Pass(1000.002);
    EXPECT_THAT(TakeLog(), ElementsAre("inner:period@1000.002"));
    // The static event outlives the test; left queued, it would fire in the passes of later tests.
    inner.Stop();
}

TEST_F(SchedulerTest, PausedGroupWaitsWithoutLoopingAndResumes) {
    Named paused, running;
    Watch(paused, "paused");
    Watch(running, "running");
    paused.onStart.Reset();
    running.onStart.Reset();
    paused.groupMask = 0;
    paused.duration = 0.1; // its end passes while it is paused
    paused.Start(0);
    running.period = 10;
    // Due just after the paused event, so the pass has to get beyond that one to reach this.
    running.Start(0.001);
    Pass(1000.5);
    EXPECT_THAT(TakeLog(), ElementsAre("running:period@1000.500"));
    EXPECT_TRUE(paused.queued);
    // Minus one sets every bit of the mask. The end time, 1000.1, is already past, so the event
    // ends without a period callback.
    paused.groupMask = -1;
    Pass(1000.6);
    EXPECT_THAT(TakeLog(), ElementsAre("paused:end@1000.600"));
}

TEST_F(SchedulerTest, RestartWhileQueuedMovesTheEventEarlier) {
    Named a, b, c;
    Watch(a, "a");
    Watch(b, "b");
    Watch(c, "c");
    for (Named* e : {&a, &b, &c}) {
        e->onStart.Reset();
        e->period = 10;
    }
    a.Start(0.1);
    b.Start(0.2);
    c.Start(0.3);
    b.Start(0.01); // still before its successor, but now before its predecessor too
    c.Start(0.05); // the last one, restarted earlier
    const auto& queue = Scheduler().queue;
    // A restart must move the entry, not add a second one. The exact count also relies on earlier
    // tests leaving the queue empty.
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue.front(), &b);
    Pass(1000.5);
    EXPECT_THAT(TakeLog(), ElementsAre("b:period@1000.500", "c:period@1000.500", "a:period@1000.500"));
}

TEST_F(SchedulerTest, RestartClearsStartedAndRunsOnStartAgain) {
    Named e;
    Watch(e, "e");
    e.period = 10;
    e.Start(0);
    Pass(1000.001);
    // Without the restart the next period would be due only at 1010.001.
    e.Start(0);
    Pass(1000.002);
    EXPECT_THAT(TakeLog(), ElementsAre("e:start@1000.001", "e:period@1000.001", "e:start@1000.002",
                                       "e:period@1000.002"));
}

TEST_F(SchedulerTest, DestroyedEventLeavesTheQueue) {
    const auto before = Scheduler().queue.size();
    {
        Named e;
        e.Start(1);
        EXPECT_EQ(Scheduler().queue.size(), before + 1);
    }
    EXPECT_EQ(Scheduler().queue.size(), before);
}

TEST(RunEventLoopDeathTest, EmptyQueueReturnsAtOnceAndOnlyOnce) {
    // The statement runs in a child process, so using up the single run of the loop does not
    // affect other tests. The message proves that the second call returned with the event still
    // queued.
    EXPECT_EXIT(
        {
            RunEventLoop();
            static TimedEvent e;
            e.StartNow();
            RunEventLoop(); // the loop runs once per process
            std::fprintf(stderr, "returned with %zu queued\n", Scheduler().queue.size());
            std::exit(0);
        },
        testing::ExitedWithCode(0), "returned with 1 queued");
}

} // namespace
} // namespace Velkgen
