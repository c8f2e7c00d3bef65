// The skull rack: six poles of up to four bone pieces, stacked from the bottom. The player lifts a pole's
// top piece, carries it over the rack and drops it into another pole, where it falls onto the pieces
// there. Once poles 0-4 read kinds 0, 2, 1 from the bottom and the last pole is emptied, the poem behind
// it can be taken. The rack is kept between visits.
#pragma once

#include "game2/puzzles/puzl_base.h"
#include "game2/scenes/spr_bank.h"

#include <array>
#include <cstdint>

class PuzlTzmp : public PuzlBase {
public:
    static constexpr std::int32_t kStateSize = 100;
    static constexpr std::int32_t kPoles = 6;
    static constexpr std::int32_t kLevels = 4;
    static constexpr std::int32_t kPoem = 4;
    static constexpr std::array<std::int32_t, 4> kHeights = {67, 49, 49, 67};
    enum Carry : std::int32_t { Carried = 0, Lifted = 1, Falling = 2 };

    struct State {
        std::array<std::array<std::int32_t, kLevels>, kPoles> poles; // kind 0-3 or -1, level 0 at the bottom
        std::int32_t held = -1;
    };
    static State StartingState();

    PuzlTzmp();
    ~PuzlTzmp() override;

    bool Enter(const std::uint8_t* block) override;
    bool Run(std::int32_t x, std::int32_t y, std::int32_t buttons) override;
    void Leave() override;
    std::int32_t GetStateSize() const override { return kStateSize; }
    void SaveState(std::uint8_t* destination) const override;
    void LoadState(const std::uint8_t* source) override;
    // 100 bytes whose kinds, on the poles and in the hand, are -1..3.
    bool CheckState(const std::uint8_t* block, std::size_t length) const override;

    // ---- the rules, without drawing
    // 0 unsorted; 1 sorted with the last pole's bottom piece still there; 2 sorted and the last pole empty.
    static std::int32_t CheckRack(const State& state);
    // What may be taken at the point: a kind, kPoem or -1, with its pole and level.
    static std::int32_t PickAt(const State& state, std::int32_t x, std::int32_t y, std::int32_t* pole,
                               std::int32_t* level);
    // 480 less the heights of the pole's pieces.
    static std::int32_t LandingY(const State& state, std::int32_t pole);
    // The pole under x, -1 outside 196-639.
    static std::int32_t PoleAt(std::int32_t x);

    const State& GetState() const { return state_; }
    State& MutableState() { return state_; }
    std::int32_t GetCarry() const { return carry_; }
    std::int32_t GetCarryPole() const { return carryPole_; }
    bool IsSolved() const { return solved_; }

private:
    std::uint32_t Now();
    void PlaySound(const char* name);
    void DrawRack();
    void StartFall(std::int32_t pole, std::int32_t y);
    void Land(std::int32_t pole);
    void Carry(std::int32_t x, std::int32_t& y, bool press);
    void UnloadAll();

    State state_;
    std::uint8_t previousButton_ = 1;
    std::array<SprBank, 4> pieces_;
    SprBank poem_;
    std::int32_t carry_ = Carried;
    std::int32_t carryPole_ = -1;
    std::int32_t fallStartY_ = 0;
    std::int32_t landingY_ = 0;
    std::uint32_t time_ = 0;
    bool solved_ = false;
};
