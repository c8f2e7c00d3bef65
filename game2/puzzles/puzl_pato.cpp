/*
 * Plays a race game frame by frame: Enter loads the sprites and the state, and Run draws the
 * board, tests for a winner and hands the frame to PhaseStep. A turn goes through a throw, a
 * flight timed by FlyingStep and a move, after which PassTurn gives the other side its throw. The
 * static rule functions work on a State they are given and draw nothing, so the computer's choice
 * and the player's click share FindMovable and MovePawn. One timer_ serves the waits, the flight
 * and the time of the game's end, so one use must be over before the next begins.
 */
#include "game2/puzzles/puzl_pato.h"

#include "game2/puzzles/puzzle_slots.h"
#include "game2/script/le_bytes.h"
#include "platform/system_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

constexpr std::int32_t kComputer = 0;
constexpr std::int32_t kPlayer = 1;
constexpr std::int32_t kNormalLook = 0;
constexpr std::int32_t kHighlightLook = 1;
constexpr std::uint32_t kTurnMs = 1000;
constexpr std::uint32_t kFlightMs = 750;
constexpr std::int32_t kComputerThrowX = 500;
constexpr std::int32_t kComputerThrowY = 200;

// Start and home places, [side][start 0 or home 1][pawn].
constexpr std::int32_t kFixedX[2][2][4] = {{{153, 175, 153, 129}, {259, 282, 306, 280}},
                                           {{417, 447, 423, 395}, {487, 511, 542, 512}}};
constexpr std::int32_t kFixedY[2][2][4] = {{{330, 313, 297, 316}, {371, 350, 372, 395}},
                                           {{346, 361, 381, 363}, {263, 246, 269, 291}}};

MbString PatoFile(const char* name) {
    return PuzzleFolder("PuzlPato").JoinPath(name);
}

bool OnScreen(std::int32_t x, std::int32_t y) {
    return x >= 0 && x < 640 && y >= 0 && y < 480;
}

// No move may end on these squares, though pawns pass over them. They are the ends of the two legs
// that PawnPosition lays out, 0 to 11 and 12 to 23. A waiting pawn is at -1, so a throw of 1 would
// bring it to 0 and it needs at least 2 to enter.
bool IsForbiddenTarget(std::int32_t t) {
    return t == 0 || t == 11 || t == 12 || t == 23;
}

} // namespace

PuzlPato::PuzlPato() = default;

PuzlPato::~PuzlPato() {
    PuzlPato::Leave();
}

// ---- the rules

std::int32_t PuzlPato::CrossingSquare(std::int32_t side, std::int32_t square) {
    // Computer square -> player square: 5 -> 6, 6 -> 17, 17 -> 18, 18 -> 5.
    static constexpr std::int32_t kComputerSquares[4] = {5, 6, 17, 18};
    static constexpr std::int32_t kPlayerSquares[4] = {6, 17, 18, 5};
    // The tables pair up by index, and the player's lookup reads them the other way round: player
    // 5 is found at index 3 and gives computer 18. Both sides cross at 5, 6, 17 and 18, but the
    // same number is never the same place on both tracks.
    const std::int32_t* from = side == kComputer ? kComputerSquares : kPlayerSquares;
    const std::int32_t* to = side == kComputer ? kPlayerSquares : kComputerSquares;
    for (int i = 0; i < 4; ++i)
        if (from[i] == square)
            return to[i];
    return -1;
}

// Own pawns are looked for first, so the opponent is reported only when the side has none of its
// own on the square. The pawn index is written only on a hit.
std::int32_t PuzlPato::CheckSquare(const State& state, std::int32_t side, std::int32_t square,
                                   std::int32_t* pawn) {
    square = std::min(square, kHome);
    const auto& own = state.positions[static_cast<std::size_t>(side)];
    for (std::int32_t p = 0; p < 4; ++p)
        if (own[static_cast<std::size_t>(p)] == square) {
            if (pawn != nullptr)
                *pawn = p;
            return side;
        }
    const std::int32_t other = 1 - side;
    const std::int32_t crossing = CrossingSquare(side, square);
    if (crossing < 0)
        return -1;
    const auto& theirs = state.positions[static_cast<std::size_t>(other)];
    for (std::int32_t p = 0; p < 4; ++p)
        if (theirs[static_cast<std::size_t>(p)] == crossing) {
            if (pawn != nullptr)
                *pawn = p;
            return other;
        }
    return -1;
}

