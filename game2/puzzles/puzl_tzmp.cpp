/*
 * Runs the skull rack puzzle. On each frame Run draws the rack, moves any piece in hand through
 * Carry, then answers a new button press. A lifted piece stays bound to its old pole until it is
 * raised high enough to be carried freely, and it returns to the rack through a timed fall that
 * ends in Land. PickAt, LandingY and CheckRack work from the rack passed to them, without drawing.
 * Enter must load the sprites before the first Run; Leave frees them but keeps the rack and the
 * hand, so they can still be saved.
 */
#include "game2/puzzles/puzl_tzmp.h"

#include "game2/puzzles/puzzle_slots.h"
#include "game2/script/le_bytes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr std::int32_t kLevelOffset[4] = {-2, 3, 0, 2};
// Raises a pole's drawn foot by this many pixels, or lowers it when negative. PickAt and LandingY
// measure from a plain 480, so the picture and the rules can differ by up to 3 pixels.
constexpr std::int32_t kPoleBase[6] = {-3, 1, 2, -1, 0, 3};
// Equal to PoleX(5), 235 + 72 * 5, which puts the untaken poem at the last pole.
constexpr std::int32_t kPoemX = 595;
constexpr std::int32_t kPoemY = 440;

MbString TzmpFile(const char* name) {
    return PuzzleFolder("PuzlTzmp").JoinPath(name);
}

std::int32_t Height(std::int32_t kind) {
    return PuzlTzmp::kHeights[static_cast<std::size_t>(kind)];
}

std::int32_t PoleX(std::int32_t pole) {
    return 235 + 72 * pole;
}

} // namespace

PuzlTzmp::State PuzlTzmp::StartingState() {
    State s;
    // There are five pieces of each kind, 20 in 24 places. Pole 5 has a 3 at its bottom, which
    // PickAt keeps there until the other poles are sorted.
    s.poles = {{{3, 0, 2, -1}, {2, 1, 0, -1}, {1, 3, 2, 2}, {0, 0, 0, 1}, {3, 2, 3, 1}, {3, 1, -1, -1}}};
    s.held = -1;
    return s;
}

PuzlTzmp::PuzlTzmp() : state_(StartingState()) {}

PuzlTzmp::~PuzlTzmp() {
    PuzlTzmp::Leave();
}

// ---- the rules

std::int32_t PuzlTzmp::CheckRack(const State& state) {
    // Level 3 of poles 0-4 is not tested. With an empty hand and result 1, the sorted poles use up
    // kinds 0, 1 and 2, so four of them have a 3 on top and the fifth has room for the last 3.
    if (state.poles[5][1] != -1)
        return 0;
    for (std::size_t pole = 0; pole < 5; ++pole)
        if (state.poles[pole][0] != 0 || state.poles[pole][1] != 2 || state.poles[pole][2] != 1)
            return 0;
    return state.poles[5][0] != -1 ? 1 : 2;
}

std::int32_t PuzlTzmp::PoleAt(std::int32_t x) {
    // Columns are 74 wide: 196-269 is pole 0, and 639 gives 443 / 74 = 5. The range is tested
    // first because division truncates toward zero and would put x = 190 on pole 0.
    return x >= 196 && x < 640 ? (x - 196) / 74 : -1;
}

std::int32_t PuzlTzmp::PickAt(const State& state, std::int32_t x, std::int32_t y, std::int32_t* pole,
                              std::int32_t* level) {
    if (x < 196 || x >= 640 || y < 0 || y >= 480)
        return -1;
    // From here h is the height above the bottom of the screen, and the loop reduces it by each
    // piece passed. On pole 5 of the starting rack, y = 400 gives h = 80; the 3 takes 67 and
    // leaves 13, which falls in the 1 at level 1.
    std::int32_t h = 480 - y;
    const std::int32_t p = PoleAt(x);
    const auto& levels = state.poles[static_cast<std::size_t>(p)];
    // An empty last pole leaves only the poem to take, in the 67 pixels where the bottom piece
    // stood. CheckRack need not be asked again, since that piece could leave only from a sorted
    // rack.
    if (state.poles[5][0] == -1) {
        if (p != 5 || h > 67)
            return -1;
        if (pole != nullptr)
            *pole = 5;
        if (level != nullptr)
            *level = 0;
        return kPoem;
    }
    for (std::int32_t l = 0; l < kLevels; ++l) {
        const std::int32_t kind = levels[static_cast<std::size_t>(l)];
        if (kind == -1)
            return -1;
        if (Height(kind) < h) {
            h -= Height(kind);
            continue;
        }
        // Only the top piece may go, which keeps a pole free of gaps. Land and the full-pole test
        // in Run rely on that.
        const bool top = l == kLevels - 1 || levels[static_cast<std::size_t>(l + 1)] == -1;
        if (!top)
            return -1;
        if (p == 5 && l == 0 && kind == 3 && CheckRack(state) != 1)
            return -1;
        if (pole != nullptr)
            *pole = p;
        if (level != nullptr)
            *level = l;
        return kind;
    }
    return -1;
}

