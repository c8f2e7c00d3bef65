/*
 * Coordinates threads, events and waits through one scheduler record. On the virtual clock a wait
 * registers a Waiter in BlockVirtual and counts itself as blocked; the thread that finds the
 * blocked count equal to the participant count runs Advance, which moves the clock and marks due
 * waiters runnable. Signalling an event marks its waiters runnable too, and a woken thread tests
 * its own condition again before it returns. On the real clock no Waiter is registered: event
 * waits use the same condition variable, and sleeps go to the standard library.
 */
#include "platform/threads.h"

#include "platform/clock.h"
#include "platform/wait_length.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

// One blocked wait. A waiter is runnable once something it waits for may have happened; the others count
// as blocked.
struct Waiter {
    // Views the caller's array, which must stay alive until the wait returns.
    std::span<Event* const> events;
    std::int64_t deadline = -1; // virtual nanoseconds; -1 none
    bool yield = false;         // a zero-length sleep: woken by the next move of time
    bool runnable = false;
};

// Everything of the threads is guarded by one lock: events are few and waits short, and one lock makes
// the virtual clock's decision to move time exact.
struct Scheduler {
    std::mutex mutex;
    std::condition_variable changed;
    int participants = 1; // the main thread and every running platform thread
    int blocked = 0;
    // True while Advance runs. It gives up the lock on the way, and this keeps a second thread
    // from starting to move time meanwhile.
    bool advancing = false;
    std::vector<Waiter*> waiters;
    std::vector<std::weak_ptr<VirtualTimeSource>> sources;
    int failStarts = 0;
};

Scheduler& Sched() {
    static Scheduler* scheduler = new Scheduler; // outlives threads still running at exit
    return *scheduler;
}

// Lowers the blocked count on the waker's side, not when the woken thread gets to run; otherwise
// the waker could block next, find everyone blocked and move time too early. The test keeps a
// waiter that is signalled twice from being counted twice.
void MarkRunnable(Scheduler& s, Waiter& w) {
    if (!w.runnable) {
        w.runnable = true;
        --s.blocked;
    }
}

// The strong references keep a source alive while Advance calls it without the lock, even if its
// token is destroyed meanwhile. Expired entries leave the list here.
std::vector<std::shared_ptr<VirtualTimeSource>> LiveSources(Scheduler& s) {
    std::vector<std::shared_ptr<VirtualTimeSource>> live;
    std::erase_if(s.sources, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : s.sources)
        if (auto source = weak.lock())
            live.push_back(std::move(source));
    return live;
}

// Every participant is blocked: move time to the earliest due instant and wake what is due then.
void Advance(Scheduler& s, std::unique_lock<std::mutex>& lock) {
    s.advancing = true;
    std::int64_t target = -1;
    bool yielders = false;
    for (const Waiter* w : s.waiters) {
        if (w->runnable)
            continue;
        if (w->yield)
            yielders = true;
        else if (w->deadline >= 0 && (target < 0 || w->deadline < target))
            target = w->deadline;
    }
    const auto sources = LiveSources(s);
    // The sources signal events from their callbacks, and Event::Set takes this same mutex, so
    // holding it here would deadlock.
    lock.unlock();
    std::int64_t sourceDue = -1;
    for (const auto& source : sources) {
        const std::int64_t due = source->next ? source->next() : -1;
        if (due >= 0 && (sourceDue < 0 || due < sourceDue))
            sourceDue = due;
    }
    lock.lock();
    if (s.blocked < s.participants) {
        // Asking the sources signalled what was due already: those threads run first.
        s.advancing = false;
        s.changed.notify_all();
        return;
    }
    // The earlier of the two wins: with a sleeper due at 5,000,000 ns and a source due at
    // 2,000,000, time goes to 2,000,000 and the sleeper stays blocked.
    if (sourceDue >= 0 && (target < 0 || sourceDue < target))
        target = sourceDue;
    // With only zero-length sleeps waiting there is no target, but they can still be woken with
    // the clock where it is. With neither, no thread could ever run again.
    if (target < 0 && !yielders) {
        std::fprintf(stderr, "error: virtual clock: every thread waits and nothing is due\n");
        std::abort();
    }
    // A due instant may already have passed; the clock is never set back for it.
    if (target > VirtualClock::Nanoseconds())
        VirtualClock::SetNanoseconds(target);
    if (sourceDue >= 0 && sourceDue <= VirtualClock::Nanoseconds()) {
        lock.unlock();
        for (const auto& source : sources)
            if (source->catchUp)
                source->catchUp();
        lock.lock();
    }
    const std::int64_t now = VirtualClock::Nanoseconds();
    // A waiter that catchUp has already signalled is runnable by now, and MarkRunnable leaves it
    // alone.
    for (Waiter* w : s.waiters)
        if (w->yield || (w->deadline >= 0 && w->deadline <= now))
            MarkRunnable(s, *w);
    s.advancing = false;
    s.changed.notify_all();
}