std::int32_t PuzlPato::FindMovable(const State& state, std::int32_t side, std::int32_t count,
                                   std::array<bool, 4>& movable) {
    if (count == 0)
        return 0;
    std::int32_t found = 0;
    for (std::size_t p = 0; p < 4; ++p) {
        const std::int32_t a = state.positions[static_cast<std::size_t>(side)][p];
        // With a throw of at most 4, a pawn that reaches 24 starts from 20 or later, past the last
        // crossing at 18, so the home case needs no test of the squares between.
        const std::int32_t t = a + count;
        bool ok = true;
        if (a >= kHome)
            ok = false;
        else if (t >= kHome)
            ok = true;
        else if (IsForbiddenTarget(t))
            ok = false;
        else {
            // An opponent on a crossing in between blocks the way, while own pawns do not. For the
            // computer's pawn on 4 and a throw of 3, squares 5 and 6 are tested, and a player's
            // pawn on its own square 6 stands on the computer's 5 and stops the move to 7.
            for (std::int32_t s = a + 1; s < t && ok; ++s)
                if (CheckSquare(state, side, s, nullptr) == 1 - side)
                    ok = false;
            if (ok && CheckSquare(state, side, t, nullptr) == side)
                ok = false;
        }
        movable[p] = ok;
        found += ok ? 1 : 0;
    }
    return found;
}

// Expects movable and count to belong to the same throw. Each rule gives a pawn index or -1 and
// picks among movable pawns only. If a pawn can move, one is found in the end: random takes those
// whose target is no crossing and rule 18 the rest, so -1 means that nothing can move.
std::int32_t PuzlPato::ChooseMove(const State& state, const std::array<bool, 4>& movable, std::int32_t count,
                                  platform::GameRandom& rand, std::int32_t* rule) {
    const auto& own = state.positions[kComputer];
    const auto& theirs = state.positions[kPlayer];
    auto first = [&](auto&& test) -> std::int32_t {
        for (std::int32_t p = 0; p < 4; ++p)
            if (movable[static_cast<std::size_t>(p)] && test(own[static_cast<std::size_t>(p)]))
                return p;
        return -1;
    };
    // Ranges are in the player's own numbers. A computer pawn on 18 stands on the player's 5, so
    // playerIn(-1, 4) finds player pawns that still have that crossing ahead of them.
    auto playerIn = [&](std::int32_t low, std::int32_t high) {
        return std::any_of(theirs.begin(), theirs.end(),
                           [&](std::int32_t v) { return v >= low && v <= high; });
    };
    auto captures = [&](std::int32_t target) {
        return first([&](std::int32_t a) {
            return a + count == target && CheckSquare(state, kComputer, target, nullptr) == kPlayer;
        });
    };
    // Asks where a pawn would land, while standing asks where it is now. target(kHome) fits an
    // exact arrival only: 22 with a throw of 2 matches, but 22 with 4 gives 26 and is left to
    // later rules.
    auto target = [&](std::int32_t t) { return first([&](std::int32_t a) { return a + count == t; }); };
    auto standing = [&](std::int32_t s) { return first([&](std::int32_t a) { return a == s; }); };
    // Crossing targets are kept out here and come up again in rule 18. A number is drawn from rand
    // only when there is a candidate, so its sequence depends on which rules decided earlier
    // moves.
    auto random = [&]() -> std::int32_t {
        std::array<std::int32_t, 4> candidates{};
        std::int32_t n = 0;
        for (std::int32_t p = 0; p < 4; ++p) {
            const std::int32_t t = own[static_cast<std::size_t>(p)] + count;
            if (movable[static_cast<std::size_t>(p)] && t != 5 && t != 6 && t != 17 && t != 18)
                candidates[static_cast<std::size_t>(n++)] = p;
        }
        return n > 0 ? candidates[static_cast<std::size_t>(rand.Next() % n)] : -1;
    };
    auto onlyOne = [&]() {
        return std::count(movable.begin(), movable.end(), true) == 1
                   ? first([](std::int32_t) { return true; })
                   : -1;
    };

    // The rules in order; the first that finds a pawn decides.
    const std::array<std::function<std::int32_t()>, 18> rules = {
        onlyOne,
        [&] { return captures(6); },
        [&] { return captures(17); },
        [&] { return captures(5); },
        [&] { return playerIn(-1, 4) ? standing(18) : -1; },
        [&] { return playerIn(7, 17) ? standing(17) : -1; },
        [&] { return playerIn(6, 16) ? standing(6) : -1; },
        [&] { return playerIn(-1, 5) ? standing(5) : -1; },
        [&] { return first([&](std::int32_t a) { return a < 11 && a + count > 12; }); },
        [&] { return target(10); },
        [&] { return target(15); },
        [&] { return target(16); },
        [&] { return target(4); },
        [&] { return target(3); },
        [&] { return target(kHome); },
        [&] { return standing(-1); },
        random,
        [&] {
            for (std::int32_t t : {5, 6, 17, 18})
                if (const std::int32_t pick = target(t); pick >= 0)
                    return pick;
            return -1;
        },
    };
    // Rules after the first answer are not called, so moving an entry changes both the play and
    // the number reported in rule.
    for (std::size_t r = 0; r < rules.size(); ++r)
        if (const std::int32_t pick = rules[r](); pick >= 0) {
            if (rule != nullptr)
                *rule = static_cast<std::int32_t>(r + 1);
            return pick;
        }
    return -1;
}

