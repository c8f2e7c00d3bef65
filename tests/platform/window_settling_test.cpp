#include "platform/window_settling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::kSettleCorrections;
using platform::kSettleLongestMs;
using platform::ScreenPoint;
using platform::SettleFrame;
using platform::SettleKind;
using platform::WindowSettling;

// A window manager as the game meets it: each request is answered a while after it is made (the window
// moved there by the manager's rule, and one place told), in the order made.
struct Manager {
    using Rule = std::function<ScreenPoint(ScreenPoint asked, bool first)>;
    Manager(Rule rule, std::uint64_t answerMs, bool answers = true, SettleFrame frame = SettleFrame::Untold)
        : rule(std::move(rule)), answerMs(answerMs), answers(answers), frame(frame) {}

    // Where a request puts the window: the first (the window being mapped and framed) and the others.
    Rule rule;
    // How long it takes to answer a request (ms); a manager that never answers moves nothing.
    std::uint64_t answerMs;
    bool answers;
    // The frame it holds the window in once it mapped it (none before).
    SettleFrame frame;

    ScreenPoint at{0, 0};
    unsigned told = 0;
    bool mapped = false;
    struct Request {
        ScreenPoint place;
        std::uint64_t dueAt;
    };
    std::deque<Request> pending;

    void Ask(ScreenPoint place, std::uint64_t now) {
        if (answers)
            pending.push_back({place, now + answerMs});
    }
    void Answer(std::uint64_t now) {
        while (!pending.empty() && pending.front().dueAt <= now) {
            at = rule(pending.front().place, !mapped);
            mapped = true;
            ++told;
            pending.pop_front();
        }
    }
};

struct Outcome {
    ScreenPoint at;
    bool done = false;
    std::uint64_t doneAt = 0;
    int asks = 0;
};

// The game's side: the window asked at the target at time 0, then looked at `looksPerMs` times a
// millisecond (a game looks many times in one of its frames) until its settling ends, or for a minute.
Outcome Settle(Manager manager, ScreenPoint target, SettleKind kind, int looksPerMs,
               const std::function<std::uint64_t(std::uint64_t)>& stall = nullptr) {
    WindowSettling settling;
    manager.Ask(target, 0);
    settling.Begin(target, 0, manager.told);
    Outcome outcome;
    for (std::uint64_t look = 0; look < 60000ull * looksPerMs; ++look) {
        std::uint64_t now = look / looksPerMs;
        if (stall)
            now = stall(now);
        manager.Answer(now);
        const platform::SettleStep step = settling.Look(
            manager.at, manager.mapped ? manager.frame : SettleFrame::None, false, kind, now, manager.told);
        if (step.ask) {
            ++outcome.asks;
            manager.Ask(*step.ask, now);
        }
        if (step.done) {
            outcome.done = true;
            outcome.doneAt = now;
            break;
        }
    }
    outcome.at = manager.at;
    return outcome;
}

constexpr ScreenPoint kTarget{320, 60};

// twm: the window it maps framed where it was asked to be (its border of 2 and caption of 27 above the
// window); a window it moves, the window where it was asked to be less the caption; no frame told.
ScreenPoint Twm(ScreenPoint asked, bool first) {
    return first ? ScreenPoint{asked.x + 2, asked.y + 29} : ScreenPoint{asked.x, asked.y + 27};
}

// A manager that tells its frame: the window it maps framed where it was asked to be (the frame's corner
// there), a window it moves where it was asked to be.
ScreenPoint Telling(ScreenPoint asked, bool first) {
    return first ? ScreenPoint{asked.x + 1, asked.y + 25} : asked;
}

TEST(WindowSettling, AManagerThatAnswersLateStillGetsTheWindowWhereItWasAsked) {
    struct Case {
        const char* name;
        std::uint64_t answerMs;
        int looksPerMs;
    };
    // The game looks sixteen times a millisecond as it starts, far faster than its frames: a manager on a
    // busy machine answers after thousands of looks.
    const Case cases[] = {
        {"at once, few looks", 0, 1}, {"at once, many looks", 0, 16}, {"10 ms", 10, 16}, {"300 ms", 300, 16},
        {"900 ms", 900, 16},          {"900 ms, few looks", 900, 1},
    };
    for (const Case& c : cases) {
        for (const SettleKind kind : {SettleKind::Windowed, SettleKind::FullScreen}) {
            SCOPED_TRACE(std::string(c.name) +
                         (kind == SettleKind::Windowed ? ", in a window" : ", full screen"));
            Manager twm{Twm, c.answerMs};
            const Outcome outcome = Settle(twm, kTarget, kind, c.looksPerMs);
            EXPECT_TRUE(outcome.done);
            EXPECT_EQ(outcome.at.x, kTarget.x);
            EXPECT_EQ(outcome.at.y, kTarget.y);
            EXPECT_LE(outcome.asks, kSettleCorrections);
        }
    }
}

