// The shields puzzle on a recording host with scripted frames: its zones, cursors and actions, the colour
// objects, the hints, a solve from the starting state, reopening, leaving with a piece held, its block
// byte for byte and the checks of loaded blocks.
#include "game2/puzzles/puzl_bclr.h"
#include "game2/script/le_bytes.h"
#include "tests/game2/puzzles/puzzle_host_fake.h"
#include "tests/platform/temp_folder.h"
#include "tools/world2/world2_puzzles_a.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace puzzle_testing {
namespace shields {

using State = PuzlBclr::State;

constexpr const char* kPotVariables[5] = {"PutTheBlackOnYou", "PutTheDBlueOnYou", "PutTheCBlueOnYou",
                                          "PutTheYellowOnYou", "PutTheRedOnYou"};
const std::string kFolder = "Data\\Special\\PuzlBclr\\";

// A point in each pot (0-4) and on each big place.
constexpr std::int32_t kPotX = 515;
constexpr std::int32_t kPotY[5] = {270, 300, 340, 375, 410};
constexpr std::int32_t kBigX[3] = {160, 200, 225};
constexpr std::int32_t kBigY = 320;

class ShieldsTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kPotVariables)
            host_.variables[name] = 0;
        host_.variables["AideBouclier"] = 0;
        host_.variables["BouclierOk"] = 0;
        puzzle_.Init(&host_, nullptr, 640, 480);
        puzzle_.LoadState(nullptr);
    }
    // The button up for a frame, then pressed: the result of the press's frame.
    bool Press(std::int32_t x, std::int32_t y) {
        puzzle_.Run(x, y, 0);
        return puzzle_.Run(x, y, 1);
    }
    void MakeAvailable(std::initializer_list<std::int32_t> pots) {
        for (const std::int32_t pot : pots)
            puzzle_.GetState().pots[static_cast<std::size_t>(pot)] = 1;
    }
    std::vector<std::string> Sounds() const {
        std::vector<std::string> sounds;
        for (const std::string& call : host_.calls)
            if (call.rfind("sound ", 0) == 0)
                sounds.push_back(call.substr(6 + kFolder.size()));
        return sounds;
    }

    RecordingHost host_;
    PuzlBclr puzzle_;
};

TEST(Shields, TheStartingStateWithoutTheVariables) {
    const PuzlBclr puzzle;
    const State& s = puzzle.GetState();
    for (const std::uint8_t pot : s.pots)
        EXPECT_EQ(pot, 0);
    for (const std::int32_t place : s.shield)
        EXPECT_EQ(place, -1);
    EXPECT_EQ(s.big, (std::array<std::int32_t, 3>{-1, -1, -1}));
    EXPECT_EQ(s.heldKind, -1);
    EXPECT_EQ(s.heldPiece, -1);
    EXPECT_EQ(s.side, (std::array<std::int32_t, 2>{5, 5}));
    EXPECT_EQ(s.green, 6);
    EXPECT_EQ(s.pile, 27);
    EXPECT_EQ(s.hintStep, 0);
    EXPECT_EQ(puzzle.GetStateSize(), 156);
    EXPECT_TRUE(puzzle.KeepsState());
}

TEST_F(ShieldsTest, TheStartingStateReadsThePotVariables) {
    host_.variables["PutTheDBlueOnYou"] = 1;
    host_.variables["PutTheRedOnYou"] = 7;
    puzzle_.LoadState(nullptr);
    EXPECT_EQ(puzzle_.GetState().pots, (std::array<std::uint8_t, 5>{0, 1, 0, 0, 1}));
}