// Does not test the move itself, so FindMovable must have allowed it. The returned name is a
// string literal and needs no freeing.
const char* PuzlPato::MovePawn(State& state, std::int32_t side, std::int32_t pawn, std::int32_t count) {
    std::int32_t& a = state.positions[static_cast<std::size_t>(side)][static_cast<std::size_t>(pawn)];
    const std::int32_t t = a + count;
    const char* sound = "sound\\move.wav";
    std::int32_t captured = -1;
    if (t >= kHome)
        sound = "sound\\finish.wav";
    else if (CheckSquare(state, side, t, &captured) == 1 - side) {
        sound = "sound\\pusher.wav";
        state.positions[static_cast<std::size_t>(1 - side)][static_cast<std::size_t>(captured)] = -1;
    }
    // An overshoot ends at home: 22 with a throw of 4 gives 26 and is stored as 24, the highest
    // position CheckState accepts.
    a = std::min(t, kHome);
    return sound;
}

void PuzlPato::PawnPosition(std::int32_t side, std::int32_t position, std::int32_t pawn, std::int32_t& x,
                            std::int32_t& y) {
    const auto s = static_cast<std::size_t>(side);
    const auto n = static_cast<std::size_t>(pawn);
    if (position < 0 || position >= kHome) {
        const std::size_t place = position < 0 ? 0 : 1;
        x = kFixedX[s][place][n];
        y = kFixedY[s][place][n];
        return;
    }
    // Both formulas must put a crossing at nearly the same pixel: the computer's 5 gives (307,
    // 232) and the player's 6 gives (310, 233). At 12 each track turns onto its second leg.
    const std::int32_t p = position;
    if (side == kComputer) {
        // The track's x is truncated toward zero.
        x = p < 12 ? static_cast<std::int32_t>(225.0 + 20.5 * (p - 1))
                   : static_cast<std::int32_t>(434.0 - 20.5 * (p - 13));
        y = p < 12 ? 332 - 20 * p : 20 * p - 112;
    } else {
        x = p < 12 ? 454 - 24 * p : 24 * p - 79;
        y = p < 12 ? 323 - 15 * p : 15 * p - 41;
    }
}