std::int32_t PuzlTzmp::LandingY(const State& state, std::int32_t pole) {
    std::int32_t y = 480;
    for (std::int32_t kind : state.poles[static_cast<std::size_t>(pole)])
        if (kind != -1)
            y -= Height(kind);
    return y;
}

// ---- the state block

void PuzlTzmp::SaveState(std::uint8_t* destination) const {
    // Each pole takes 16 bytes, four little-endian values from the bottom up, and the hand follows
    // at 96. The carry mode, the fall and the solved flag are not stored.
    for (std::size_t pole = 0; pole < kPoles; ++pole)
        for (std::size_t level = 0; level < kLevels; ++level)
            PutLe32(destination + 16 * pole + 4 * level, state_.poles[pole][level]);
    PutLe32(destination + 96, state_.held);
}

void PuzlTzmp::LoadState(const std::uint8_t* source) {
    // No block means a first visit or a restart, and gives the starting rack. Otherwise values are
    // stored as read and later index the heights and sprites, so a block has to pass CheckState
    // beforehand.
    if (source == nullptr) {
        state_ = StartingState();
        return;
    }
    for (std::size_t pole = 0; pole < kPoles; ++pole)
        for (std::size_t level = 0; level < kLevels; ++level)
            state_.poles[pole][level] = GetLe32(source + 16 * pole + 4 * level);
    state_.held = GetLe32(source + 96);
}

bool PuzlTzmp::CheckState(const std::uint8_t* block, std::size_t length) const {
    if (block == nullptr || length != static_cast<std::size_t>(kStateSize))
        return false;
    // 25 values are the 24 places and the hand. Only their range is tested, not gaps or the number
    // of pieces of a kind.
    for (std::size_t i = 0; i < 25; ++i) {
        const std::int32_t kind = GetLe32(block + 4 * i);
        if (kind < -1 || kind > 3)
            return false;
    }
    return true;
}

// ---- opening and closing

bool PuzlTzmp::Enter(const std::uint8_t* block) {
    if (!Load(TzmpFile("bg.jpg").GetText()))
        return false;
    const MbString base = TzmpFile("bone");
    for (std::size_t kind = 0; kind < pieces_.size(); ++kind) {
        char name[320];
        std::snprintf(name, sizeof(name), "%s%d.spr", base.GetText(), static_cast<int>(kind));
        if (!pieces_[kind].Load(name))
            return false;
    }
    if (!poem_.Load(TzmpFile("poeme.spr")))
        return false;
    // Reached only after every image has loaded, so a failed Enter leaves the previous rack as it
    // was.
    LoadState(block);
    // Counts the button as already down, so the click that opened the puzzle is not taken as a
    // press in the first frame.
    previousButton_ = 1;
    solved_ = false;
    return true;
}

void PuzlTzmp::UnloadAll() {
    for (SprBank& bank : pieces_)
        bank.Unload();
    poem_.Unload();
    Unload();
}

void PuzlTzmp::Leave() {
    UnloadAll();
}

// ---- one frame

std::uint32_t PuzlTzmp::Now() {
    PuzzleHost* host = GetHost();
    return host != nullptr ? host->GameTime() : 0;
}

void PuzlTzmp::PlaySound(const char* name) {
    if (PuzzleHost* host = GetHost())
        host->PlaySound(TzmpFile(name).GetText());
}

void PuzlTzmp::DrawRack() {
    for (std::int32_t pole = 0; pole < kPoles; ++pole) {
        std::int32_t y = 480 - kPoleBase[pole];
        for (std::int32_t level = 0; level < kLevels; ++level) {
            const std::int32_t kind =
                state_.poles[static_cast<std::size_t>(pole)][static_cast<std::size_t>(level)];
            if (kind == -1)
                continue;
            DrawSprite(pieces_[static_cast<std::size_t>(kind)], PoleX(pole) + kLevelOffset[level], y, 0);
            y -= Height(kind);
        }
    }
}

void PuzlTzmp::StartFall(std::int32_t pole, std::int32_t y) {
    carry_ = Falling;
    carryPole_ = pole;
    time_ = Now();
    // The fall starts from the height at which the carried piece was drawn, so it does not jump.
    // The landing level is worked out once, here, and not again during the fall.
    fallStartY_ = y + Height(state_.held) / 2;
    landingY_ = LandingY(state_, pole);
}

void PuzlTzmp::Land(std::int32_t pole) {
    auto& levels = state_.poles[static_cast<std::size_t>(pole)];
    const auto empty = std::find(levels.begin(), levels.end(), -1);
    if (empty == levels.end()) {
        // A restored rack may have filled the pole under a running fall: the piece stays in hand.
        carry_ = Carried;
        return;
    }
    *empty = state_.held;
    state_.held = -1;
    carry_ = Carried;
    PuzzleHost* host = GetHost();
    const std::uint32_t random = host != nullptr ? host->NextRandom() : 0;
    PlaySound((random & 1) != 0 ? "sound\\bonbrek1.wav" : "sound\\bonbrek0.wav");
}