TEST_F(ShieldsTest, Zones) {
    MakeAvailable({0, 2, 4});
    struct Case {
        std::int32_t x, y, zone;
    };
    const std::vector<Case> cases = {
        // The shield: circle (247, 140), radius 115, strict; it comes before the big places.
        {247, 140, 1},
        {361, 140, 1},
        {362, 140, -1},
        {200, 230, 1},
        // The big places: 143 < x < 235 and 217 < y < 350.
        {144, 300, 2},
        {143, 300, -1},
        {234, 349, 2},
        {200, 350, -1},
        // The pots, 475 < x < 555 and 252 < y < 428, only over an available pot; the others fall through.
        {500, 253, 5},
        {500, 252, -1},
        {476, 287, 5},
        {475, 287, -1},
        {554, 287, 5},
        {500, 288, -1},
        {500, 322, -1},
        {500, 323, 5},
        {500, 357, 5},
        {500, 358, -1},
        {500, 392, -1},
        {500, 393, 5},
        {500, 427, 5},
        {500, 428, -1},
        // The pile: circle (428, 33), radius 36.
        {428, 33, 4},
        {428, 68, 4},
        {428, 69, -1},
        // The side places: circle (565, 150), radius 50.
        {614, 150, 3},
        {565, 100, -1},
        {565, 101, 3},
        // The green place: circle (28, 33) radius 50, 15 < x < 60 and y < 195, or 25 < y < 60 and x < 175.
        {70, 33, 0},
        {40, 194, 0},
        {40, 195, -1},
        {174, 40, 0},
        {175, 40, -1},
        {100, 26, 0},
        {100, 25, 6},
        {20, 10, 0},
        // Outside the frame: x < 26, x > 614, y < 26 or y > 454.
        {10, 300, 6},
        {615, 300, 6},
        {614, 300, -1},
        {300, 455, 6},
        {300, 454, -1},
        {300, 25, 6},
        {300, 300, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(puzzle_.HitTest(c.x, c.y), c.zone) << c.x << "," << c.y;
    // Pot 1 becomes available: its band reports the pots.
    MakeAvailable({1});
    EXPECT_EQ(puzzle_.HitTest(500, 300), 5);
    EXPECT_EQ(PuzlBclr::PotAt(287), 0);
    EXPECT_EQ(PuzlBclr::PotAt(288), 1);
    EXPECT_EQ(PuzlBclr::PotAt(393), 4);
    EXPECT_EQ(PuzlBclr::BigPlaceAt(179), 0);
    EXPECT_EQ(PuzlBclr::BigPlaceAt(180), 1);
    EXPECT_EQ(PuzlBclr::BigPlaceAt(211), 1);
    EXPECT_EQ(PuzlBclr::BigPlaceAt(212), 2);
}

TEST_F(ShieldsTest, ShieldPlacesUnderTheCursor) {
    // |dx| < 5 and |dy| < 10, searched from place 0; places 19 (323, 134) and 20 (323, 144) overlap.
    EXPECT_EQ(puzzle_.ShieldPlaceAt(191, 84, false), 0);
    EXPECT_EQ(puzzle_.ShieldPlaceAt(195, 84, false), 0);
    EXPECT_EQ(puzzle_.ShieldPlaceAt(196, 84, false), -1);
    EXPECT_EQ(puzzle_.ShieldPlaceAt(187, 93, false), 0);
    EXPECT_EQ(puzzle_.ShieldPlaceAt(191, 94, false), -1);
    EXPECT_EQ(puzzle_.ShieldPlaceAt(191, 95, false), 1);
    EXPECT_EQ(puzzle_.ShieldPlaceAt(191, 75, false), 0);
    EXPECT_EQ(puzzle_.ShieldPlaceAt(191, 74, false), -1);
    EXPECT_EQ(puzzle_.ShieldPlaceAt(323, 139, false), 19);
    EXPECT_EQ(puzzle_.ShieldPlaceAt(323, 139, true), -1);
    puzzle_.GetState().shield[19] = 3;
    EXPECT_EQ(puzzle_.ShieldPlaceAt(323, 139, false), 20);
    EXPECT_EQ(puzzle_.ShieldPlaceAt(323, 139, true), 19);
}

TEST_F(ShieldsTest, TheCursorTable) {
    MakeAvailable({0, 1, 2, 3, 4});
    struct Case {
        std::int32_t heldKind, heldPiece;
        std::function<void(State&)> setUp;
        std::int32_t x, y, cursor;
    };
    const auto none = [](State&) {};
    const std::vector<Case> cases = {
        // Nothing held.
        {-1, -1, none, 28, 33, 10},
        {-1, -1, [](State& s) { s.green = -1; }, 28, 33, 0},
        {-1, -1, [](State& s) { s.shield[0] = 2; }, 191, 84, 10},
        {-1, -1, none, 191, 84, 0},
        {-1, -1, [](State& s) { s.big[1] = 4; }, 200, 320, 10},
        {-1, -1, [](State& s) { s.big[1] = 4; }, 160, 320, 0},
        {-1, -1, none, 565, 150, 10},
        {-1, -1,
         [](State& s) {
             s.side = {-1, 3};
         },
         565, 150, 10},
        {-1, -1,
         [](State& s) {
             s.side = {-1, -1};
         },
         565, 150, 0},
        {-1, -1, none, 428, 33, 10},
        {-1, -1, [](State& s) { s.pile = 0; }, 428, 33, 0},
        {-1, -1, none, 515, 300, 0},
        {-1, -1, none, 10, 300, 15},
        {-1, -1, none, 400, 400, 0},
        // A small piece.
        {0, 5, none, 28, 33, 18},
        {0, 5, none, 191, 84, 0},
        {0, 5, [](State& s) { s.shield[0] = 3; }, 191, 84, 18},
        {0, 5, none, 250, 50, 18},
        {0, 5, none, 200, 320, 18},
        {0, 5, none, 565, 150, 18},
        {0, 5, none, 428, 33, 0},
        {0, 3, none, 428, 33, 18},
        {0, 3, none, 515, 300, 10},
        {0, 3, none, 10, 300, 15},
        {0, 3, none, 400, 400, 18},
        // A big piece.
        {1, 5, [](State& s) { s.green = -1; }, 28, 33, 0},
        {1, 5, none, 28, 33, 18},
        {1, 5, none, 191, 84, 18},
        {1, 5, none, 200, 320, 0},
        {1, 5, [](State& s) { s.big[1] = 6; }, 200, 320, 18},
        {1, 5, none, 565, 150, 18},
        {1, 5, [](State& s) { s.side[1] = -1; }, 565, 150, 0},
        {1, 5, none, 428, 33, 18},
        {1, 5, none, 515, 300, 10},
        {1, 6, none, 515, 300, 18},
        {1, 6, none, 10, 300, 15},
        {1, 6, none, 400, 400, 18},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        puzzle_.LoadState(nullptr);
        MakeAvailable({0, 1, 2, 3, 4});
        State& s = puzzle_.GetState();
        s.heldKind = c.heldKind;
        s.heldPiece = c.heldPiece;
        c.setUp(s);
        const std::int32_t zone = puzzle_.HitTest(c.x, c.y);
        EXPECT_EQ(puzzle_.CursorFor(zone, c.x, c.y), c.cursor) << "case " << i;
        // Run shows the same cursor.
        puzzle_.Run(c.x, c.y, 0);
        EXPECT_EQ(host_.cursor, c.cursor) << "case " << i;
        EXPECT_EQ(host_.cursorKind, 0);
    }
}

TEST_F(ShieldsTest, Actions) {
    struct Case {
        const char* name;
        std::function<void(State&)> setUp;
        std::int32_t x, y;
        const char* sound; // null: none
        std::function<void(const State&)> check;
    };
    const std::vector<Case> cases = {
        {"green: drop a big piece", [](State& s) { s.green = -1, s.heldKind = 1, s.heldPiece = 3; }, 28, 33,
         "dp_green",
         [](const State& s) {
             EXPECT_EQ(s.green, 3);
             EXPECT_EQ(s.heldKind, -1);
             EXPECT_EQ(s.heldPiece, -1);
         }},
        {"green: take", [](State&) {}, 28, 33, "dg_green",
         [](const State& s) {
             EXPECT_EQ(s.green, -1);
             EXPECT_EQ(s.heldKind, 1);
             EXPECT_EQ(s.heldPiece, 6);
         }},
        {"green: occupied, a big piece held", [](State& s) { s.heldKind = 1, s.heldPiece = 2; }, 28, 33,
         nullptr,
         [](const State& s) {
             EXPECT_EQ(s.green, 6);
             EXPECT_EQ(s.heldPiece, 2);
         }},
        {"side: a dropped piece goes to the second first",
         [](State& s) {
             s.side = {-1, -1}, s.heldKind = 1, s.heldPiece = 4;
         },
         565, 150, "dp_white",
         [](const State& s) {
             EXPECT_EQ(s.side, (std::array<std::int32_t, 2>{-1, 4}));
             EXPECT_EQ(s.heldKind, -1);
         }},
        {"side: then the first",
         [](State& s) {
             s.side = {-1, 0}, s.heldKind = 1, s.heldPiece = 4;
         },
         565, 150, "dp_white",
         [](const State& s) {
             EXPECT_EQ(s.side, (std::array<std::int32_t, 2>{4, 0}));
             EXPECT_EQ(s.heldKind, -1);
         }},
        {"side: both full, the sound and the piece stays held",
         [](State& s) { s.heldKind = 1, s.heldPiece = 4; }, 565, 150, "dp_white",
         [](const State& s) {
             EXPECT_EQ(s.side, (std::array<std::int32_t, 2>{5, 5}));
             EXPECT_EQ(s.heldPiece, 4);
         }},
        {"side: taking gives the first first",
         [](State& s) {
             s.side = {1, 2};
         },
         565, 150, "dg_white",
         [](const State& s) {
             EXPECT_EQ(s.side, (std::array<std::int32_t, 2>{-1, 2}));
             EXPECT_EQ(s.heldKind, 1);
             EXPECT_EQ(s.heldPiece, 1);
         }},
        {"side: then the second",
         [](State& s) {
             s.side = {-1, 2};
         },
         565, 150, "dg_white",
         [](const State& s) {
             EXPECT_EQ(s.side, (std::array<std::int32_t, 2>{-1, -1}));
             EXPECT_EQ(s.heldPiece, 2);
         }},
        {"side: empty, the sound only",
         [](State& s) {
             s.side = {-1, -1};
         },
         565, 150, "dg_white", [](const State& s) { EXPECT_EQ(s.heldKind, -1); }},
        {"side: a small piece held",
         [](State& s) {
             s.side = {-1, -1}, s.heldKind = 0, s.heldPiece = 5;
         },
         565, 150, nullptr, [](const State& s) { EXPECT_EQ(s.heldKind, 0); }},
        {"pile: take", [](State&) {}, 428, 33, "dg_small",
         [](const State& s) {
             EXPECT_EQ(s.pile, 26);
             EXPECT_EQ(s.heldKind, 0);
             EXPECT_EQ(s.heldPiece, 5);
         }},
        {"pile: return a plain piece", [](State& s) { s.heldKind = 0, s.heldPiece = 5; }, 428, 33, "dp_small",
         [](const State& s) {
             EXPECT_EQ(s.pile, 28);
             EXPECT_EQ(s.heldKind, -1);
         }},
        {"pile: a dyed piece stays held", [](State& s) { s.heldKind = 0, s.heldPiece = 2; }, 428, 33, nullptr,
         [](const State& s) {
             EXPECT_EQ(s.pile, 27);
             EXPECT_EQ(s.heldPiece, 2);
         }},
        {"pile: empty", [](State& s) { s.pile = 0; }, 428, 33, nullptr,
         [](const State& s) {
             EXPECT_EQ(s.pile, 0);
             EXPECT_EQ(s.heldKind, -1);
         }},
        {"big: drop", [](State& s) { s.heldKind = 1, s.heldPiece = 6; }, kBigX[1], kBigY, "dp_big",
         [](const State& s) {
             EXPECT_EQ(s.big, (std::array<std::int32_t, 3>{-1, 6, -1}));
             EXPECT_EQ(s.heldKind, -1);
         }},
        {"big: take", [](State& s) { s.big[2] = 4; }, kBigX[2], kBigY, "dg_big",
         [](const State& s) {
             EXPECT_EQ(s.big[2], -1);
             EXPECT_EQ(s.heldKind, 1);
             EXPECT_EQ(s.heldPiece, 4);
         }},
        {"big: occupied", [](State& s) { s.big[0] = 2, s.heldKind = 1, s.heldPiece = 4; }, kBigX[0], kBigY,
         nullptr,
         [](const State& s) {
             EXPECT_EQ(s.big[0], 2);
             EXPECT_EQ(s.heldPiece, 4);
         }},
        {"big: a small piece held", [](State& s) { s.heldKind = 0, s.heldPiece = 4; }, kBigX[0], kBigY,
         nullptr, [](const State& s) { EXPECT_EQ(s.big[0], -1); }},
        {"shield: take", [](State& s) { s.shield[20] = 1, s.shield[19] = -1; }, 323, 139, "dg_boucl",
         [](const State& s) {
             EXPECT_EQ(s.shield[20], -1);
             EXPECT_EQ(s.heldKind, 0);
             EXPECT_EQ(s.heldPiece, 1);
         }},
        {"shield: drop into the first empty place", [](State& s) { s.heldKind = 0, s.heldPiece = 3; }, 323,
         139, "dp_boucl",
         [](const State& s) {
             EXPECT_EQ(s.shield[19], 3);
             EXPECT_EQ(s.shield[20], -1);
             EXPECT_EQ(s.heldKind, -1);
         }},
        {"shield: a big piece held", [](State& s) { s.heldKind = 1, s.heldPiece = 3; }, 191, 84, nullptr,
         [](const State& s) {
             EXPECT_EQ(s.shield[0], -1);
             EXPECT_EQ(s.heldKind, 1);
         }},
        {"shield: between places", [](State& s) { s.heldKind = 0, s.heldPiece = 3; }, 250, 60, nullptr,
         [](const State& s) { EXPECT_EQ(s.heldKind, 0); }},
        {"pots: dye a small piece", [](State& s) { s.heldKind = 0, s.heldPiece = 5; }, kPotX, kPotY[3],
         "palette",
         [](const State& s) {
             EXPECT_EQ(s.heldKind, 0);
             EXPECT_EQ(s.heldPiece, 3);
         }},
        {"pots: dye a big piece again", [](State& s) { s.heldKind = 1, s.heldPiece = 2; }, kPotX, kPotY[0],
         "palette", [](const State& s) { EXPECT_EQ(s.heldPiece, 0); }},
        {"pots: piece 6 is not dyed", [](State& s) { s.heldKind = 1, s.heldPiece = 6; }, kPotX, kPotY[1],
         nullptr, [](const State& s) { EXPECT_EQ(s.heldPiece, 6); }},
        {"pots: nothing held", [](State&) {}, kPotX, kPotY[1], nullptr,
         [](const State& s) { EXPECT_EQ(s.heldKind, -1); }},
        {"pots: an unavailable pot", [](State& s) { s.heldKind = 0, s.heldPiece = 5, s.pots[2] = 0; }, kPotX,
         kPotY[2], nullptr, [](const State& s) { EXPECT_EQ(s.heldPiece, 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        puzzle_.LoadState(nullptr);
        MakeAvailable({0, 1, 2, 3, 4});
        c.setUp(puzzle_.GetState());
        host_.calls.clear();
        EXPECT_TRUE(Press(c.x, c.y));
        EXPECT_EQ(Sounds(), c.sound != nullptr
                                ? std::vector<std::string>{std::string("sound\\") + c.sound + ".wav"}
                                : std::vector<std::string>{});
        c.check(puzzle_.GetState());
    }
}

TEST_F(ShieldsTest, TheHeldButtonAtEntryAndPressesOnly) {
    // The previous-button byte starts set: the held button of the opening click does not act.
    EXPECT_TRUE(puzzle_.Run(428, 33, 1));
    EXPECT_EQ(puzzle_.GetState().heldKind, -1);
    // Held on, still nothing; released and pressed again, it takes.
    EXPECT_TRUE(puzzle_.Run(428, 33, 1));
    EXPECT_EQ(puzzle_.GetState().pile, 27);
    EXPECT_TRUE(Press(428, 33));
    EXPECT_EQ(puzzle_.GetState().pile, 26);
    // The other buttons do not press.
    EXPECT_TRUE(puzzle_.Run(428, 33, 0));
    EXPECT_TRUE(puzzle_.Run(428, 33, 6));
    EXPECT_EQ(puzzle_.GetState().pile, 26);
}

TEST_F(ShieldsTest, ColourObjects) {
    host_.selected = "colo_Jaune";
    host_.selectedId = 9;
    // The object cursor, and no zone is used while it is selected.
    EXPECT_TRUE(puzzle_.Run(428, 33, 0));
    EXPECT_EQ(host_.cursorKind, 1);
    EXPECT_EQ(host_.cursor, 9);
    EXPECT_TRUE(puzzle_.Run(428, 33, 1));
    EXPECT_EQ(puzzle_.GetState().heldKind, -1);
    EXPECT_TRUE(Press(10, 300));
    // A press outside the pot region does nothing; on its edges neither.
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{475, 300}, {555, 300}, {500, 252}, {500, 428}})
        EXPECT_TRUE(Press(x, y));
    EXPECT_EQ(host_.variables["PutTheYellowOnYou"], 0);
    EXPECT_EQ(host_.selected, "colo_Jaune");
    // Inside, names compared without regard to case: the variable, the pot, and the object removed.
    EXPECT_TRUE(Press(476, 253));
    EXPECT_EQ(host_.variables["PutTheYellowOnYou"], 1);
    EXPECT_EQ(puzzle_.GetState().pots, (std::array<std::uint8_t, 5>{0, 0, 0, 1, 0}));
    EXPECT_EQ(host_.calls.back(), "removeObject colo_Jaune");
    EXPECT_TRUE(host_.selected.empty());
    // The object removed, the zones work again.
    EXPECT_TRUE(puzzle_.Run(428, 33, 0));
    EXPECT_EQ(host_.cursorKind, 0);
    EXPECT_EQ(host_.cursor, 10);

    // A colour already brought is refused and kept.
    host_.selected = "COLO_JAUNE";
    host_.selectedId = 9;
    host_.calls.clear();
    EXPECT_TRUE(Press(500, 300));
    EXPECT_EQ(host_.selected, "COLO_JAUNE");
    EXPECT_TRUE(host_.calls.empty());
    // Another object with the prefix but no row: nothing; one without the prefix uses the zones.
    host_.selected = "COLO_VERT";
    EXPECT_TRUE(Press(500, 300));
    EXPECT_EQ(host_.selected, "COLO_VERT");
    host_.selected = "Key";
    EXPECT_TRUE(Press(428, 33));
    EXPECT_EQ(puzzle_.GetState().heldKind, 0);
    // Each of the five colours.
    const std::vector<std::pair<const char*, std::int32_t>> colours = {
        {"COLO_ROUGE", 4}, {"COLO_NOIR", 0}, {"COLO_BLEU_FONCE", 1}, {"COLO_BLEU_CLAIR", 2}};
    for (const auto& [name, pot] : colours) {
        host_.selected = name;
        EXPECT_TRUE(Press(500, 400));
        EXPECT_TRUE(host_.selected.empty()) << name;
        EXPECT_EQ(host_.variables[kPotVariables[pot]], 1) << name;
        EXPECT_EQ(puzzle_.GetState().pots[static_cast<std::size_t>(pot)], 1) << name;
    }
}

// The starting state with the pots 1-4 available, as worked by hand.
TEST_F(ShieldsTest, HintsFromTheStart) {
    MakeAvailable({1, 2, 3, 4});
    puzzle_.Hint(0);
    const State& s = puzzle_.GetState();
    // Step 3 takes the first side place's plain piece for big place 0 (one unit), step 4 fills places 0-13
    // from the pile (fourteen); the budget of 15 ends there.
    for (std::size_t n = 0; n < 27; ++n)
        EXPECT_EQ(s.shield[n], n < 14 ? PuzlBclr::kPlaces[n].wanted : -1) << n;
    EXPECT_EQ(s.big, (std::array<std::int32_t, 3>{2, -1, -1}));
    EXPECT_EQ(s.side, (std::array<std::int32_t, 2>{-1, 5}));
    EXPECT_EQ(s.green, 6);
    EXPECT_EQ(s.pile, 13);
    // The second: a budget of 10, places 14-23.
    puzzle_.Hint(1);
    for (std::size_t n = 0; n < 27; ++n)
        EXPECT_EQ(s.shield[n], n < 24 ? PuzlBclr::kPlaces[n].wanted : -1) << n;
    EXPECT_EQ(s.pile, 3);
    EXPECT_EQ(s.big, (std::array<std::int32_t, 3>{2, -1, -1}));
}

TEST_F(ShieldsTest, HintStepsInOrder) {
    MakeAvailable({2, 3, 4});
    State& s = puzzle_.GetState();
    s.shield[0] = 5; // wanted 3: mended by step 1
    s.shield[2] = 0; // wanted 1, not available: kept
    s.shield[4] = 4; // right already
    s.big = {-1, 3, -1};
    s.pile = 1;
    s.heldKind = 0;
    s.heldPiece = 5;
    puzzle_.Hint(0);
    // Step 2 puts 6 into big place 1 and its piece where the 6 was, the green place; step 3 takes the first
    // side place's plain piece for big place 0; step 4 fills the places whose colour is there, from the
    // pile and then from the hand, until the budget of 15 is spent at place 26.
    std::array<std::int32_t, 27> shield{};
    shield.fill(-1);
    shield[0] = shield[1] = 3;
    shield[2] = 0;
    for (const std::size_t n : {4, 5, 9, 10, 11, 12, 24, 25, 26})
        shield[n] = 4;
    for (const std::size_t n : {15, 16, 17})
        shield[n] = 3;
    EXPECT_EQ(s.shield, shield);
    EXPECT_EQ(s.big, (std::array<std::int32_t, 3>{2, 6, -1}));
    EXPECT_EQ(s.side, (std::array<std::int32_t, 2>{-1, 5}));
    EXPECT_EQ(s.green, 3);
    EXPECT_EQ(s.pile, 0);
    EXPECT_EQ(s.heldKind, -1);
    EXPECT_EQ(s.heldPiece, -1);
}

TEST_F(ShieldsTest, HintNeverFinishesTheShield) {
    MakeAvailable({0, 1, 2, 3, 4});
    State& s = puzzle_.GetState();
    for (std::size_t n = 0; n < 26; ++n)
        s.shield[n] = PuzlBclr::kPlaces[n].wanted;
    s.big = {2, 6, -1};
    s.side = {5, -1};
    s.green = -1;
    s.pile = 10;
    puzzle_.Hint(1);
    // Step 4 fills place 26 from the pile, step 6 fills big place 2 emptying the first side place, and step 7
    // takes place 0 back to the pile.
    EXPECT_EQ(s.shield[26], 4);
    EXPECT_EQ(s.big, (std::array<std::int32_t, 3>{2, 6, 4}));
    EXPECT_EQ(s.side, (std::array<std::int32_t, 2>{-1, -1}));
    EXPECT_EQ(s.shield[0], -1);
    EXPECT_EQ(s.pile, 10);
    EXPECT_FALSE(puzzle_.IsComplete());
}

TEST_F(ShieldsTest, HintCounter) {
    MakeAvailable({1, 2, 3, 4});
    struct Case {
        std::int32_t before, step, after, stepAfter;
    };
    // The steps run in order on the updated value: -1 becomes 0, then 1, in one frame.
    const std::vector<Case> cases = {{-1, 0, 1, 0}, {0, 0, 1, 0}, {1, 0, 1, 0}, {2, 0, 3, 0},
                                     {3, 0, 3, 0},  {4, 0, 4, 0}, {5, 0, 6, 1}, {5, 1, 5, 1},
                                     {7, 0, 7, 0},  {7, 1, 8, 2}, {6, 1, 6, 1}, {7, 2, 7, 2}};
    for (const Case& c : cases) {
        puzzle_.LoadState(nullptr);
        MakeAvailable({1, 2, 3, 4});
        puzzle_.GetState().hintStep = c.step;
        host_.variables["AideBouclier"] = c.before;
        puzzle_.Run(400, 400, 0);
        EXPECT_EQ(host_.variables["AideBouclier"], c.after) << c.before << " at step " << c.step;
        EXPECT_EQ(puzzle_.GetState().hintStep, c.stepAfter) << c.before << " at step " << c.step;
        EXPECT_EQ(puzzle_.GetState().pile != 27, c.stepAfter != c.step) << c.before;
    }
    // The second hint after the first.
    puzzle_.LoadState(nullptr);
    host_.variables["AideBouclier"] = 5;
    puzzle_.Run(400, 400, 0);
    host_.variables["AideBouclier"] = 7;
    puzzle_.Run(400, 400, 0);
    EXPECT_EQ(puzzle_.GetState().hintStep, 2);
    EXPECT_EQ(host_.variables["AideBouclier"], 8);
}

TEST_F(ShieldsTest, ASolveFromTheStart) {
    // Four colours brought in by presses on the pots.
    for (const char* colour : {"COLO_BLEU_FONCE", "COLO_BLEU_CLAIR", "COLO_JAUNE", "COLO_ROUGE"}) {
        host_.selected = colour;
        EXPECT_TRUE(Press(500, 300));
        EXPECT_TRUE(host_.selected.empty()) << colour;
    }
    EXPECT_EQ(puzzle_.GetState().pots, (std::array<std::uint8_t, 5>{0, 1, 1, 1, 1}));
    // Every shield place: a plain piece from the pile, dipped, laid.
    for (std::size_t n = 0; n < 27; ++n) {
        const PuzlBclr::Place& place = PuzlBclr::kPlaces[n];
        EXPECT_TRUE(Press(428, 33));
        EXPECT_TRUE(Press(kPotX, kPotY[place.wanted]));
        EXPECT_TRUE(Press(place.x, place.y));
        EXPECT_EQ(puzzle_.GetState().shield[n], place.wanted) << n;
    }
    // Big place 0: the first side place's plain piece in light blue; 1: the special piece from the green
    // place; 2: the second side place's piece in red.
    EXPECT_TRUE(Press(565, 150));
    EXPECT_TRUE(Press(kPotX, kPotY[2]));
    EXPECT_TRUE(Press(kBigX[0], kBigY));
    EXPECT_TRUE(Press(28, 33));
    EXPECT_TRUE(Press(kBigX[1], kBigY));
    EXPECT_FALSE(puzzle_.IsSolved());
    EXPECT_TRUE(Press(565, 150));
    EXPECT_TRUE(Press(kPotX, kPotY[4]));
    host_.calls.clear();
    host_.time = 1000;
    EXPECT_TRUE(Press(kBigX[2], kBigY));
    EXPECT_TRUE(puzzle_.IsComplete());
    // Found solved in the next frame: the win sound, the variable, then open while the sound plays and
    // two seconds of the game clock after the solve.
    host_.time = 1200;
    host_.playing.insert(kFolder + "sound\\win.wav");
    EXPECT_TRUE(puzzle_.Run(300, 300, 0));
    EXPECT_TRUE(puzzle_.IsSolved());
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"sound\\dp_big.wav", "sound\\win.wav"}));
    EXPECT_EQ(host_.variables["BouclierOk"], 1);
    host_.time = 5000;
    EXPECT_TRUE(puzzle_.Run(300, 300, 0));
    host_.playing.clear();
    host_.time = 3200;
    EXPECT_TRUE(puzzle_.Run(300, 300, 0));
    host_.time = 3201;
    EXPECT_FALSE(puzzle_.Run(300, 300, 0));
}