// The bounds enclose a triangle that opens to the right from about x 452 and is cut off at 595. At
// x 500 the integer division gives 620 - 454 = 166 and the other bound is 238, so y from 167 to
// 237 is inside.
bool PuzlPato::InThrowArea(std::int32_t x, std::int32_t y) {
    return 620 - (10 * x) / 11 < y && y < 0.6 * x - 62 && x < 595;
}

std::int32_t PuzlPato::BeanSpread(std::uint32_t elapsed, std::uint32_t length) {
    if (length == 0)
        return 30;
    // The square root makes the beans start fast and slow down: 188 of 750 ms already gives 15 of
    // the full 30.
    const double spread =
        std::trunc(30.0 * std::sqrt(static_cast<double>(elapsed) / static_cast<double>(length)));
    // A late frame can come after length has passed, and the cap then holds the beans at the
    // spread Run uses once they have landed.
    return static_cast<std::int32_t>(std::min(30.0, spread));
}

// Beans 11 has bits 0, 1 and 3 set and is a throw of 3. Higher bits are ignored, so the result is
// 0 to 4.
std::int32_t PuzlPato::CountBeans(std::int32_t beans) {
    return (beans & 1) + ((beans >> 1) & 1) + ((beans >> 2) & 1) + ((beans >> 3) & 1);
}

// ---- the state block

void PuzlPato::SaveState(std::uint8_t* destination) const {
    // The block is 13 four-byte words: eight positions, the player's beginning at offset 16, then
    // the throw point, throw state, beans and phase from 32. The timer and the movable flags are
    // not in it, and Enter resets them.
    for (std::size_t side = 0; side < 2; ++side)
        for (std::size_t p = 0; p < 4; ++p)
            PutLe32(destination + 16 * side + 4 * p, state_.positions[side][p]);
    PutLe32(destination + 32, state_.throwX);
    PutLe32(destination + 36, state_.throwY);
    PutLe32(destination + 40, state_.throwState);
    PutLe32(destination + 44, state_.beans);
    PutLe32(destination + 48, state_.phase);
}

void PuzlPato::LoadState(const std::uint8_t* source) {
    // No block means a new game. The throw point and beans keep their old values, which are not
    // read before the next Throw sets them.
    if (source == nullptr) {
        SetVariable("Patolli_Played", 0);
        result_ = -1;
        for (auto& side : state_.positions)
            side.fill(-1);
        state_.phase = ComputerThrows;
        state_.throwState = kNoThrow;
        return;
    }
    for (std::size_t side = 0; side < 2; ++side)
        for (std::size_t p = 0; p < 4; ++p)
            state_.positions[side][p] = GetLe32(source + 16 * side + 4 * p);
    state_.throwX = GetLe32(source + 32);
    state_.throwY = GetLe32(source + 36);
    // A flight saved midway runs again from its start, since Enter stops the timer and FlyingStep
    // then begins a new one.
    state_.throwState = GetLe32(source + 40);
    state_.beans = GetLe32(source + 44);
    state_.phase = GetLe32(source + 48);
    // A restored game is played, even after another game ended in this run.
    result_ = -1;
}

bool PuzlPato::CheckState(const std::uint8_t* block, std::size_t length) const {
    if (length != static_cast<std::size_t>(kStateSize) || block == nullptr)
        return false;
    for (std::size_t i = 0; i < 8; ++i) {
        const std::int32_t position = GetLe32(block + 4 * i);
        if (position < -1 || position > kHome)
            return false;
    }
    return OnScreen(GetLe32(block + 32), GetLe32(block + 36));
}

// ---- opening and closing

