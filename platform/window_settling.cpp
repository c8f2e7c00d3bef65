#include "platform/window_settling.h"

namespace platform {

void WindowSettling::Begin(ScreenPoint target, std::uint64_t now, unsigned told) {
    *this = {};
    target_ = target;
    begunAt_ = now;
    Asked(target, now, told);
}

void WindowSettling::Retarget(ScreenPoint target, std::uint64_t now, unsigned told) {
    target_ = target;
    Asked(target, now, told);
}

void WindowSettling::Asked(ScreenPoint place, std::uint64_t now, unsigned told) {
    asked_ = place;
    askedAt_ = now;
    toldAtAsking_ = told;
    stillSince_ = now;
}

SettleStep WindowSettling::Look(ScreenPoint at, SettleFrame frame, bool maximisedAsked, SettleKind kind,
                                std::uint64_t now, unsigned told) {
    // Still only counts once the manager has answered the last request (or has had a while to): a busy
    // manager leaves the window where it lay before for as long as it likes.
    const bool answered = told != toldAtAsking_ || now - askedAt_ >= kSettleAnswerWaitMs;
    if (!answered || !lastKnown_ || at.x != last_.x || at.y != last_.y)
        stillSince_ = now;
    last_ = at;
    lastKnown_ = true;
    const std::uint64_t stillFor = now - stillSince_;
    const bool off = at.x != target_.x || at.y != target_.y;

    // A window asked to be maximised is moved only once it has lain still long enough for a manager that
    // maximises to have done so.
    const std::uint64_t framedStill = maximisedAsked ? kSettleStillMs : kSettleFramedStillMs;
    if (kind == SettleKind::Windowed && frame == SettleFrame::Told && off && stillFor >= framedStill) {
        // Moved again until it lies there: a window framed only now may be moved by the frame once more.
        Asked(target_, now, told);
        return {target_, false};
    }
    if (off && corrections_ < kSettleCorrections && stillFor >= kSettleStillMs) {
        // A manager that tells no frame's size (twm) puts its frame where the window was asked to be (a
        // window it maps, or one it moves while it lies there already), or the window itself (one it
        // moves): the window is asked again, moved by what it lies off, until it lies there.
        const ScreenPoint next{asked_.x + target_.x - at.x, asked_.y + target_.y - at.y};
        ++corrections_;
        Asked(next, now, told);
        return {next, false};
    }
    const bool settled = kind == SettleKind::Windowed
                             ? !off && (frame != SettleFrame::Untold || corrections_ > 0)
                             : !off && stillFor >= kSettleStillMs;
    const bool expired = (now - askedAt_ >= kSettleLastAskMs && stillFor >= kSettleStillMs) ||
                         now - begunAt_ >= kSettleLongestMs;
    return {std::nullopt, settled || expired};
}

} // namespace platform