TEST_F(ShieldsTest, PressOutsideLeavesAndTheHeldPieceIsKept) {
    EXPECT_TRUE(Press(428, 33));
    EXPECT_EQ(puzzle_.GetState().heldKind, 0);
    puzzle_.Run(400, 400, 0);
    EXPECT_EQ(host_.cursor, 18);
    puzzle_.Run(10, 300, 0);
    EXPECT_EQ(host_.cursor, 15);
    EXPECT_FALSE(puzzle_.Run(10, 300, 1));
    std::vector<std::uint8_t> block(156);
    puzzle_.SaveState(block.data());
    ASSERT_TRUE(puzzle_.CheckState(block.data(), block.size()));
    PuzlBclr again;
    again.Init(&host_, nullptr, 640, 480);
    again.LoadState(block.data());
    EXPECT_EQ(again.GetState().heldKind, 0);
    EXPECT_EQ(again.GetState().heldPiece, 5);
    EXPECT_EQ(again.GetState().pile, 26);
}

void PutLe(std::vector<std::uint8_t>& block, std::size_t at, std::int32_t value) {
    PutLe32(block.data() + at, value);
}

TEST_F(ShieldsTest, TheBlockByteForByte) {
    host_.variables["PutTheCBlueOnYou"] = 1;
    puzzle_.LoadState(nullptr);
    EXPECT_TRUE(Press(428, 33));         // a plain piece from the pile
    EXPECT_TRUE(Press(kPotX, kPotY[2])); // dyed light blue
    EXPECT_TRUE(Press(188, 132));        // onto place 2
    EXPECT_TRUE(Press(28, 33));          // the special piece from the green place
    EXPECT_TRUE(Press(kBigX[1], kBigY)); // into big place 1
    EXPECT_TRUE(Press(565, 150));        // the first side place's piece held
    host_.variables["AideBouclier"] = 5; // no colour of the places 0-1 is there: the hint takes the pile
    puzzle_.Run(400, 400, 0);
    std::vector<std::uint8_t> expected(156, 0);
    expected[2] = 1;
    for (std::size_t n = 0; n < 27; ++n)
        PutLe(expected, 8 + 4 * n, -1);
    PutLe(expected, 8 + 4 * 2, 2);
    PutLe(expected, 116, -1);
    PutLe(expected, 120, 6);
    PutLe(expected, 124, -1);
    PutLe(expected, 128, 1);
    PutLe(expected, 132, 5);
    PutLe(expected, 136, -1);
    PutLe(expected, 140, 5);
    PutLe(expected, 144, -1);
    // The hint: step 3 and 4 have no available wanted colour but light blue for big place 0, which takes the
    // second side place's plain piece; step 5 finds 6 in place; step 7 empties place 0 and adds to the pile.
    PutLe(expected, 136, -1);
    PutLe(expected, 140, -1);
    PutLe(expected, 116, 2);
    PutLe(expected, 148, 27);
    PutLe(expected, 152, 1);
    std::vector<std::uint8_t> block(156, 0xCC);
    puzzle_.SaveState(block.data());
    EXPECT_EQ(block, expected);
    // Through a load: the same bytes; reserved bytes are ignored.
    block[5] = block[6] = block[7] = 0x5A;
    PuzlBclr again;
    again.LoadState(block.data());
    std::vector<std::uint8_t> back(156, 0xCC);
    again.SaveState(back.data());
    EXPECT_EQ(back, expected);
}

