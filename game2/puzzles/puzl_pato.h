// Patolli against the computer: four pawns a side on two tracks of 24 squares that cross at four squares,
// moves thrown with four beans, a pawn landing on an opponent at a crossing sends it back to the start.
// Side 0 is the computer, side 1 the player; a position is -1 (waiting), 0-23 (on the track) or 24
// (home). Each visit starts a new game; only a save made during a game keeps one.
#pragma once

#include "game2/puzzles/puzl_base.h"
#include "game2/scenes/spr_bank.h"
#include "platform/random.h"

#include <array>
#include <cstdint>

class PuzlPato : public PuzlBase {
public:
    static constexpr std::int32_t kStateSize = 52;
    static constexpr std::int32_t kHome = 24;
    enum Phase : std::int32_t { ComputerThrows = 0, ComputerMoves = 1, PlayerThrows = 2, PlayerMoves = 3 };
    static constexpr std::int32_t kNoThrow = -1;
    static constexpr std::int32_t kLanded = -2;
    static constexpr std::int32_t kFlying = 10;

    struct State {
        std::array<std::array<std::int32_t, 4>, 2> positions{
            {{-1, -1, -1, -1}, {-1, -1, -1, -1}}}; // [side][pawn]
        std::int32_t throwX = 500, throwY = 200;
        std::int32_t throwState = kNoThrow;
        std::int32_t beans = 0; // bits 0-3, one per bean, set when it shows face 1
        std::int32_t phase = ComputerThrows;
    };

    PuzlPato();
    ~PuzlPato() override;

    bool Enter(const std::uint8_t* block) override;
    bool Run(std::int32_t x, std::int32_t y, std::int32_t buttons) override;
    void Leave() override;
    bool KeepsState() const override { return false; }
    std::int32_t GetStateSize() const override { return kStateSize; }
    void SaveState(std::uint8_t* destination) const override;
    void LoadState(const std::uint8_t* source) override;
    // 52 bytes whose positions are -1..24 and whose throw point lies on the screen.
    bool CheckState(const std::uint8_t* block, std::size_t length) const override;

    // ---- the rules, without drawing
    // The square of the other track that is the same square, or -1 when it is no crossing.
    static std::int32_t CrossingSquare(std::int32_t side, std::int32_t square);
    // The side itself (and its pawn) when one of its pawns stands on the square (at most 24); else the
    // opponent (and its pawn) when the square is a crossing where an opponent pawn stands; else -1.
    static std::int32_t CheckSquare(const State& state, std::int32_t side, std::int32_t square,
                                    std::int32_t* pawn);
    // The movable flags of the side's pawns for a throw of count; the number movable. A count of 0 leaves
    // the flags as they were and finds none.
    static std::int32_t FindMovable(const State& state, std::int32_t side, std::int32_t count,
                                    std::array<bool, 4>& movable);
    // The computer's pawn among its movable ones, rand standing for the C library's generator; rule
    // receives the number (1-18) of the rule that decided.
    static std::int32_t ChooseMove(const State& state, const std::array<bool, 4>& movable, std::int32_t count,
                                   platform::GameRandom& rand, std::int32_t* rule = nullptr);
    // Moves the side's pawn by count: the sound it makes ("sound\finish.wav", "sound\pusher.wav" or
    // "sound\move.wav"), a captured pawn sent back to -1.
    static const char* MovePawn(State& state, std::int32_t side, std::int32_t pawn, std::int32_t count);
    // Where a pawn is drawn.
    static void PawnPosition(std::int32_t side, std::int32_t position, std::int32_t pawn, std::int32_t& x,
                             std::int32_t& y);
    // The area the player throws into.
    static bool InThrowArea(std::int32_t x, std::int32_t y);
    // How far the beans have spread after elapsed of length milliseconds.
    static std::int32_t BeanSpread(std::uint32_t elapsed, std::uint32_t length);
    static std::int32_t CountBeans(std::int32_t beans);

    const State& GetState() const { return state_; }
    State& MutableState() { return state_; }
    std::int32_t GetResult() const { return result_; }
    std::int32_t GetMovableCount() const { return movableCount_; }
    platform::GameRandom& Random() { return rand_; }
    bool PreviousButton() const { return previousButton_ != 0; }

private:
    struct Timer {
        bool running = false;
        std::uint32_t start = 0;
        std::uint32_t length = 0;
    };
    std::uint32_t Now();
    void StartTimer(std::uint32_t length);
    void StartTimerIfStopped(std::uint32_t length);
    bool TimerExpired();
    void Throw(std::int32_t x, std::int32_t y);
    void DrawBeans(std::int32_t spread);
    void DrawUnthrown(std::int32_t px, std::int32_t py);
    void FlyingStep();
    void DrawPawn(std::int32_t side, std::int32_t pawn, std::int32_t position, std::int32_t look);
    void PlaySound(const char* name);
    void ComputeMovable();
    void PassTurn(std::int32_t phase);
    // The phase step of one frame; the cursor to show.
    std::int32_t PhaseStep(std::int32_t x, std::int32_t y, bool press);
    bool GameOver();
    void UnloadAll();

    State state_;
    std::uint8_t previousButton_ = 1;
    std::array<std::array<SprBank, 2>, 4> beanBanks_;                // [bean][face]
    std::array<std::array<std::array<SprBank, 2>, 4>, 2> pawnBanks_; // [side][pawn][look]
    std::array<bool, 4> movable_{};
    std::int32_t movableCount_ = -1;
    Timer timer_;
    std::int32_t result_ = -1;
    platform::GameRandom rand_;
};
