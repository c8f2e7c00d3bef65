// The skull rack on a recording host: the sorted-rack test, what the cursor may take, lifting, carrying,
// dropping and the timed fall, a whole solution from the starting state, the state block and its checks,
// the break sound from the game's pseudo-random number, and a restored rack under a running fall.
#include "game2/core/game_time.h"
#include "game2/puzzles/puzl_tzmp.h"
#include "game2/script/le_bytes.h"
#include "platform/clock.h"
#include "tests/game2/puzzles/block_check_cases.h"
#include "tests/game2/puzzles/puzzle_host_fake.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace puzzle_testing {
namespace skull_rack {

using State = PuzlTzmp::State;

std::string Sound(const char* name) {
    return std::string("sound Data\\Special\\PuzlTzmp\\") + name;
}

State Sorted(std::int32_t last) {
    State s;
    for (std::size_t pole = 0; pole < 5; ++pole)
        s.poles[pole] = {0, 2, 1, pole == 4 && last == -1 ? 3 : -1};
    s.poles[5] = {last, -1, -1, -1};
    for (std::size_t pole = 0; pole < 4; ++pole)
        s.poles[pole][3] = 3;
    return s;
}

std::vector<std::uint8_t> Block(const PuzlTzmp& puzzle) {
    std::vector<std::uint8_t> block(PuzlTzmp::kStateSize, 0xee);
    puzzle.SaveState(block.data());
    return block;
}

// The middle of the piece at a level, as a cursor point.
std::pair<std::int32_t, std::int32_t> PointAt(const State& s, std::int32_t pole, std::int32_t level) {
    std::int32_t h = 0;
    for (std::int32_t l = 0; l < level; ++l)
        h += PuzlTzmp::kHeights[static_cast<std::size_t>(
            s.poles[static_cast<std::size_t>(pole)][static_cast<std::size_t>(l)])];
    h += PuzlTzmp::kHeights[static_cast<std::size_t>(
             s.poles[static_cast<std::size_t>(pole)][static_cast<std::size_t>(level)])] /
         2;
    return {196 + 74 * pole + 37, 480 - h};
}

TEST(SkullRack, CheckRack) {
    struct Case {
        const char* what;
        State state;
        std::int32_t result;
    };
    State topAnything = Sorted(3);
    topAnything.poles[2][3] = 1;
    State wrongOrder = Sorted(3);
    wrongOrder.poles[1] = {2, 0, 1, -1};
    State secondOnLast = Sorted(3);
    secondOnLast.poles[5][1] = 2;
    State missing = Sorted(3);
    missing.poles[0][2] = -1;
    const std::vector<Case> cases = {
        {"the starting state", PuzlTzmp::StartingState(), 0},
        {"sorted, the last bottom piece there", Sorted(3), 1},
        {"sorted, the last pole empty", Sorted(-1), 2},
        {"level 3 is not looked at", topAnything, 1},
        {"a pole out of order", wrongOrder, 0},
        {"a second piece on the last pole", secondOnLast, 0},
        {"a piece missing", missing, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PuzlTzmp::CheckRack(c.state), c.result) << c.what;
}

TEST(SkullRack, PickAt) {
    struct Case {
        const char* what;
        State state;
        std::int32_t x, y;
        std::int32_t kind, pole, level;
    };
    const State start = PuzlTzmp::StartingState();
    State unsorted = Sorted(3);
    unsorted.poles[0] = {2, 0, 1, 3};
    const std::vector<Case> cases = {
        // Pole 0 holds 3, 0, 2 (67, 67, 49 high): its top piece spans h 135-183.
        {"the top of pole 0", start, 233, 480 - 150, 2, 0, 2},
        {"its lowest pixel", start, 233, 480 - 135, 2, 0, 2},
        {"a piece under it", start, 233, 480 - 134, -1, -1, -1},
        {"above the pole", start, 233, 480 - 184, -1, -1, -1},
        {"left of the rack", start, 195, 400, -1, -1, -1},
        {"right of the screen", start, 640, 400, -1, -1, -1},
        {"below the screen", start, 233, 480, -1, -1, -1},
        {"a full pole's top", start, 196 + 74 * 2 + 5, 480 - 200, 2, 2, 3},
        {"the last pole's top", start, 600, 480 - 100, 1, 5, 1},
        {"the last pole's bottom kind 3 before the rack is sorted", unsorted, 600, 450, -1, -1, -1},
        {"the last pole's bottom once sorted", Sorted(3), 600, 450, 3, 5, 0},
        {"the poem behind an empty last pole", Sorted(-1), 600, 480 - 67, PuzlTzmp::kPoem, 5, 0},
        {"not above 67 pixels", Sorted(-1), 600, 480 - 68, -1, -1, -1},
        {"nothing else once the last pole is empty", Sorted(-1), 233, 480 - 220, -1, -1, -1},
    };
    for (const Case& c : cases) {
        std::int32_t pole = -1, level = -1;
        EXPECT_EQ(PuzlTzmp::PickAt(c.state, c.x, c.y, &pole, &level), c.kind) << c.what;
        EXPECT_EQ(pole, c.pole) << c.what;
        EXPECT_EQ(level, c.level) << c.what;
    }
    EXPECT_EQ(PuzlTzmp::LandingY(start, 0), 480 - 183);
    EXPECT_EQ(PuzlTzmp::LandingY(start, 5), 480 - 116);
    EXPECT_EQ(PuzlTzmp::LandingY(Sorted(-1), 5), 480);
    EXPECT_EQ(PuzlTzmp::PoleAt(196), 0);
    EXPECT_EQ(PuzlTzmp::PoleAt(639), 5);
    EXPECT_EQ(PuzlTzmp::PoleAt(195), -1);
}

class SkullRackTest : public testing::Test {
protected:
    void SetUp() override {
        host_.variables = {{"Pris_poeme2", 0}};
        puzzle_.Init(&host_, nullptr, 640, 480);
        puzzle_.LoadState(nullptr);
    }
    bool Frame(std::int32_t x, std::int32_t y, std::int32_t buttons, std::uint32_t step = 40) {
        host_.time += step;
        return puzzle_.Run(x, y, buttons);
    }
    // Takes the top piece of one pole and drops it into another, waiting for the fall to end.
    void Move(std::int32_t from, std::int32_t to) {
        const State& s = puzzle_.GetState();
        std::int32_t level = PuzlTzmp::kLevels - 1;
        while (s.poles[static_cast<std::size_t>(from)][static_cast<std::size_t>(level)] == -1)
            --level;
        const auto [x, y] = PointAt(s, from, level);
        ASSERT_TRUE(Frame(x, y, 0));
        ASSERT_EQ(host_.cursor, 10) << from << " -> " << to;
        ASSERT_TRUE(Frame(x, y, 1));
        ASSERT_EQ(puzzle_.GetCarry(), PuzlTzmp::Lifted);
        ASSERT_TRUE(Frame(x, 200, 0));
        ASSERT_EQ(puzzle_.GetCarry(), PuzlTzmp::Carried);
        const std::int32_t tx = 196 + 74 * to + 37;
        ASSERT_TRUE(Frame(tx, 220, 0));
        ASSERT_TRUE(Frame(tx, 220, 1));
        ASSERT_EQ(puzzle_.GetCarry(), PuzlTzmp::Falling);
        ASSERT_TRUE(Frame(tx, 220, 0, 3000));
        ASSERT_EQ(puzzle_.GetState().held, -1);
    }

    RecordingHost host_;
    PuzlTzmp puzzle_;
};

TEST_F(SkullRackTest, StartingStateAndBlock) {
    const std::vector<std::uint8_t> block = Block(puzzle_);
    const std::int32_t expected[25] = {3, 0, 2, -1, 2, 1, 0, -1, 1, 3,  2,  2, 0,
                                       0, 0, 1, 3,  2, 3, 1, 3,  1, -1, -1, -1};
    for (std::size_t i = 0; i < 25; ++i)
        EXPECT_EQ(GetLe32(block.data() + 4 * i), expected[i]) << i;
    EXPECT_TRUE(puzzle_.KeepsState());
    EXPECT_EQ(puzzle_.GetCarry(), PuzlTzmp::Carried);
    EXPECT_EQ(puzzle_.GetCarryPole(), -1);

    // Lifting pole 0's top piece empties its level and fills the hand, byte for byte.
    const auto [x, y] = PointAt(puzzle_.GetState(), 0, 2);
    EXPECT_TRUE(Frame(x, y, 0));
    EXPECT_TRUE(Frame(x, y, 1));
    EXPECT_EQ(host_.calls.back(), Sound("sound\\takeabon.wav"));
    std::vector<std::uint8_t> lifted = block;
    PutLe32(lifted.data() + 8, -1);
    PutLe32(lifted.data() + 96, 2);
    EXPECT_EQ(Block(puzzle_), lifted);
    PuzlTzmp copy;
    copy.Init(&host_, nullptr, 640, 480);
    ASSERT_TRUE(copy.CheckState(lifted.data(), lifted.size()));
    copy.LoadState(lifted.data());
    EXPECT_EQ(Block(copy), lifted);
}

TEST_F(SkullRackTest, CheckStateTable) {
    const std::vector<std::uint8_t> good = Block(puzzle_);
    ExpectBlockChecks(puzzle_, good,
                      {
                          {"an empty level", 0, -1, true},
                          {"kind 3 at the top", 92, 3, true},
                          {"kind 4 on a pole", 40, 4, false},
                          {"kind -2 on a pole", 0, -2, false},
                          {"a huge kind", 60, 0x40000000, false},
                          {"a piece in hand", 96, 1, true},
                          {"the poem in hand", 96, 4, false},
                          {"a negative hand", 96, -7, false},
                      });
}

TEST_F(SkullRackTest, LiftedPiecesAndDrops) {
    // A piece lifted and released low in its shaft falls back into its own pole.
    const auto [x, y] = PointAt(puzzle_.GetState(), 1, 2);
    EXPECT_TRUE(Frame(x, y, 0));
    EXPECT_TRUE(Frame(x, y, 1));
    EXPECT_TRUE(Frame(x, y, 0));
    EXPECT_EQ(host_.cursor, 18);
    EXPECT_TRUE(Frame(x, y, 1));
    EXPECT_EQ(puzzle_.GetCarry(), PuzlTzmp::Falling);
    EXPECT_EQ(host_.calls.back(), Sound("sound\\falinlov.wav"));
    EXPECT_TRUE(Frame(x, y, 0, 2000));
    EXPECT_EQ(puzzle_.GetState().poles[1][2], 0);
    EXPECT_EQ(puzzle_.GetState().held, -1);

    // A full pole takes no drop: the press does nothing and the piece stays held.
    const auto [x0, y0] = PointAt(puzzle_.GetState(), 0, 2);
    EXPECT_TRUE(Frame(x0, y0, 0));
    EXPECT_TRUE(Frame(x0, y0, 1));
    EXPECT_TRUE(Frame(x0, 200, 0));
    EXPECT_EQ(host_.calls.back(), Sound("sound\\friazbon.wav"));
    const std::size_t calls = host_.calls.size();
    EXPECT_TRUE(Frame(196 + 74 * 2 + 37, 220, 0));
    EXPECT_TRUE(Frame(196 + 74 * 2 + 37, 220, 1));
    EXPECT_EQ(puzzle_.GetCarry(), PuzlTzmp::Carried);
    EXPECT_EQ(puzzle_.GetCarryPole(), 2);
    EXPECT_EQ(host_.calls.size(), calls);
    EXPECT_EQ(puzzle_.GetState().held, 2);
    // Outside the drop band nothing happens either.
    EXPECT_TRUE(Frame(196 + 74 * 3 + 37, 260, 0));
    EXPECT_TRUE(Frame(196 + 74 * 3 + 37, 260, 1));
    EXPECT_EQ(puzzle_.GetCarry(), PuzlTzmp::Carried);
    // Dropped into pole 5, whose level 1 holds a piece: the second drop sound.
    EXPECT_TRUE(Frame(600, 200, 0));
    EXPECT_TRUE(Frame(600, 200, 1));
    EXPECT_EQ(host_.calls.back(), Sound("sound\\letdrop1.wav"));
}

TEST_F(SkullRackTest, AFallTimedOnTheGameClock) {
    // From y 220 (start y 220 + 67 / 2) to the bottom of an empty pole, at 0.175 pixels a millisecond.
    State s = Sorted(-1);
    s.poles[4][3] = -1;
    s.held = 3;
    std::vector<std::uint8_t> block(PuzlTzmp::kStateSize);
    for (std::size_t i = 0; i < 24; ++i)
        PutLe32(block.data() + 4 * i, s.poles[i / 4][i % 4]);
    PutLe32(block.data() + 96, 3);
    puzzle_.LoadState(block.data());
    // Pole 4 is the one with a free level; its landing y is 480 - 165.
    EXPECT_TRUE(Frame(196 + 74 * 4 + 37, 220, 0));
    host_.time = 100000;
    EXPECT_TRUE(Frame(196 + 74 * 4 + 37, 220, 1, 0));
    EXPECT_EQ(host_.calls.back(), Sound("sound\\letdrop1.wav"));
    const std::int32_t startY = 220 + 33;
    const std::int32_t landing = 480 - 165;
    const auto msToLand = static_cast<std::uint32_t>((landing - startY) / 0.175);
    EXPECT_TRUE(Frame(0 + 300, 220, 0, msToLand - 10));
    EXPECT_EQ(puzzle_.GetCarry(), PuzlTzmp::Falling);
    EXPECT_TRUE(Frame(300, 220, 0, 20));
    EXPECT_EQ(puzzle_.GetCarry(), PuzlTzmp::Carried);
    EXPECT_EQ(puzzle_.GetState().poles[4][3], 3);
}

TEST_F(SkullRackTest, TheBreakSoundFollowsTheGamesRandomNumber) {
    struct GameRandomHost : RecordingHost {
        std::uint32_t NextRandom() override { return ::NextRandom(); }
    };
    for (const auto& [previous, sound] : std::vector<std::pair<std::uint32_t, const char*>>{
             {0u, "sound\\bonbrek0.wav"}, {2u, "sound\\bonbrek1.wav"}}) {
        GameRandomHost host;
        PuzlTzmp puzzle;
        puzzle.Init(&host, nullptr, 640, 480);
        puzzle.LoadState(nullptr);
        const auto [x, y] = PointAt(puzzle.GetState(), 1, 2);
        puzzle.Run(x, y, 0);
        puzzle.Run(x, y, 1);
        puzzle.Run(x, y, 0);
        host.time = 50;
        puzzle.Run(x, y, 1);
        host.time = 5000;
        // The tick count 1000 XOR the previous result rotated right: bit 0 is bit 1 of the previous one.
        platform::VirtualClock::SetNanoseconds(std::int64_t{1000} * 1'000'000);
        SetPreviousRandom(previous);
        puzzle.Run(x, y, 0);
        EXPECT_EQ(host.calls.back(), Sound(sound));
    }
}

TEST_F(SkullRackTest, ARestoredRackUnderARunningFall) {
    // A fall into pole 0 runs, then a save's block fills that pole: the piece stays in hand.
    const auto [x, y] = PointAt(puzzle_.GetState(), 1, 2);
    EXPECT_TRUE(Frame(x, y, 0));
    EXPECT_TRUE(Frame(x, y, 1));
    EXPECT_TRUE(Frame(x, 200, 0));
    EXPECT_TRUE(Frame(233, 220, 0));
    EXPECT_TRUE(Frame(233, 220, 1));
    ASSERT_EQ(puzzle_.GetCarry(), PuzlTzmp::Falling);
    std::vector<std::uint8_t> block = Block(puzzle_);
    PutLe32(block.data() + 12, 1); // pole 0, level 3
    ASSERT_TRUE(puzzle_.CheckState(block.data(), block.size()));
    puzzle_.LoadState(block.data());
    EXPECT_TRUE(Frame(233, 220, 0, 3000));
    EXPECT_EQ(puzzle_.GetCarry(), PuzlTzmp::Carried);
    EXPECT_EQ(puzzle_.GetState().held, 0);
    EXPECT_EQ(puzzle_.GetState().poles[0], (std::array<std::int32_t, 4>{3, 0, 2, 1}));
    EXPECT_EQ(puzzle_.GetState().poles[1], (std::array<std::int32_t, 4>{2, 1, -1, -1}));
    EXPECT_EQ(GetLe32(Block(puzzle_).data() + 96), 0);
}

TEST_F(SkullRackTest, ASolutionFromTheStartingState) {
    // Found once by a search over the pure rules: 31 moves of a top piece from one pole to another.
    const std::vector<std::pair<std::int32_t, std::int32_t>> moves = {
        {0, 5}, {0, 1}, {0, 5}, {1, 0}, {2, 0}, {3, 0}, {5, 0}, {3, 5}, {3, 1}, {2, 3}, {4, 3},
        {2, 3}, {2, 4}, {5, 2}, {5, 2}, {4, 2}, {4, 2}, {4, 5}, {4, 5}, {1, 4}, {5, 1}, {5, 4},
        {1, 5}, {1, 5}, {1, 4}, {1, 4}, {5, 1}, {4, 1}, {5, 4}, {5, 1}, {5, 1}};
    for (const auto& [from, to] : moves) {
        Move(from, to);
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(PuzlTzmp::CheckRack(puzzle_.GetState()), 2);
    // The poem behind the emptied pole.
    EXPECT_TRUE(Frame(600, 450, 0));
    EXPECT_EQ(host_.cursor, 10);
    host_.time = 200000;
    EXPECT_TRUE(Frame(600, 450, 1, 0));
    EXPECT_TRUE(puzzle_.IsSolved());
    EXPECT_EQ(host_.variables["Pris_poeme2"], 1);
    EXPECT_EQ(host_.calls.back(), Sound("sound\\win.wav"));
    EXPECT_EQ(puzzle_.GetState().held, -1);
    EXPECT_TRUE(Frame(300, 300, 0, 2000));
    EXPECT_EQ(host_.cursor, 18);
    EXPECT_FALSE(Frame(300, 300, 0, 1));
    const std::vector<std::uint8_t> kept = Block(puzzle_);
    EXPECT_TRUE(puzzle_.CheckState(kept.data(), kept.size()));

    // Reopened: the poem hangs there again and can be taken again.
    puzzle_.LoadState(kept.data());
    PuzlTzmp reopened;
    reopened.Init(&host_, nullptr, 640, 480);
    reopened.LoadState(kept.data());
    host_.variables["Pris_poeme2"] = 0;
    EXPECT_FALSE(reopened.IsSolved());
    EXPECT_TRUE(reopened.Run(600, 450, 0));
    EXPECT_TRUE(reopened.Run(600, 450, 1));
    EXPECT_TRUE(reopened.IsSolved());
    EXPECT_EQ(host_.variables["Pris_poeme2"], 1);
}

TEST_F(SkullRackTest, LeavingAndTheFrame) {
    EXPECT_TRUE(Frame(10, 240, 0));
    EXPECT_EQ(host_.cursor, 15);
    EXPECT_FALSE(Frame(10, 240, 1));
    // The kind-3 bottom of the last pole cannot be lifted from the starting state's sorted-less rack.
    State s = PuzlTzmp::StartingState();
    s.poles[5] = {3, -1, -1, -1};
    EXPECT_EQ(PuzlTzmp::PickAt(s, 600, 450, nullptr, nullptr), -1);
}

} // namespace skull_rack
} // namespace puzzle_testing
