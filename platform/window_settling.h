// How a window settles where the game asked it to lie. The window manager answers a request when it
// likes (a busy one late), may put its frame where the window was asked to be rather than the window
// (twm, which tells no frame's size), or frames the window only after the first move: the game looks
// where the window lies, and asks again by what it lies off once the manager has answered and the window
// has lain still a while. Every wait is measured in time, never in looks: the game looks many times in
// one of its frames, and a busy machine slows the manager far more than the looks.
#pragma once

#include "platform/window_fit.h"

#include <cstdint>
#include <optional>

namespace platform {

// A window manager that has not answered a request in a second is taken as having answered by the window
// lying where it does.
inline constexpr std::uint64_t kSettleAnswerWaitMs = 1000;
// A window that has lain still so long since the manager answered lies where the manager left it.
inline constexpr std::uint64_t kSettleStillMs = 250;
// A framed window that has lain still so long lies where the manager put it.
inline constexpr std::uint64_t kSettleFramedStillMs = 50;
// How many times a window under a manager that tells no frame is asked again to lie where it should.
inline constexpr int kSettleCorrections = 3;
// The settling ends, the window where it lies, once the last request has had so long and the window has
// lain still since the manager's answer (a game that stalled meanwhile sees where it lies first)...
inline constexpr std::uint64_t kSettleLastAskMs = 2000;
// ...and at the latest so long after it began (a manager that keeps the window elsewhere however often
// it is asked).
inline constexpr std::uint64_t kSettleLongestMs = 10000;

// What a look tells the game to do: ask the window to lie at a place (the client area's corner) now,
// and whether the settling has ended.
struct SettleStep {
    std::optional<ScreenPoint> ask;
    bool done = false;
};

// What holds the window as it is looked at.
enum class SettleFrame {
    // No manager's frame: the window lies where it was last asked to be.
    None,
    // A manager's frame whose size the manager does not tell (twm, or one about to frame it anew).
    Untold,
    // A manager's frame whose size the manager told.
    Told,
};

// How the window is placed, for what counts as settled.
enum class SettleKind {
    // In a window: settled once it lies there, in a frame whose size was told, in none, or after a
    // correction.
    Windowed,
    // Full screen: settled once it has lain still where it should.
    FullScreen,
};

class WindowSettling {
public:
    // A placing begun: the window asked to lie at the target at the time (ms), when the window system had
    // told `told` places of the window.
    void Begin(ScreenPoint target, std::uint64_t now, unsigned told);

    // A look at where the window lies now (`at`), in what frame, asked to be maximised (a manager that
    // maximises is then given a quarter of a second before the window is moved), at the time, with the
    // count of places told so far. An ask it returns is taken as made now.
    SettleStep Look(ScreenPoint at, SettleFrame frame, bool maximisedAsked, SettleKind kind,
                    std::uint64_t now, unsigned told);

    // The window asked to lie elsewhere from now on, while it settles (the settling goes on: its
    // corrections so far count).
    void Retarget(ScreenPoint target, std::uint64_t now, unsigned told);

private:
    void Asked(ScreenPoint place, std::uint64_t now, unsigned told);

    ScreenPoint target_;
    ScreenPoint asked_;
    ScreenPoint last_;
    bool lastKnown_ = false;
    std::uint64_t begunAt_ = 0;
    std::uint64_t askedAt_ = 0;
    std::uint64_t stillSince_ = 0;
    unsigned toldAtAsking_ = 0;
    int corrections_ = 0;
};

} // namespace platform