// Blocks the calling participant until its waiter is done (done() true under the lock).
template <typename Done>
void BlockVirtual(Scheduler& s, std::unique_lock<std::mutex>& lock, Waiter& w, Done done) {
    s.waiters.push_back(&w);
    w.runnable = false;
    ++s.blocked;
    // The condition is tested before the first wait and after each wakeup, so a wakeup meant for
    // another thread only leads back to waiting.
    while (!done()) {
        // Woken, but the condition does not hold, as when another thread took the auto-reset event
        // first. This thread counts as blocked again, or time could not move.
        if (w.runnable) {
            w.runnable = false;
            ++s.blocked;
        }
        if (s.blocked == s.participants && !s.advancing)
            Advance(s, lock);
        else
            s.changed.wait(lock);
    }
    // When the condition came true without MarkRunnable, the count raised above is still
    // outstanding and is taken back here.
    if (!w.runnable)
        --s.blocked;
    // The waiter lives on the caller's stack, so its pointer must leave the list before returning.
    std::erase(s.waiters, &w);
}

// Takes the first signalled event; npos when none is.
std::size_t TakeSignalled(std::span<Event* const> events, bool (*take)(Event&)) {
    // The order of the array is the priority: if the second and third events are signalled, the
    // result is 1 and the third stays signalled for a later wait.
    for (std::size_t i = 0; i < events.size(); ++i)
        if (take(*events[i]))
            return i;
    return kWaitTimedOut;
}

} // namespace

// Events keep their state under the scheduler's lock; the friend below reads it there.
struct EventAccess {
    static bool Take(Event& e) {
        if (!e.signalled_)
            return false;
        // Cleared under the same lock that found it set, so one signal of an auto-reset event ends
        // one wait.
        if (!e.manual_)
            e.signalled_ = false;
        return true;
    }
    static bool Waits(const Waiter& w, const Event* e) {
        return std::find(w.events.begin(), w.events.end(), e) != w.events.end();
    }
    // Signals with the scheduler's lock held.
    static void SetLocked(Scheduler& s, Event& e) {
        // Marks every registered waiter of the event, even for an auto-reset one; those that come
        // too late block again in BlockVirtual. Waits on the real clock are not in the list and
        // are reached by the notification alone.
        e.signalled_ = true;
        for (Waiter* w : s.waiters)
            if (Waits(*w, &e))
                MarkRunnable(s, *w);
        s.changed.notify_all();
    }
};

Event::Event(bool manualReset, bool initiallySignalled)
    : manual_(manualReset), signalled_(initiallySignalled) {}

Event::~Event() = default;

void Event::Set() {
    Scheduler& s = Sched();
    std::lock_guard lock(s.mutex);
    EventAccess::SetLocked(s, *this);
}

void Event::Reset() {
    std::lock_guard lock(Sched().mutex);
    signalled_ = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(Sched().mutex);
    return signalled_;
}

std::size_t WaitForAny(std::span<Event* const> events, double timeoutSeconds) {
    Scheduler& s = Sched();
    std::unique_lock lock(s.mutex);
    std::size_t taken = TakeSignalled(events, &EventAccess::Take);
    // A timeout of zero or less makes this a poll: it takes what is signalled now and never
    // blocks.
    if (taken != kWaitTimedOut || timeoutSeconds <= 0)
        return taken;
    const bool forever = std::isinf(timeoutSeconds);
    if (VirtualClock::IsActive()) {
        Waiter w;
        w.events = events;
        w.deadline = forever ? -1 : VirtualClock::Nanoseconds() + ToNanoseconds(timeoutSeconds);
        BlockVirtual(s, lock, w, [&] {
            taken = TakeSignalled(events, &EventAccess::Take);
            // The events are tried before the deadline is compared, so an event signalled at the
            // very instant of the timeout counts as signalled.
            return taken != kWaitTimedOut || (w.deadline >= 0 && VirtualClock::Nanoseconds() >= w.deadline);
        });
        return taken;
    }
    // An infinite timeout is cut to the longest wait by ToNanoseconds, so the sum is defined; the
    // result is not used in that case.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::nanoseconds(ToNanoseconds(timeoutSeconds));
    while ((taken = TakeSignalled(events, &EventAccess::Take)) == kWaitTimedOut) {
        // After a timeout the events are tried once more, to catch a signal that arrived just as
        // time ran out.
        if (forever)
            s.changed.wait(lock);
        else if (s.changed.wait_until(lock, until) == std::cv_status::timeout)
            return TakeSignalled(events, &EventAccess::Take);
    }
    return taken;
}

