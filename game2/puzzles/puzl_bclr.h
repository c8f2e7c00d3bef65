// The shields puzzle (slot 1): a feather shield decorated with coloured pieces carried by the mouse. Small
// pieces go into 27 places on the shield, big ones into three places below it; plain pieces are dipped
// into the paint pots, each available once its colour object was brought from the game world. Two hints
// that the script asks for through "AideBouclier" place pieces by themselves. Solved, it sets
// "BouclierOk". The state is kept between visits.
#pragma once

#include "game2/puzzles/puzl_base.h"

#include <array>
#include <cstdint>

class PuzlBclr : public PuzlBase {
public:
    static constexpr std::int32_t kStateSize = 156;
    static constexpr std::int32_t kShieldPlaces = 27;
    static constexpr std::int32_t kBigPlaces = 3;
    static constexpr std::int32_t kPots = 5;
    // Piece numbers: colours 0 black, 1 dark blue, 2 light blue, 3 yellow, 4 red; 5 plain; 6 the big
    // piece that takes no colour.
    static constexpr std::int32_t kPlain = 5;
    static constexpr std::int32_t kSpecial = 6;
    // Zones of HitTest.
    enum Zone : std::int32_t {
        ZoneNone = -1,
        ZoneGreen = 0,
        ZoneShield = 1,
        ZoneBig = 2,
        ZoneSide = 3,
        ZonePile = 4,
        ZonePots = 5,
        ZoneOutside = 6
    };
    enum Held : std::int32_t { HeldNothing = -1, HeldSmall = 0, HeldBig = 1 };

    // The kept state, in the order of its block.
    struct State {
        std::array<std::uint8_t, kPots> pots{};
        std::array<std::int32_t, kShieldPlaces> shield{};
        std::array<std::int32_t, kBigPlaces> big{};
        std::int32_t heldKind = HeldNothing;
        std::int32_t heldPiece = -1;
        std::array<std::int32_t, 2> side{}; // first and second side place
        std::int32_t green = -1;
        std::int32_t pile = 0;
        std::int32_t hintStep = 0;
    };
    struct Place {
        std::int32_t x, y, wanted;
    };
    // Places 0-26 on the shield, 27-29 the big places.
    static const std::array<Place, kShieldPlaces + kBigPlaces> kPlaces;

    // The starting state, all pots unavailable until Enter reads their variables.
    PuzlBclr();
    ~PuzlBclr() override;

    bool Enter(const std::uint8_t* block) override;
    bool Run(std::int32_t x, std::int32_t y, std::int32_t buttons) override;
    void Leave() override;
    std::int32_t GetStateSize() const override { return kStateSize; }
    void SaveState(std::uint8_t* destination) const override;
    void LoadState(const std::uint8_t* source) override;
    // Refuses pieces that would choose no sprite bank and a pile that play never reaches.
    bool CheckState(const std::uint8_t* block, std::size_t length) const override;

    // The zone under the cursor, the first whose test holds.
    std::int32_t HitTest(std::int32_t x, std::int32_t y) const;
    // The first shield place under the cursor that is occupied (or empty); -1 when none.
    std::int32_t ShieldPlaceAt(std::int32_t x, std::int32_t y, bool occupied) const;
    static std::int32_t BigPlaceAt(std::int32_t x);
    static std::int32_t PotAt(std::int32_t y);
    // The cursor for what is held and the zone under the cursor.
    std::int32_t CursorFor(std::int32_t zone, std::int32_t x, std::int32_t y) const;
    // Places pieces by itself for hint step 0 or 1.
    void Hint(std::int32_t step);
    bool IsComplete() const;

    State& GetState() { return state_; }
    const State& GetState() const { return state_; }
    bool IsSolved() const { return solved_; }

private:
    void SetStartingState();
    void Act(std::int32_t zone, std::int32_t x, std::int32_t y);
    // A colour object dropped on the pots.
    void TakeColour(const char* object, std::int32_t x, std::int32_t y, bool press);
    void Draw();
    void DrawHeld(std::int32_t x, std::int32_t y);
    void Play(const char* sound);
    void UnloadAll();

    State state_;
    std::uint8_t previousButton_ = 1;
    std::array<SprBank, 6> small_;
    std::array<SprBank, 7> bigBanks_;
    std::array<SprBank, kPots> potBanks_;
    std::array<std::array<SprBank, 7>, 3> sideBanks_; // first, second side place, green place
    SprBank shieldBank_;
    bool solved_ = false;
    std::uint32_t solveTime_ = 0;
};