bool PuzlPato::Enter(const std::uint8_t* block) {
    if (PuzzleHost* host = GetHost())
        host->PlayMusic("pattolli", true, true, true, -1);
    Load(PatoFile("bg.jpg").GetText());
    // Seconds of the time of day's calendar, read as is, so that a pinned time gives the same games on
    // every machine.
    std::tm now = platform::LocalDateTime();
    rand_.Seed(static_cast<std::uint32_t>(timegm(&now)));
    const MbString beanBase = PatoFile("de");
    for (std::size_t bean = 0; bean < 4; ++bean)
        for (std::size_t face = 0; face < 2; ++face) {
            char name[320];
            std::snprintf(name, sizeof(name), "%s%d%d.spr", beanBase.GetText(), static_cast<int>(bean),
                          static_cast<int>(face));
            if (!beanBanks_[bean][face].Load(name))
                return false;
        }
    const MbString pawnBase = PatoFile("pion");
    for (std::size_t side = 0; side < 2; ++side)
        for (std::size_t pawn = 0; pawn < 4; ++pawn)
            for (std::size_t look = 0; look < 2; ++look) {
                char name[320];
                std::snprintf(name, sizeof(name), "%s%d%d%d.spr", pawnBase.GetText(), static_cast<int>(side),
                              static_cast<int>(pawn), static_cast<int>(look));
                if (!pawnBanks_[side][pawn][look].Load(name))
                    return false;
            }
    // The -1 makes ComputeMovable work out the flags afresh, which a game restored in a move phase
    // relies on.
    movableCount_ = -1;
    LoadState(block);
    // A button still held from before the visit counts as already down, so it gives no press until
    // it has been let go.
    previousButton_ = 1;
    timer_.running = false;
    return true;
}

void PuzlPato::UnloadAll() {
    for (auto& bean : beanBanks_)
        for (SprBank& bank : bean)
            bank.Unload();
    for (auto& side : pawnBanks_)
        for (auto& pawn : side)
            for (SprBank& bank : pawn)
                bank.Unload();
    Unload();
}

void PuzlPato::Leave() {
    if (PuzzleHost* host = GetHost())
        host->ClearMusic(true);
    UnloadAll();
}

// ---- one frame

std::uint32_t PuzlPato::Now() {
    PuzzleHost* host = GetHost();
    return host != nullptr ? host->GameTime() : 0;
}

void PuzlPato::StartTimer(std::uint32_t length) {
    timer_.running = true;
    timer_.start = Now();
    timer_.length = length;
}

void PuzlPato::StartTimerIfStopped(std::uint32_t length) {
    if (!timer_.running)
        StartTimer(length);
}

// A stopped timer counts as expired, so a caller must start it first or its wait is skipped.
// Expiry stops the timer, which lets the next StartTimerIfStopped begin a new wait.
bool PuzlPato::TimerExpired() {
    if (!timer_.running)
        return true;
    // The unsigned subtraction gives the right span even when the clock wraps round. The test is
    // strict, so a wait of 1000 ms ends at 1001 or later.
    if (Now() - timer_.start > timer_.length) {
        timer_.running = false;
        return true;
    }
    return false;
}

void PuzlPato::PlaySound(const char* name) {
    if (PuzzleHost* host = GetHost())
        host->PlaySound(PatoFile(name).GetText());
}

void PuzlPato::Throw(std::int32_t x, std::int32_t y) {
    state_.throwX = x;
    state_.throwY = y;
    // One draw per bean, in order, each giving its lowest bit: draws 3, 8, 5 and 1 set bits 0, 2
    // and 3, so beans is 13 and the throw counts 3.
    std::int32_t beans = 0;
    for (std::int32_t bean = 0; bean < 4; ++bean)
        beans |= (rand_.Next() & 1) << bean;
    state_.beans = beans;
    state_.throwState = kFlying;
    char name[32];
    // The clock picks one of three sounds, so the choice takes no number from rand_ and leaves the
    // sequence of throws alone.
    std::snprintf(name, sizeof(name), "sound\\dices%d.wav", static_cast<int>(Now() % 3));
    PlaySound(name);
}

void PuzlPato::DrawBeans(std::int32_t spread) {
    static constexpr std::int32_t kSignX[4] = {-1, -1, 1, 1};
    static constexpr std::int32_t kSignY[4] = {-1, 1, -1, 1};
    for (std::size_t bean = 0; bean < 4; ++bean) {
        const std::size_t face = static_cast<std::size_t>((state_.beans >> bean) & 1);
        DrawSprite(beanBanks_[bean][face], state_.throwX + kSignX[bean] * spread,
                   state_.throwY + kSignY[bean] * spread, 0);
    }
}

