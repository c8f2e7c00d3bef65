// Patolli on a recording host: the crossing squares, the movable pawns, the computer's eighteen choice
// rules, the pawn places, the throw area, the beans' spread, the state block and its checks, and whole
// games played to their end with seeded generators.
#include "game2/puzzles/puzl_pato.h"
#include "game2/script/le_bytes.h"
#include "tests/game2/puzzles/block_check_cases.h"
#include "tests/game2/puzzles/puzzle_host_fake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace puzzle_testing {
namespace patolli {

using State = PuzlPato::State;

// Builds a state from pawn positions alone: -1 is a pawn still waiting, 0 to 23 a square on the
// side's own path, 24 home. Index 0 is the computer, 1 the player. The other fields keep State's
// defaults, so a test that needs a phase, a landed throw or beans sets them itself. An empty {}
// gives four zeros: four pawns on square 0, not four waiting ones.
State Positions(std::array<std::int32_t, 4> computer, std::array<std::int32_t, 4> player) {
    State s;
    s.positions = {computer, player};
    return s;
}

// The 0xee fill makes a byte that SaveState leaves unwritten show up when the block is compared
// with the expected bytes.
std::vector<std::uint8_t> Block(const PuzlPato& puzzle) {
    std::vector<std::uint8_t> block(PuzlPato::kStateSize, 0xee);
    puzzle.SaveState(block.data());
    return block;
}

// The text is compared whole with entries of host_.calls, so the prefix and the backslashes must
// match what the host records.
std::string Sound(const char* name) {
    return std::string("sound Data\\Special\\PuzlPato\\") + name;
}

TEST(Patolli, CrossingSquaresBothWays) {
    // Each pair is one shared square under the two sides' own numbering. The computer's 5 is the
    // player's 6, but the player's 5 is the computer's 18, so a square number means nothing
    // without its side.
    const std::vector<std::pair<std::int32_t, std::int32_t>> crossings = {{5, 6}, {6, 17}, {17, 18}, {18, 5}};
    for (const auto& [computer, player] : crossings) {
        EXPECT_EQ(PuzlPato::CrossingSquare(0, computer), player);
        EXPECT_EQ(PuzlPato::CrossingSquare(1, player), computer);
        // An opponent on the matching square answers the opponent's side and pawn.
        std::int32_t pawn = -1;
        // The return value is the side found and pawn receives its index: here the player's third
        // pawn stands on the crossing, hence 1 and 2.
        State s = Positions({-1, -1, -1, -1}, {-1, -1, player, -1});
        EXPECT_EQ(PuzlPato::CheckSquare(s, 0, computer, &pawn), 1);
        EXPECT_EQ(pawn, 2);
        s = Positions({-1, computer, -1, -1}, {-1, -1, -1, -1});
        EXPECT_EQ(PuzlPato::CheckSquare(s, 1, player, &pawn), 0);
        EXPECT_EQ(pawn, 1);
    }
    // The list takes in the direct neighbours of the crossings, 4, 7, 16 and 19, and both ends, 0
    // and 24, so a range that is off by one is caught.
    for (std::int32_t square : {0, 1, 4, 7, 11, 12, 16, 19, 23, 24})
        EXPECT_EQ(PuzlPato::CrossingSquare(0, square), -1) << square;
    // The same squares off the crossings do not meet.
    const State s = Positions({-1, -1, -1, -1}, {7, 7, 7, 7});
    // The pawn pointer may be null when the caller does not need the index.
    EXPECT_EQ(PuzlPato::CheckSquare(s, 0, 7, nullptr), -1);
    // The side's own pawn comes first; a square above 24 is taken as 24.
    std::int32_t pawn = -1;
    // Square 30 is cut to 24, where the computer's pawn 1 stands, so the answer is side 0 with
    // pawn 1.
    const State home = Positions({3, 24, -1, -1}, {6, -1, -1, -1});
    EXPECT_EQ(PuzlPato::CheckSquare(home, 0, 30, &pawn), 0);
    EXPECT_EQ(pawn, 1);
    EXPECT_EQ(PuzlPato::CheckSquare(home, 0, 3, &pawn), 0);
    EXPECT_EQ(pawn, 0);
}

// Checks both results of FindMovable, the flags and the returned number of movable pawns. Together
// the cases fix the rules: a target of 0, 11, 12 or 23 is refused, a target past 24 counts as
// home, an own pawn blocks on the target but not on the way, and an opponent blocks on a crossing
// passed but is captured on the target.
TEST(Patolli, FindMovable) {
    struct Case {
        const char* what;
        State state;
        std::int32_t side, count;
        std::array<bool, 4> movable;
        std::int32_t found;
    };
    // The crossing cases in numbers: the computer's pawn on 4 with a throw of 3 passes 5 and 6 on
    // its way to 7. The player's pawn on 6 stands on the computer's 5, so the move is refused;
    // with a throw of 1 the same pawn lands there and captures. In the last case the player goes
    // from 15 to 18 and is stopped at its 17, which is the computer's 6.
    const std::vector<Case> cases = {
        {"a waiting pawn cannot enter with 1",
         Positions({-1, 24, 24, 24}, {-1, -1, -1, -1}),
         0,
         1,
         {false, false, false, false},
         0},
        {"a waiting pawn enters with 2",
         Positions({-1, 24, 24, 24}, {-1, -1, -1, -1}),
         0,
         2,
         {true, false, false, false},
         1},
        {"10 by 1 lands on 11", Positions({10, 24, 24, 24}, {}), 0, 1, {false, false, false, false}, 0},
        {"10 by 2 lands on 12", Positions({10, 24, 24, 24}, {}), 0, 2, {false, false, false, false}, 0},
        {"10 by 3", Positions({10, 24, 24, 24}, {}), 0, 3, {true, false, false, false}, 1},
        {"10 by 4", Positions({10, 24, 24, 24}, {}), 0, 4, {true, false, false, false}, 1},
        {"22 by 1 lands on 23", Positions({22, 24, 24, 24}, {}), 0, 1, {false, false, false, false}, 0},
        {"22 by 2 goes home",
         Positions({24, 24, 24, 24}, {22, 24, 24, 24}),
         1,
         2,
         {true, false, false, false},
         1},
        {"22 by 4 goes home",
         Positions({24, 24, 24, 24}, {22, 24, 24, 24}),
         1,
         4,
         {true, false, false, false},
         1},
        {"home pawns never move",
         Positions({24, 24, 24, 24}, {24, 24, 24, 24}),
         0,
         3,
         {false, false, false, false},
         0},
        {"an opponent on a crossing passed blocks",
         Positions({4, 24, 24, 24}, {6, -1, -1, -1}),
         0,
         3,
         {false, false, false, false},
         0},
        {"an opponent on the target is captured",
         Positions({4, 24, 24, 24}, {6, -1, -1, -1}),
         0,
         1,
         {true, false, false, false},
         1},
        {"an own pawn passed does not block",
         Positions({2, 4, 24, 24}, {}),
         0,
         3,
         {true, true, false, false},
         2},
        {"an own pawn on the target blocks",
         Positions({2, 4, 24, 24}, {}),
         0,
         2,
         {false, true, false, false},
         1},
        {"the player blocked at its crossing 17",
         Positions({6, 24, 24, 24}, {15, 24, 24, 24}),
         1,
         3,
         {false, false, false, false},
         0},
    };
    for (const Case& c : cases) {
        std::array<bool, 4> movable{};
        EXPECT_EQ(PuzlPato::FindMovable(c.state, c.side, c.count, movable), c.found) << c.what;
        EXPECT_EQ(movable, c.movable) << c.what;
    }
    // A throw of 0 finds none and leaves the flags.
    std::array<bool, 4> movable = {true, false, true, false};
    // A caller must look at the returned count before the flags, since flags from an earlier throw
    // survive a throw of 0.
    EXPECT_EQ(PuzlPato::FindMovable(Positions({1, 2, 3, 4}, {}), 0, 0, movable), 0);
    EXPECT_EQ(movable, (std::array<bool, 4>{true, false, true, false}));
}

// Gives ChooseMove one position for each rule and checks the pawn picked and the rule number
// reported. From rule 2 on the expected pawn is 1, so simply answering the first movable pawn
// would fail.
TEST(Patolli, EachChoiceRuleDecides) {
    struct Case {
        State state;
        std::int32_t count;
        std::int32_t rule, pawn;
    };
    // With the player's pawns all home, neither a capture nor a pursuing pawn can decide a case.
    const std::array<std::int32_t, 4> away = {24, 24, 24, 24};
    // Rules 2, 3 and 4 are captures on 6, 17 and 5; for rule 2, 4 + 2 is 6, the player's 17. For
    // rules 5 to 8 pawn 1 leaves 18, 17, 6 or 5 while a player's pawn is still short of the
    // matching square. Rules 9 to 14 show the targets 13, 10, 15, 16, 4 and 3, rule 15 a pawn
    // going home and rule 16 one entering. For rule 18 both targets, 6 and 5, are crossings, which
    // leaves rule 17 nothing to draw from.
    const std::vector<Case> cases = {
        {Positions({-1, 24, 24, 24}, {-1, -1, -1, -1}), 2, 1, 0},
        {Positions({1, 4, 24, 24}, {17, -1, -1, -1}), 2, 2, 1},
        {Positions({1, 15, 24, 24}, {18, -1, -1, -1}), 2, 3, 1},
        {Positions({7, 3, 24, 24}, {6, -1, -1, -1}), 2, 4, 1},
        {Positions({1, 18, 24, 24}, {-1, -1, -1, -1}), 2, 5, 1},
        {Positions({1, 17, 24, 24}, {10, 24, 24, 24}), 2, 6, 1},
        {Positions({1, 6, 24, 24}, {8, 24, 24, 24}), 2, 7, 1},
        {Positions({1, 5, 24, 24}, {5, 24, 24, 24}), 2, 8, 1},
        {Positions({1, 9, 24, 24}, away), 4, 9, 1},
        {Positions({1, 8, 24, 24}, away), 2, 10, 1},
        {Positions({1, 13, 24, 24}, away), 2, 11, 1},
        {Positions({1, 14, 24, 24}, away), 2, 12, 1},
        {Positions({19, 2, 24, 24}, away), 2, 13, 1},
        {Positions({19, 1, 24, 24}, away), 2, 14, 1},
        {Positions({19, 22, 24, 24}, away), 2, 15, 1},
        {Positions({19, -1, 24, 24}, away), 2, 16, 1},
        {Positions({4, 3, 24, 24}, away), 2, 18, 1},
    };
    for (const Case& c : cases) {
        std::array<bool, 4> movable{};
        // ChooseMove works on the flags filled here, so a case without a movable pawn must stop
        // the test before the choice.
        ASSERT_GT(PuzlPato::FindMovable(c.state, 0, c.count, movable), 0) << "rule " << c.rule;
        platform::GameRandom rand(1);
        std::int32_t rule = 0;
        // The order of the rules is tested too: in the cases for rules 10, 11 and 12 pawn 0 could
        // go from 1 to 3, the move that rule 14 takes, yet the lower rule number wins.
        EXPECT_EQ(PuzlPato::ChooseMove(c.state, movable, c.count, rand, &rule), c.pawn) << "rule " << c.rule;
        EXPECT_EQ(rule, c.rule);
    }
    // Rule 17 draws among the pawns whose target is none of 5, 6, 17, 18, by the generator modulo their
    // number: seed 1 gives 41 and then 18467.
    const State s = Positions({19, 1, 4, 24}, away);
    std::array<bool, 4> movable{};
    // The targets are 20, 2 and 5. Three pawns can move, but the one bound for 5 is left out of
    // the draw, so the modulus is 2 and not 3.
    ASSERT_EQ(PuzlPato::FindMovable(s, 0, 1, movable), 3);
    platform::GameRandom rand(1);
    std::int32_t rule = 0;
    EXPECT_EQ(PuzlPato::ChooseMove(s, movable, 1, rand, &rule), 1); // 41 % 2 among pawns 0 and 1
    EXPECT_EQ(rule, 17);
    EXPECT_EQ(PuzlPato::ChooseMove(s, movable, 1, rand, &rule), 1); // 18467 % 2
    platform::GameRandom other(7);
    // The draw is an index among the candidates, not a pawn number. It can be compared with the
    // pawn directly because the candidates are pawns 0 and 1.
    const std::int32_t expected = other.Next() % 2;
    platform::GameRandom seeded(7);
    EXPECT_EQ(PuzlPato::ChooseMove(s, movable, 1, seeded, &rule), expected);
    // With more than one movable pawn the captures come first, 6 before 17 before 5.
    const State sixFirst = Positions({15, 4, 24, 24}, {18, 17, -1, -1});
    // Both pawns can capture: 15 + 2 is 17, the player's 18, and 4 + 2 is 6, the player's 17. The
    // capture on 6 wins although its pawn comes later.
    ASSERT_EQ(PuzlPato::FindMovable(sixFirst, 0, 2, movable), 2);
    EXPECT_EQ(PuzlPato::ChooseMove(sixFirst, movable, 2, rand, &rule), 1);
    EXPECT_EQ(rule, 2);
    const State seventeenFirst = Positions({3, 15, 24, 24}, {6, 18, -1, -1});
    // Here 3 + 2 is 5, the player's 6, and 15 + 2 is 17, the player's 18, so the capture on 17
    // beats the one on 5.
    ASSERT_EQ(PuzlPato::FindMovable(seventeenFirst, 0, 2, movable), 2);
    EXPECT_EQ(PuzlPato::ChooseMove(seventeenFirst, movable, 2, rand, &rule), 1);
    EXPECT_EQ(rule, 3);
}

// MovePawn changes the state in place, captured pawn included, and answers the sound for what
// happened. The three calls therefore work on one state, each with a pawn of its own.
TEST(Patolli, MovesAndTheirSounds) {
    State s = Positions({4, 22, -1, -1}, {6, -1, -1, -1});
    EXPECT_STREQ(PuzlPato::MovePawn(s, 0, 0, 1), "sound\\pusher.wav");
    EXPECT_EQ(s.positions[0][0], 5);
    EXPECT_EQ(s.positions[1][0], -1);
    // 22 + 4 is 26, which is cut to 24.
    EXPECT_STREQ(PuzlPato::MovePawn(s, 0, 1, 4), "sound\\finish.wav");
    EXPECT_EQ(s.positions[0][1], 24);
    // A waiting pawn counts from -1, so a throw of 3 puts it on square 2.
    EXPECT_STREQ(PuzlPato::MovePawn(s, 0, 2, 3), "sound\\move.wav");
    EXPECT_EQ(s.positions[0][2], 2);
}

TEST(Patolli, PawnPlaces) {
    struct Case {
        std::int32_t side, position, pawn, x, y;
    };
    // Waiting and home pawns lie apart by pawn index: at -1 the computer's pawns 0 and 3 have
    // different places. Positions past 24, such as 31 and 40, must still give a place.
    const std::vector<Case> cases = {
        {0, -1, 0, 153, 330}, {0, -1, 3, 129, 316}, {0, 0, 0, 204, 332},  {0, 2, 1, 245, 292},
        {0, 11, 2, 430, 112}, {0, 12, 3, 454, 128}, {0, 23, 0, 229, 348}, {0, 24, 0, 259, 371},
        {0, 24, 2, 306, 372}, {0, 31, 3, 280, 395}, {1, -1, 0, 417, 346}, {1, -1, 3, 395, 363},
        {1, 0, 0, 454, 323},  {1, 11, 1, 190, 158}, {1, 12, 2, 209, 139}, {1, 23, 3, 473, 304},
        {1, 24, 1, 511, 246}, {1, 40, 2, 542, 269},
    };
    for (const Case& c : cases) {
        std::int32_t x = 0, y = 0;
        PuzlPato::PawnPosition(c.side, c.position, c.pawn, x, y);
        EXPECT_EQ(x, c.x) << c.side << " " << c.position << " " << c.pawn;
        EXPECT_EQ(y, c.y) << c.side << " " << c.position << " " << c.pawn;
    }
}

TEST(Patolli, ThrowAreaAndBeanSpread) {
    struct Case {
        std::int32_t x, y;
        bool inside;
    };
    // The points fit an upper edge of y > 620 - 10 * x / 11: at x 594 the quotient is 540, so 81
    // is inside and 80 is not. At 595 the height of 200 would pass that test, so it is the right
    // edge that refuses the point.
    const std::vector<Case> cases = {
        {594, 81, true},
        {594, 80, false},
        {594, 294, true},
        {594, 295, false},
        {595, 200, false},
        {500, 167, true},
        {500, 166, false},
        {500, 237, true},
        {500, 238, false},
        // The integer division: 5050 / 11 is 459, so 161 is not above 620 - 459.
        {505, 161, false},
        {505, 162, true},
        {452, 210, false},
        {300, 200, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PuzlPato::InThrowArea(c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(PuzlPato::BeanSpread(0, 750), 0);
    // The spread does not grow evenly: about a quarter of the way it is already 14, where an even
    // growth to 30 would give 7. From 750 on it stays at 30.
    EXPECT_EQ(PuzlPato::BeanSpread(187, 750), 14);
    EXPECT_EQ(PuzlPato::BeanSpread(750, 750), 30);
    EXPECT_EQ(PuzlPato::BeanSpread(5000, 750), 30);
    EXPECT_EQ(PuzlPato::CountBeans(0), 0);
    EXPECT_EQ(PuzlPato::CountBeans(0xf), 4);
    // 0x15 has bits 0, 2 and 4 set, but there are four beans, so bit 4 is not counted.
    EXPECT_EQ(PuzlPato::CountBeans(0x15), 2);
}

// Drives one puzzle through a recording host whose clock moves when a test moves it, which makes
// waits exact to the millisecond. Tests either go on from the new game SetUp starts or put a
// position in place with Load.
class PatolliTest : public testing::Test {
protected:
    void SetUp() override {
        // The two result variables start at 7, a value the game does not give them, so a later 0
        // or 1 proves that the puzzle wrote it.
        host_.variables = {{"Patolli_Played", 7}, {"Patolli_Winner", 7}, {"PatolliPlayingMode", 0}};
        puzzle_.Init(&host_, nullptr, 640, 480);
        puzzle_.LoadState(nullptr);
    }
    // Puts a state into the puzzle by way of its block, as a restored game would arrive: eight
    // positions, the computer's four first, then throw x and y, throw state, beans and phase, each
    // an int32 in little-endian order.
    void Load(const State& s) {
        std::vector<std::uint8_t> block(PuzlPato::kStateSize);
        for (std::size_t side = 0; side < 2; ++side)
            for (std::size_t p = 0; p < 4; ++p)
                PutLe32(block.data() + 16 * side + 4 * p, s.positions[side][p]);
        PutLe32(block.data() + 32, s.throwX);
        PutLe32(block.data() + 36, s.throwY);
        PutLe32(block.data() + 40, s.throwState);
        PutLe32(block.data() + 44, s.beans);
        PutLe32(block.data() + 48, s.phase);
        // A failed ASSERT leaves this function but not the calling test, which would then go on
        // with the state loaded before.
        ASSERT_TRUE(puzzle_.CheckState(block.data(), block.size()));
        puzzle_.LoadState(block.data());
    }
    // The clock moves before Run, so the puzzle sees the new time. A step of 0 runs a frame at
    // exactly the time a test has set.
    bool Frame(std::int32_t x, std::int32_t y, std::int32_t buttons, std::uint32_t step = 50) {
        host_.time += step;
        return puzzle_.Run(x, y, buttons);
    }

    RecordingHost host_;
    PuzlPato puzzle_;
};

TEST_F(PatolliTest, StartingStateAndBlock) {
    EXPECT_EQ(host_.variables["Patolli_Played"], 0);
    EXPECT_EQ(puzzle_.GetResult(), -1);
    const std::vector<std::uint8_t> block = Block(puzzle_);
    // 52 bytes are 13 int32 fields. The eight positions are -1, the throw point is 500, 200 and
    // the throw state -1; beans and phase stay 0.
    std::vector<std::uint8_t> expected(52, 0);
    for (std::size_t i = 0; i < 8; ++i)
        PutLe32(expected.data() + 4 * i, -1);
    PutLe32(expected.data() + 32, 500);
    PutLe32(expected.data() + 36, 200);
    PutLe32(expected.data() + 40, -1);
    EXPECT_EQ(block, expected);
    EXPECT_TRUE(puzzle_.CheckState(block.data(), block.size()));
    EXPECT_FALSE(puzzle_.KeepsState());
    EXPECT_EQ(puzzle_.GetStateSize(), 52);

    // A known throw and move, byte for byte, and back through a fresh puzzle.
    puzzle_.Random().Seed(3);
    // The guard bounds the loop at 100 frames of 50 ms, so a throw that never lands fails the
    // checks below instead of hanging the test.
    std::uint32_t guard = 0;
    while (puzzle_.GetState().phase == PuzlPato::ComputerThrows && guard++ < 100)
        Frame(0, 0, 0);
    // A second generator with the same seed repeats the throw: four draws, the low bit of each
    // giving one bean, the first draw in bit 0. An extra draw by the puzzle before the throw would
    // break the match.
    platform::GameRandom rand(3);
    std::int32_t beans = 0;
    for (std::int32_t bean = 0; bean < 4; ++bean)
        beans |= (rand.Next() & 1) << bean;
    EXPECT_EQ(puzzle_.GetState().beans, beans);
    EXPECT_EQ(puzzle_.GetState().throwState, PuzlPato::kLanded);
    const std::vector<std::uint8_t> thrown = Block(puzzle_);
    EXPECT_EQ(GetLe32(thrown.data() + 44), beans);
    EXPECT_EQ(GetLe32(thrown.data() + 48), 1);
    EXPECT_EQ(GetLe32(thrown.data() + 40), -2);
    PuzlPato copy;
    copy.Init(&host_, nullptr, 640, 480);
    copy.LoadState(thrown.data());
    EXPECT_EQ(Block(copy), thrown);
}

TEST_F(PatolliTest, CheckStateTable) {
    const std::vector<std::uint8_t> good = Block(puzzle_);
    // Positions may be -1 to 24 and the throw point must lie within 640 by 480. Throw state and
    // phase are accepted with any number tried here, so a block that passes the check can still
    // carry a phase the game does not name.
    ExpectBlockChecks(puzzle_, good,
                      {
                          {"a computer pawn home", 0, 24, true},
                          {"a player pawn at 23", 28, 23, true},
                          {"a pawn at -2", 4, -2, false},
                          {"a pawn at 25", 20, 25, false},
                          {"a pawn far out", 12, 0x7fffffff, false},
                          {"throw x 639", 32, 639, true},
                          {"throw x 640", 32, 640, false},
                          {"throw x -1", 32, -1, false},
                          {"throw y 479", 36, 479, true},
                          {"throw y 480", 36, 480, false},
                          {"any throw state", 40, 12345, true},
                          {"any phase", 48, 9, true},
                      });
    EXPECT_FALSE(puzzle_.CheckState(nullptr, 0));
}

TEST_F(PatolliTest, ATurnPassesAfterASecondOnAThrowOfNothing) {
    State s = Positions({-1, -1, -1, -1}, {-1, -1, -1, -1});
    s.phase = PuzlPato::PlayerMoves;
    s.throwState = PuzlPato::kLanded;
    s.beans = 0;
    Load(s);
    host_.time = 10000;
    // This frame at 10000 starts the wait. At 11000 the turn has not passed, even with the button
    // pressed, and at 11001 it has: the wait must be longer than 1000 ms.
    EXPECT_TRUE(Frame(320, 240, 0, 0));
    EXPECT_EQ(host_.cursor, 0);
    EXPECT_TRUE(Frame(320, 240, 1, 1000));
    EXPECT_EQ(puzzle_.GetState().phase, PuzlPato::PlayerMoves);
    EXPECT_TRUE(Frame(320, 240, 0, 1));
    EXPECT_EQ(puzzle_.GetState().phase, PuzlPato::ComputerThrows);
    // The computer throws afresh.
    EXPECT_EQ(puzzle_.GetState().throwState, PuzlPato::kNoThrow);
}

TEST_F(PatolliTest, TheComputerPassesWithoutAMovablePawn) {
    State s = Positions({24, 24, 24, 10}, {-1, -1, -1, -1});
    s.phase = PuzlPato::ComputerMoves;
    s.throwState = PuzlPato::kLanded;
    s.beans = 1; // 10 by 1 lands on 11
    Load(s);
    EXPECT_TRUE(Frame(320, 240, 0));
    EXPECT_EQ(puzzle_.GetMovableCount(), 0);
    // The step of 1001 is just over the wait, which began with the frame before.
    EXPECT_TRUE(Frame(320, 240, 0, 1001));
    EXPECT_EQ(puzzle_.GetState().phase, PuzlPato::PlayerThrows);
    EXPECT_EQ(puzzle_.GetState().throwState, PuzlPato::kNoThrow);
    EXPECT_EQ(puzzle_.GetState().positions[0][3], 10);
}

TEST_F(PatolliTest, TheHeldButtonDoesNotThrow) {
    State s = Positions({-1, -1, -1, -1}, {-1, -1, -1, -1});
    s.phase = PuzlPato::PlayerThrows;
    Load(s);
    // After a load the button counts as held, so a press that was already down cannot throw until
    // a frame without it has been seen.
    EXPECT_TRUE(puzzle_.PreviousButton());
    EXPECT_TRUE(Frame(500, 200, 1));
    EXPECT_EQ(host_.cursor, 18);
    EXPECT_EQ(puzzle_.GetState().throwState, PuzlPato::kNoThrow);
    // Outside the throw area a press does nothing either; inside it throws at the cursor.
    EXPECT_TRUE(Frame(300, 200, 0));
    EXPECT_TRUE(Frame(300, 200, 1));
    EXPECT_EQ(puzzle_.GetState().throwState, PuzlPato::kNoThrow);
    EXPECT_TRUE(Frame(520, 210, 0));
    // The sound is picked by the time modulo 3, so the frame must run at 3001 exactly. The usual
    // step of 50 would make it 3051, which leaves 0 and not 1.
    host_.time = 3001;
    EXPECT_TRUE(Frame(520, 210, 1, 0));
    EXPECT_EQ(puzzle_.GetState().throwState, PuzlPato::kFlying);
    EXPECT_EQ(puzzle_.GetState().throwX, 520);
    EXPECT_EQ(puzzle_.GetState().throwY, 210);
    EXPECT_EQ(host_.calls.back(), Sound("sound\\dices1.wav")); // 3001 % 3
}

TEST_F(PatolliTest, LeavingAnUnfinishedGame) {
    // With mode 1 the left edge shows cursor 15 and a press there ends the game, Run answering
    // false. With mode 0 the same press does nothing.
    for (std::int32_t mode : {1, 0}) {
        SCOPED_TRACE(mode);
        host_.variables["PatolliPlayingMode"] = mode;
        EXPECT_TRUE(Frame(10, 240, 0));
        EXPECT_EQ(host_.cursor, mode == 1 ? 15 : 0);
        EXPECT_EQ(Frame(10, 240, 1), mode != 1);
        // This frame releases the button, so the next one is a fresh press, and away from the edge
        // it must not leave in either mode.
        EXPECT_TRUE(Frame(630, 470, 0));
        EXPECT_EQ(Frame(320, 240, 1), true);
    }
}

TEST_F(PatolliTest, ARestoredBlockIsPlayedAfterAFinishedGame) {
    // The computer has won and the game closes 2 s after.
    Load(Positions({24, 24, 24, 24}, {3, -1, -1, -1}));
    host_.time = 5000;
    EXPECT_TRUE(Frame(320, 240, 0, 0));
    EXPECT_EQ(puzzle_.GetResult(), 0);
    EXPECT_EQ(host_.variables["Patolli_Played"], 1);
    EXPECT_EQ(host_.variables["Patolli_Winner"], 0);
    EXPECT_EQ(host_.calls.back(), Sound("sound\\loose.wav"));
    // At 7000 the game still runs and at 7001 it closes: the wait after the end must be longer
    // than 2000 ms.
    EXPECT_TRUE(Frame(320, 240, 0, 2000));
    EXPECT_FALSE(Frame(320, 240, 0, 1));
    // A block of a running game restored in the same run is played, not closed.
    Load(Positions({20, 24, 24, 24}, {3, -1, -1, -1}));
    // Loading must clear the result and the end of the last game. The frames below cover more than
    // 2000 ms, so an end time left over would close the puzzle.
    EXPECT_EQ(puzzle_.GetResult(), -1);
    EXPECT_TRUE(Frame(320, 240, 0));
    EXPECT_TRUE(Frame(320, 240, 0, 3000));
    EXPECT_EQ(puzzle_.GetResult(), -1);
}

// Plays a game to its end: the player throws into the middle of the area and moves its first movable
// pawn. After every frame each pawn lies in -1..24, no two pawns of a side share a square 0-23, and each
// move made the sound its rules give.
std::int32_t PlayGame(RecordingHost& host, PuzlPato& puzzle, std::uint32_t seed, std::int32_t& frames) {
    puzzle.LoadState(nullptr);
    puzzle.Random().Seed(seed);
    std::int32_t buttons = 0;
    // The limit is 20000 frames of 100 ms, so a game that gets stuck ends in a failure and not in
    // an endless loop.
    for (frames = 0; frames < 20000; ++frames) {
        // A copy, since Run changes the state and the checks below compare the two.
        const State before = puzzle.GetState();
        std::int32_t x = 520, y = 210;
        if (before.phase == PuzlPato::PlayerMoves && puzzle.GetMovableCount() > 0) {
            std::array<bool, 4> movable{};
            PuzlPato::FindMovable(before, 1, PuzlPato::CountBeans(before.beans), movable);
            // The index stays below 4 because some pawn is movable; with no flag set, find would
            // answer the end.
            const auto pawn =
                static_cast<std::int32_t>(std::find(movable.begin(), movable.end(), true) - movable.begin());
            PuzlPato::PawnPosition(1, before.positions[1][static_cast<std::size_t>(pawn)], pawn, x, y);
        }
        // The button alternates, so every second frame is a fresh press; held down, it would count
        // once.
        buttons ^= 1;
        const std::size_t calls = host.calls.size();
        host.time += 100;
        if (!puzzle.Run(x, y, buttons))
            return puzzle.GetResult();
        const State& after = puzzle.GetState();
        for (std::size_t side = 0; side < 2; ++side) {
            for (std::size_t p = 0; p < 4; ++p) {
                const std::int32_t a = after.positions[side][p];
                EXPECT_TRUE(a >= -1 && a <= 24) << a;
                // Squares 0 to 23 hold one pawn of a side, while -1 and 24 may be shared. Starting
                // at p + 1 looks at each pair once.
                for (std::size_t q = p + 1; q < 4; ++q)
                    EXPECT_FALSE(a >= 0 && a < 24 && a == after.positions[side][q]) << "square " << a;
            }
        }
        for (std::size_t side = 0; side < 2; ++side)
            for (std::size_t p = 0; p < 4; ++p) {
                const std::int32_t from = before.positions[side][p];
                const std::int32_t to = after.positions[side][p];
                // A pawn now at -1 was waiting already or has just been captured, so it made no
                // move of its own.
                if (to == from || to == -1)
                    continue;
                // The move is checked against the beans from before the frame, as Run may already
                // have passed the turn on.
                const std::int32_t count = PuzlPato::CountBeans(before.beans);
                EXPECT_EQ(to, std::min(from + count, 24));
                const std::int32_t crossing = PuzlPato::CrossingSquare(static_cast<std::int32_t>(side), to);
                const auto& theirs = before.positions[1 - side];
                // For example, a computer's pawn going from 4 to 5 captures if the player had a
                // pawn on 6 before the frame. The player must then have exactly one more waiting
                // pawn.
                const bool captured = to < 24 && crossing >= 0 &&
                                      std::find(theirs.begin(), theirs.end(), crossing) != theirs.end();
                if (captured) {
                    EXPECT_EQ(
                        std::count(after.positions[1 - side].begin(), after.positions[1 - side].end(), -1),
                        std::count(theirs.begin(), theirs.end(), -1) + 1);
                }
                const char* sound = to == 24   ? "sound\\finish.wav"
                                    : captured ? "sound\\pusher.wav"
                                               : "sound\\move.wav";
                EXPECT_GT(host.calls.size(), calls);
                if (host.calls.size() > calls) {
                    // The move's sound must be the last call of the frame, so the winning or
                    // losing sound may not follow in the same frame as the last move.
                    EXPECT_EQ(host.calls.back(), Sound(sound));
                }
            }
    }
    ADD_FAILURE() << "the game did not end";
    return -1;
}

TEST_F(PatolliTest, WholeGamesToTheirEnd) {
    std::array<bool, 2> seen{};
    // Stops as soon as each side has won once; 12 seeds are the limit for finding both.
    for (std::uint32_t seed = 1; seed <= 12 && !(seen[0] && seen[1]); ++seed) {
        SCOPED_TRACE(seed);
        // Without this the search for the closing sound could find the one from an earlier seed.
        host_.calls.clear();
        std::int32_t frames = 0;
        const std::int32_t winner = PlayGame(host_, puzzle_, seed, frames);
        // A game that did not end answers -1, which must not be used as an index below.
        ASSERT_TRUE(winner == 0 || winner == 1);
        seen[static_cast<std::size_t>(winner)] = true;
        EXPECT_EQ(host_.variables["Patolli_Played"], 1);
        EXPECT_EQ(host_.variables["Patolli_Winner"], winner);
        const std::string end = Sound(winner == 1 ? "sound\\win.wav" : "sound\\loose.wav");
        EXPECT_NE(std::find(host_.calls.begin(), host_.calls.end(), end), host_.calls.end());
        EXPECT_EQ(puzzle_.GetState().positions[static_cast<std::size_t>(winner)],
                  (std::array<std::int32_t, 4>{24, 24, 24, 24}));
    }
    EXPECT_TRUE(seen[0]) << "no game won by the computer";
    EXPECT_TRUE(seen[1]) << "no game won by the player";
}

} // namespace patolli
} // namespace puzzle_testing