TEST(Shields, CheckState) {
    PuzlBclr puzzle;
    std::vector<std::uint8_t> good(156);
    puzzle.SaveState(good.data());
    EXPECT_TRUE(puzzle.CheckState(good.data(), good.size()));
    EXPECT_FALSE(puzzle.CheckState(good.data(), 155));
    EXPECT_FALSE(puzzle.CheckState(nullptr, 0));
    struct Case {
        std::size_t at;
        std::int32_t value;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {8, 5, true},     {8, 6, false},
        {8, -2, false},   {112, 0, true},
        {112, 6, false},  {116, 6, true},
        {116, 7, false},  {124, -2, false},
        {136, 6, true},   {136, 7, false},
        {140, -2, false}, {144, 0, true},
        {144, 7, false},  {148, 0, true},
        {148, 64, true},  {148, 65, false},
        {148, -1, false}, {152, 99, true},
        {128, 2, false},  {128, -2, false},
        {132, 0, false},  {132, 0x7FFFFFFF, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> block = good;
        PutLe(block, c.at, c.value);
        EXPECT_EQ(puzzle.CheckState(block.data(), block.size()), c.accepted) << c.at << " = " << c.value;
    }
    // The held piece fits its kind.
    struct Held {
        std::int32_t kind, piece;
        bool accepted;
    };
    for (const Held& h : std::vector<Held>{{-1, -1, true},
                                           {-1, 0, false},
                                           {0, -1, false},
                                           {0, 0, true},
                                           {0, 5, true},
                                           {0, 6, false},
                                           {1, 6, true},
                                           {1, 7, false},
                                           {1, -1, false}}) {
        std::vector<std::uint8_t> block = good;
        PutLe(block, 128, h.kind);
        PutLe(block, 132, h.piece);
        EXPECT_EQ(puzzle.CheckState(block.data(), block.size()), h.accepted) << h.kind << "," << h.piece;
    }
    // Pots and reserved bytes are free.
    std::vector<std::uint8_t> block = good;
    for (std::size_t i = 0; i < 8; ++i)
        block[i] = 0xFF;
    EXPECT_TRUE(puzzle.CheckState(block.data(), block.size()));
}

class ShieldsFilesTest : public testing::Test {
protected:
    void SetUp() override { Velkgen::World2::WriteShieldsFolder("Data/Special/PuzlBclr"); }
    testing_files::TempFolder folder_;
    testing_files::WorkingFolder working_{folder_.Path()};
};

TEST_F(ShieldsFilesTest, ASolvedShieldReopenedClosesAgain) {
    RecordingHost host;
    host.variables["BouclierOk"] = 0;
    PuzlBclr solved;
    State& s = solved.GetState();
    for (std::size_t n = 0; n < 27; ++n)
        s.shield[n] = PuzlBclr::kPlaces[n].wanted;
    s.big = {2, 6, 4};
    std::vector<std::uint8_t> block(156);
    solved.SaveState(block.data());

    PuzlBclr puzzle;
    puzzle.Init(&host, nullptr, 640, 480);
    ASSERT_TRUE(puzzle.Enter(block.data()));
    EXPECT_EQ(host.calls.front(), "music bouclier 111 -1");
    host.time = 100;
    EXPECT_TRUE(puzzle.Run(300, 300, 0));
    EXPECT_EQ(host.calls.back(), "sound " + kFolder + "sound\\win.wav");
    EXPECT_EQ(host.variables["BouclierOk"], 1);
    host.time = 2100;
    EXPECT_TRUE(puzzle.Run(300, 300, 0));
    host.time = 2101;
    EXPECT_FALSE(puzzle.Run(300, 300, 0));
    puzzle.Leave();
    EXPECT_EQ(host.calls.back(), "clearMusic 1");
    EXPECT_EQ(host.cursor, 0);
    // Opened again, it is found solved again.
    host.calls.clear();
    ASSERT_TRUE(puzzle.Enter(block.data()));
    EXPECT_FALSE(puzzle.IsSolved());
    EXPECT_TRUE(puzzle.Run(300, 300, 0));
    EXPECT_TRUE(puzzle.IsSolved());
    puzzle.Leave();
}

TEST_F(ShieldsFilesTest, AMissingBankFailsTheEntry) {
    RecordingHost host;
    PuzlBclr puzzle;
    puzzle.Init(&host, nullptr, 640, 480);
    ASSERT_TRUE(puzzle.Enter(nullptr));
    puzzle.Leave();
    std::filesystem::remove("Data/Special/PuzlBclr/placep13.spr");
    EXPECT_FALSE(puzzle.Enter(nullptr));
    puzzle.Leave();
}

} // namespace shields
} // namespace puzzle_testing