void PuzlPato::DrawUnthrown(std::int32_t px, std::int32_t py) {
    SprBank& bank = beanBanks_[0][0];
    DrawSprite(bank, px - 5, py - 3, 0);
    DrawSprite(bank, px + 10, py - 5, 0);
    DrawSprite(bank, px - 8, py + 7, 0);
    DrawSprite(bank, px + 7, py + 8, 0);
}

// No wait is running when a throw is made, so the first step starts the flight's own 750 ms.
// Drawing comes before the expiry test, so the beans still show in the frame that lands them, and
// Run draws them from the next one.
void PuzlPato::FlyingStep() {
    StartTimerIfStopped(kFlightMs);
    DrawBeans(BeanSpread(Now() - timer_.start, timer_.length));
    if (TimerExpired())
        state_.throwState = kLanded;
}

void PuzlPato::DrawPawn(std::int32_t side, std::int32_t pawn, std::int32_t position, std::int32_t look) {
    std::int32_t x = 0, y = 0;
    PawnPosition(side, position, pawn, x, y);
    DrawSprite(pawnBanks_[static_cast<std::size_t>(side)][static_cast<std::size_t>(pawn)]
                         [static_cast<std::size_t>(look)],
               x, y, 0);
}

void PuzlPato::ComputeMovable() {
    // The flags are worked out once a turn, as positions do not change before the move. After a
    // throw of 0 they are left from an earlier turn, so movableCount_ must be looked at first.
    if (movableCount_ != -1)
        return;
    const std::int32_t side = state_.phase == ComputerMoves ? kComputer : kPlayer;
    movableCount_ = FindMovable(state_, side, CountBeans(state_.beans), movable_);
}

void PuzlPato::PassTurn(std::int32_t phase) {
    // The next side throws afresh, also when this one could not move.
    state_.phase = phase;
    state_.throwState = kNoThrow;
}

// In a throw phase throwState leads from kNoThrow through kFlying to kLanded, and other values are
// handled as flying. Landing resets movableCount_ and goes on to the same side's move, and
// PassTurn then hands over to the opponent.
std::int32_t PuzlPato::PhaseStep(std::int32_t x, std::int32_t y, bool press) {
    switch (state_.phase) {
    case ComputerThrows:
        if (state_.throwState == kNoThrow) {
            StartTimerIfStopped(kTurnMs);
            if (TimerExpired())
                Throw(kComputerThrowX, kComputerThrowY);
            else
                DrawUnthrown(kComputerThrowX, kComputerThrowY);
        } else if (state_.throwState == kLanded) {
            movableCount_ = -1;
            state_.phase = ComputerMoves;
        } else {
            FlyingStep();
        }
        return kCursorArrow;
    case ComputerMoves:
        ComputeMovable();
        StartTimerIfStopped(kTurnMs);
        if (TimerExpired()) {
            const std::int32_t count = CountBeans(state_.beans);
            // With nothing movable, also after a throw of 0, the pawn is -1 and the turn passes
            // without a move.
            const std::int32_t pawn = movableCount_ > 0 ? ChooseMove(state_, movable_, count, rand_) : -1;
            if (pawn >= 0)
                PlaySound(MovePawn(state_, kComputer, pawn, count));
            PassTurn(PlayerThrows);
        }
        return kCursorArrow;
    case PlayerThrows:
        if (state_.throwState == kNoThrow) {
            DrawUnthrown(x, y);
            if (press && InThrowArea(x, y))
                Throw(x, y);
        } else if (state_.throwState == kLanded) {
            movableCount_ = -1;
            state_.phase = PlayerMoves;
        } else {
            FlyingStep();
        }
        return kCursorNone;
    case PlayerMoves: {
        ComputeMovable();
        if (movableCount_ <= 0) {
            StartTimerIfStopped(kTurnMs);
            if (TimerExpired())
                PassTurn(ComputerThrows);
            return kCursorArrow;
        }
        const std::int32_t count = CountBeans(state_.beans);
        std::int32_t underSide = -1, underPawn = -1;
        // The first pawn within 9 pixels both ways is taken. The computer's are searched first, so
        // one near the pointer hides a player's pawn beside it.
        for (std::int32_t side = 0; side < 2 && underSide < 0; ++side)
            for (std::int32_t pawn = 0; pawn < 4; ++pawn) {
                std::int32_t px = 0, py = 0;
                PawnPosition(side,
                             state_.positions[static_cast<std::size_t>(side)][static_cast<std::size_t>(pawn)],
                             pawn, px, py);
                if (std::abs(px - x) < 10 && std::abs(py - y) < 10) {
                    underSide = side;
                    underPawn = pawn;
                    break;
                }
            }
        if (underSide == kPlayer && movable_[static_cast<std::size_t>(underPawn)]) {
            const std::int32_t a = state_.positions[kPlayer][static_cast<std::size_t>(underPawn)];
            DrawPawn(kPlayer, underPawn, a, kHighlightLook);
            DrawPawn(kPlayer, underPawn, std::min(a + count, kHome), kHighlightLook);
            if (press) {
                PlaySound(MovePawn(state_, kPlayer, underPawn, count));
                PassTurn(ComputerThrows);
            }
            return kCursorHand;
        }
        for (std::int32_t pawn = 0; pawn < 4; ++pawn)
            if (movable_[static_cast<std::size_t>(pawn)])
                DrawPawn(kPlayer, pawn, state_.positions[kPlayer][static_cast<std::size_t>(pawn)],
                         kHighlightLook);
        return kCursorArrow;
    }
    default:
        state_.phase = ComputerThrows;
        return kCursorArrow;
    }
}