TEST(WindowSettling, EndsWhereTheWindowLiesEachWay) {
    struct Case {
        const char* name;
        Manager manager;
        SettleKind kind;
        ScreenPoint endsAt;
        // When it ends at the latest (ms), and how many requests it makes at most.
        std::uint64_t endsBy;
        int asks;
    };
    const ScreenPoint elsewhere{100, 100};
    const Case cases[] = {
        // No manager: the window lies where asked; the settling ends once the request has had its while.
        {"no manager", Manager{[](ScreenPoint asked, bool) { return asked; }, 0}, SettleKind::Windowed,
         kTarget, 2500, 0},
        // A manager that tells its frame, and frames the window where it was asked to be: asked again.
        {"tells its frame", Manager{Telling, 20, true, SettleFrame::Told}, SettleKind::Windowed, kTarget, 500,
         1},
        // A manager that never answers and never moves it: corrected as far as it goes, then left.
        {"never answers", Manager{Twm, 0, false}, SettleKind::Windowed, ScreenPoint{0, 0}, 8000,
         kSettleCorrections},
        // A manager that keeps the window elsewhere however often it is asked, framed: left at the latest
        // bound.
        {"keeps it elsewhere, framed",
         Manager{[&](ScreenPoint, bool) { return elsewhere; }, 5, true, SettleFrame::Told},
         SettleKind::Windowed, elsewhere, kSettleLongestMs, 1000},
        {"keeps it elsewhere, untold", Manager{[&](ScreenPoint, bool) { return elsewhere; }, 5},
         SettleKind::Windowed, elsewhere, 5000, kSettleCorrections},
        {"keeps it elsewhere, full screen", Manager{[&](ScreenPoint, bool) { return elsewhere; }, 5},
         SettleKind::FullScreen, elsewhere, 5000, kSettleCorrections},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Settle(c.manager, kTarget, c.kind, 16);
        EXPECT_TRUE(outcome.done);
        EXPECT_LE(outcome.doneAt, c.endsBy);
        EXPECT_EQ(outcome.at.x, c.endsAt.x);
        EXPECT_EQ(outcome.at.y, c.endsAt.y);
        EXPECT_LE(outcome.asks, c.asks);
    }
}

TEST(WindowSettling, AGameThatStallsSeesTheAnswerBeforeItEnds) {
    // The game stops looking for three seconds from its tenth millisecond (loading), while twm maps the
    // window: on its first look after, the window is off where it should be, and is still corrected.
    Manager twm{Twm, 50};
    const Outcome outcome = Settle(twm, kTarget, SettleKind::Windowed, 16,
                                   [](std::uint64_t now) { return now < 10 ? now : now + 3000; });
    EXPECT_TRUE(outcome.done);
    EXPECT_EQ(outcome.at.x, kTarget.x);
    EXPECT_EQ(outcome.at.y, kTarget.y);
}

TEST(WindowSettling, AWindowMovedByTheGameWhileItSettlesSettlesThere) {
    Manager twm{Twm, 30};
    WindowSettling settling;
    twm.Ask(kTarget, 0);
    settling.Begin(kTarget, 0, twm.told);
    const ScreenPoint moved{500, 300};
    bool done = false;
    for (std::uint64_t now = 0; now < 20000 && !done; ++now) {
        if (now == 100) {
            twm.Ask(moved, now);
            settling.Retarget(moved, now, twm.told);
        }
        twm.Answer(now);
        const platform::SettleStep step =
            settling.Look(twm.at, twm.mapped ? SettleFrame::Untold : SettleFrame::None, false,
                          SettleKind::Windowed, now, twm.told);
        if (step.ask)
            twm.Ask(*step.ask, now);
        done = step.done;
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(twm.at.x, moved.x);
    EXPECT_EQ(twm.at.y, moved.y);
}

} // namespace