bool WaitForEvent(Event& event, double timeoutSeconds) {
    Event* const events[] = {&event};
    return WaitForAny(events, timeoutSeconds) == 0;
}

double ThreadClockSeconds() {
    return VirtualClock::IsActive() ? VirtualClock::Seconds() : MonotonicSeconds();
}

void SleepUntilVirtualNanoseconds(std::int64_t ns) {
    Scheduler& s = Sched();
    std::unique_lock lock(s.mutex);
    Waiter w;
    w.deadline = ns;
    // An instant that is not ahead of the clock would end the sleep at once, and other threads
    // would get no turn; as a yield it blocks until Advance wakes it.
    w.yield = ns <= VirtualClock::Nanoseconds();
    // A yield ends at the next move of time (or when nothing else can run).
    BlockVirtual(s, lock, w, [&] { return w.yield ? w.runnable : VirtualClock::Nanoseconds() >= ns; });
}

// On the virtual clock 0.0025 seconds becomes a sleep to now plus 2,500,000 ns; zero or a negative
// time becomes now itself, and so a yield.
void SleepFor(double seconds) {
    if (VirtualClock::IsActive()) {
        SleepUntilVirtualNanoseconds(VirtualClock::Nanoseconds() + ToNanoseconds(seconds));
        return;
    }
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(ToNanoseconds(seconds)));
    else
        std::this_thread::yield();
}

void SleepUntil(double threadClockSeconds) {
    SleepFor(threadClockSeconds - ThreadClockSeconds());
}

// Shared between the Thread object and the running function, so the event outlives whichever lets
// go first. It is manual-reset because Join and Finished may both look at it, in any order.
struct Thread::State {
    Event done{true, false};
    std::thread thread;
};

Thread::~Thread() {
    Join();
}

bool Thread::Start(std::function<void()> body) {
    Join();
    Scheduler& s = Sched();
    {
        std::lock_guard lock(s.mutex);
        if (s.failStarts > 0) {
            --s.failStarts;
            return false;
        }
        // Counted before the thread exists. If the new thread counted itself, the caller could
        // block first, appear to be the last one running and move time past the new thread's
        // start.
        ++s.participants;
    }
    auto state = std::make_shared<State>();
    try {
        state->thread = std::thread([state, body = std::move(body)] {
            body();
            Scheduler& sched = Sched();
            std::unique_lock lock(sched.mutex);
            --sched.participants;
            EventAccess::SetLocked(sched, state->done);
            // The ending thread may have been the last one running. With the main thread asleep,
            // participants drop from 2 to 1 while one is blocked, and nobody else would move time.
            // A joiner has just been marked runnable by the done event, so then this test fails.
            if (VirtualClock::IsActive() && sched.participants > 0 && sched.blocked == sched.participants &&
                !sched.advancing)
                Advance(sched, lock);
        });
    } catch (const std::system_error&) {
        std::lock_guard lock(s.mutex);
        --s.participants;
        return false;
    }
    state_ = std::move(state);
    return true;
}

// Waits on the event first because that wait counts the caller as blocked; a plain thread join
// would leave it counted as running, and virtual time would stand still. The join after it waits
// only for the thread function's last steps.
void Thread::Join() {
    if (!state_)
        return;
    WaitForEvent(state_->done);
    state_->thread.join();
    state_.reset();
}

bool Thread::Finished() const {
    return !state_ || state_->done.IsSet();
}

void Thread::FailNextStarts(int count) {
    std::lock_guard lock(Sched().mutex);
    // Replaces what is left of an earlier count rather than adding to it.
    Sched().failStarts = count;
}

std::shared_ptr<void> AddVirtualTimeSource(VirtualTimeSource source) {
    auto shared = std::make_shared<VirtualTimeSource>(std::move(source));
    std::lock_guard lock(Sched().mutex);
    // The list holds only a weak reference, so the returned pointer alone keeps the source
    // registered.
    Sched().sources.push_back(shared);
    return shared;
}

} // namespace platform