// Tells Run whether to keep the puzzle open: true while an end sound plays, and in any case until
// kCloseDelayMs after the end.
bool PuzlPato::GameOver() {
    PuzzleHost* host = GetHost();
    if (host != nullptr && (host->IsSoundPlaying(PatoFile("sound\\win.wav").GetText()) ||
                            host->IsSoundPlaying(PatoFile("sound\\loose.wav").GetText())))
        return true;
    return Now() - timer_.start <= kCloseDelayMs;
}

bool PuzlPato::Run(std::int32_t x, std::int32_t y, std::int32_t buttons) {
    DrawBackground();
    for (std::int32_t side = 0; side < 2; ++side)
        for (std::int32_t pawn = 0; pawn < 4; ++pawn)
            DrawPawn(side, pawn,
                     state_.positions[static_cast<std::size_t>(side)][static_cast<std::size_t>(pawn)],
                     kNormalLook);
    if (state_.throwState == kLanded)
        DrawBeans(30);

    const bool press = (buttons & 1) != 0 && previousButton_ == 0;
    previousButton_ = static_cast<std::uint8_t>(buttons & 1);

    if (result_ == -1) {
        // A win is noticed in the frame after the winning move, once the last pawn has been drawn
        // at home and before the other side's phase can run.
        for (std::int32_t side = 0; side < 2 && result_ == -1; ++side) {
            const auto& pawns = state_.positions[static_cast<std::size_t>(side)];
            if (std::all_of(pawns.begin(), pawns.end(), [](std::int32_t p) { return p >= kHome; }))
                result_ = side;
        }
        if (result_ != -1) {
            SetVariable("Patolli_Played", 1);
            if (result_ == kPlayer) {
                SetVariable("Patolli_Winner", 1);
                PlaySound("sound\\win.wav");
            } else {
                PlaySound("sound\\loose.wav");
                SetVariable("Patolli_Winner", 0);
            }
            // The timer's start holds the time the game ended.
            timer_.running = false;
            timer_.start = Now();
        }
    }
    if (result_ != -1)
        return GameOver();

    std::int32_t cursor = PhaseStep(x, y, press);
    bool stay = true;
    // The border leads out only in this mode. The throw area lies clear of it, so one press cannot
    // both throw and leave.
    if (GetVariable("PatolliPlayingMode") == 1 && (x < 25 || x > 615 || y < 25 || y > 455)) {
        cursor = kCursorLeave;
        stay = !press;
    }
    SetCursor(cursor);
    return stay;
}