void PuzlTzmp::Carry(std::int32_t x, std::int32_t& y, bool press) {
    const std::int32_t height = Height(state_.held);
    const auto& piece = pieces_[static_cast<std::size_t>(state_.held)];
    switch (carry_) {
    case Lifted: {
        // The piece has already left the rack, so this is the level it rose from. Within half a
        // height above it, y is pulled up so the foot does not sink into the pile: for a 49 piece
        // and landing 413, y = 400 becomes 389 and the foot is at 413.
        const std::int32_t landing = LandingY(state_, carryPole_);
        if (landing >= y && landing - height / 2 < y)
            y = landing - height / 2;
        // Until the pointer rises to 219 the piece slides on its own pole, and a press or a
        // pointer below the landing level drops it back there.
        if (y > 219) {
            if (press || landing < y) {
                carry_ = Falling;
                time_ = Now();
                fallStartY_ = y + height / 2;
                landingY_ = landing;
                PlaySound("sound\\falinlov.wav");
            }
            DrawSprite(const_cast<SprBank&>(piece), PoleX(carryPole_), std::min(y + height / 2, landing), 0);
        } else {
            carry_ = Carried;
            PlaySound("sound\\friazbon.wav");
        }
        break;
    }
    case Falling: {
        const double fallen = std::trunc(0.175 * static_cast<double>(Now() - time_));
        // Pixels fallen at 0.175 per millisecond: 100 ms gives 17.5, cut to 17. The cap is applied
        // before the conversion, so a long wait cannot overflow the integer.
        const std::int32_t drop = static_cast<std::int32_t>(std::min(fallen, 100000.0));
        const std::int32_t at = std::min(fallStartY_ + drop, landingY_);
        DrawSprite(const_cast<SprBank&>(piece), PoleX(carryPole_), at, 0);
        if (at >= landingY_)
            Land(carryPole_);
        break;
    }
    default:
        carry_ = Carried;
        DrawSprite(const_cast<SprBank&>(piece), x, y + height / 2, 0);
        break;
    }
}

bool PuzlTzmp::Run(std::int32_t x, std::int32_t y, std::int32_t buttons) {
    const bool press = (buttons & 1) != 0 && previousButton_ == 0;
    previousButton_ = static_cast<std::uint8_t>(buttons & 1);

    DrawBackground();
    if (!solved_)
        DrawSprite(poem_, kPoemX, kPoemY, 0);
    // Drawn after the poem, so the pieces cover it.
    DrawRack();
    if (solved_) {
        DrawSprite(poem_, x, y, 0);
        SetCursor(kCursorNone);
        PuzzleHost* host = GetHost();
        // The poem follows the pointer while the sound plays. After that the delay decides,
        // counted from the moment the poem was taken and not from the end of the sound.
        if (host != nullptr && host->IsSoundPlaying(TzmpFile("sound\\win.wav").GetText()))
            return true;
        return Now() - time_ <= kCloseDelayMs;
    }

    std::int32_t cursor = x < 25 || x > 615 || y < 25 || y > 455 ? kCursorLeave : kCursorArrow;
    if (state_.held != -1) {
        if (cursor != kCursorLeave)
            cursor = kCursorNone;
        // Carry comes before the press is handled and may change both y and carry_. A piece freed
        // in this frame can therefore be dropped by the same press.
        Carry(x, y, press);
    } else if (PickAt(state_, x, y, nullptr, nullptr) != -1) {
        // Replaces the leave cursor too, so a piece or the poem inside the 25-pixel border can be
        // taken; with a piece in hand, the border means leaving.
        cursor = kCursorHand;
    }

    if (press) {
        if (cursor == kCursorLeave) {
            SetCursor(cursor);
            return false;
        }
        if (state_.held == -1) {
            std::int32_t pole = -1, level = -1;
            const std::int32_t kind = PickAt(state_, x, y, &pole, &level);
            if (kind == kPoem) {
                // The poem is taken, not held: the hand stays empty in the kept block.
                solved_ = true;
                PlaySound("sound\\win.wav");
                SetVariable("Pris_poeme2", 1);
                time_ = Now();
                SetCursor(cursor);
                return true;
            }
            if (kind != -1) {
                state_.held = kind;
                state_.poles[static_cast<std::size_t>(pole)][static_cast<std::size_t>(level)] = -1;
                carry_ = Lifted;
                carryPole_ = pole;
                PlaySound("sound\\takeabon.wav");
            }
        } else if (carry_ == Carried && y > 190 && y < 255 && x > 196) {
            const std::int32_t pole = PoleAt(x);
            if (pole >= 0) {
                carryPole_ = pole;
                const auto& levels = state_.poles[static_cast<std::size_t>(pole)];
                // Poles fill from the bottom without gaps, so an empty top level means there is
                // room. On a full pole the press does nothing and the piece stays in hand.
                if (levels[3] == -1) {
                    StartFall(pole, y);
                    PlaySound(levels[1] == -1 ? "sound\\letdrop0.wav" : "sound\\letdrop1.wav");
                }
            }
        }
    }
    SetCursor(cursor);
    return true;
}
