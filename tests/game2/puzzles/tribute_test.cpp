// The tribute puzzle on a recording host with scripted frames: its zones, the goods under the cursor, the
// value display, the rows, the nearest free spot, a solve, leaving with a good held, its block byte for
// byte and the checks of loaded blocks.
#include "game2/puzzles/puzl_trib.h"
#include "game2/script/le_bytes.h"
#include "tests/game2/puzzles/puzzle_host_fake.h"
#include "tests/platform/temp_folder.h"
#include "tools/world2/world2_puzzles_a.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace puzzle_testing {
namespace tribute {

using State = PuzlTrib::State;
using Glyph = PuzlTrib::Glyph;
// The host records sound calls with this backslash spelling, so the expected strings are built
// from it.
const std::string kFolder = "Data\\Special\\PuzlTrib\\";

// Points that pick each stock spot, and a point in each heap.
constexpr std::int32_t kHundredsAt[7][2] = {{240, 40},  {300, 40},  {350, 40}, {240, 100},
                                            {300, 100}, {350, 100}, {420, 40}};
// A point inside the pick cell of a twenties spot: three columns 62 apart, one listed y per row.
// Spot 5 gives column 2, row 1, so (154, 62), and the picking rule leads back to it: 3 x ((186 -
// 30) div 125) + (462 - 45) div 185 = 3 + 2.
std::pair<std::int32_t, std::int32_t> TwentiesAt(std::int32_t spot) {
    constexpr std::int32_t kRowY[3] = {30, 62, 104};
    return {30 + 62 * (spot % 3), kRowY[spot / 3]};
}
// The units lie on every second cell of a grid three wide, so a spot is doubled before it is split
// into column and row. Spot 4 is cell 8, column 2 of row 2, at (580, 116); spot 1 is cell 2, at
// (580, 30).
std::pair<std::int32_t, std::int32_t> UnitsAt(std::int32_t spot) {
    const std::int32_t cell = 2 * spot;
    constexpr std::int32_t kRowY[3] = {30, 68, 116};
    return {480 + 50 * (cell % 3), kRowY[cell / 3]};
}
// One point per heap serves for laying every kind, because a held good goes to its own row
// whatever row the cursor is over. Taking a good back does depend on the row.
constexpr std::int32_t kHeapAt[3][2] = {{300, 200}, {250, 400}, {400, 400}};

// Runs a puzzle on a recording host without any files loaded. Tests drive it frame by frame
// through Run and read the result from GetState and from the calls, cursor and variables the host
// keeps.
class TributeTest : public testing::Test {
protected:
    void SetUp() override {
        // The variable starts at 0, so the 1 that the solve test finds can only have been set
        // during the play.
        host_.variables["TributOk"] = 0;
        puzzle_.Init(&host_, nullptr, 640, 480);
    }
    // The puzzle acts when the button goes down, not while it stays down, so each press needs a
    // frame with the button up first. Without it a second press in a row would be taken for the
    // first one still held. The answer is that of the button-down frame; false means the puzzle
    // closes.
    bool Press(std::int32_t x, std::int32_t y) {
        puzzle_.Run(x, y, 0);
        return puzzle_.Run(x, y, 1);
    }
    // Takes a good from a stock point and lays it in a heap. Checking the hand after both presses
    // shows a missed pick at its own point, instead of as a wrong count later in the test.
    void Carry(std::pair<std::int32_t, std::int32_t> from, std::int32_t heap) {
        EXPECT_TRUE(Press(from.first, from.second));
        EXPECT_NE(puzzle_.GetState().held, -1) << from.first << "," << from.second;
        EXPECT_TRUE(Press(kHeapAt[heap][0], kHeapAt[heap][1]));
        EXPECT_EQ(puzzle_.GetState().held, -1);
    }

    RecordingHost host_;
    PuzlTrib puzzle_;
};

TEST(Tribute, TheStartingState) {
    const PuzlTrib puzzle;
    const State& s = puzzle.GetState();
    // The heaps are indexed by kind first, then by heap: heaps[1][0] is the number of twenties in
    // heap 0.
    for (const auto& kind : s.heaps)
        EXPECT_EQ(kind, (std::array<std::int32_t, 3>{0, 0, 0}));
    // The goods are worth 7 x 100 + 9 x 20 + 5 = 885, one more than the solution's 442 + 221 + 221
    // = 884, so one unit is left over in a solve.
    EXPECT_EQ(s.counts, (std::array<std::int32_t, 3>{7, 9, 5}));
    for (const std::uint8_t spot : s.hundredsStock)
        EXPECT_EQ(spot, 1);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(s.twentiesStock[i], 1);
        // Twenties are separate pieces numbered 0 to 8, unlike the hundreds and units, which are
        // only counted. At the start each piece lies in the spot of its own number, but play can
        // mix them.
        EXPECT_EQ(s.stockTwenties[i], static_cast<std::int32_t>(i));
    }
    for (const std::uint8_t spot : s.unitsStock)
        EXPECT_EQ(spot, 1);
    EXPECT_EQ(s.held, -1);
    EXPECT_EQ(puzzle.GetStateSize(), 220);
    EXPECT_TRUE(puzzle.KeepsState());
}

TEST(Tribute, Zones) {
    struct Case {
        std::int32_t x, y, zone;
    };
    // The cases stand on both sides of the borders. The heaps end before their far edge (454 is
    // in, 455 is out), while the outer area includes its own (615 and 455 are in, 616 and 456 are
    // out).
    const std::vector<Case> cases = {
        {185, 175, 0}, {184, 175, 3}, {185, 174, 3},  {454, 314, 0}, {455, 300, 3},  {200, 315, 1},
        {319, 400, 1}, {320, 400, 2}, {454, 454, 2},  {300, 455, 3}, {300, 456, -1}, {25, 25, 3},
        {24, 100, -1}, {615, 100, 3}, {616, 100, -1}, {100, 24, -1}, {615, 455, 3},  {0, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PuzlTrib::ZoneAt(c.x, c.y), c.zone) << c.x << "," << c.y;
}

TEST(Tribute, GoodsUnderTheCursor) {
    PuzlTrib puzzle;
    State& s = puzzle.GetState();
    // The state is set by hand, and each good put into a heap is also removed from the stock, so
    // the counts still add up.
    s.heaps[PuzlTrib::Hundreds][0] = 2;
    s.hundredsStock[0] = s.hundredsStock[1] = 0;
    s.heaps[PuzlTrib::Twenties][0] = 2;
    s.heapTwenties[0][0] = 4;
    // Piece 7 is laid after piece 4, so it alone can be picked from this row.
    s.heapTwenties[0][1] = 7;
    s.twentiesStock[4] = s.twentiesStock[7] = 0;
    s.heaps[PuzlTrib::Units][1] = 3;
    s.unitsStock[0] = s.unitsStock[1] = s.unitsStock[2] = 0;
    struct Case {
        // The field where is a heap number, or a stock spot when inStock is set. A piece number is
        // given only for twenties; the other kinds answer -1 there.
        std::int32_t x, y, kind, where, piece;
        bool inStock;
    };
    const std::vector<Case> cases = {
        // Heap 0's rows by y: hundreds below 220 (2 x 45 from 220: x < 287.5), twenties below 270 (the
        // last laid, x < 312), units (none).
        {186, 200, 0, 0, -1, false},
        {287, 219, 0, 0, -1, false},
        {288, 200, -1, -1, -1, false},
        {311, 220, 1, 0, 7, false},
        {312, 250, -1, -1, -1, false},
        {200, 270, -1, -1, -1, false},
        // Heap 1: hundreds below 360, twenties below 410, units (3 x 50 from 215: x < 340).
        {200, 359, -1, -1, -1, false},
        {200, 409, -1, -1, -1, false},
        {319, 410, 2, 1, -1, false},
        // Heap 2: empty rows.
        {400, 440, -1, -1, -1, false},
        // The hundreds' stock cells; cells 3 and 7 are spot 6, cells 4-6 spots 3-5; spots 0, 1 are empty.
        {235, 10, -1, -1, -1, false},
        {350, 40, 0, 2, -1, true},
        {400, 40, 0, 6, -1, true},
        {439, 149, 0, 6, -1, true},
        {240, 100, 0, 3, -1, true},
        {300, 100, 0, 4, -1, true},
        {350, 100, 0, 5, -1, true},
        {440, 100, -1, -1, -1, false},
        {300, 150, -1, -1, -1, false},
        // The twenties: spot 3 ((3 y - 30) div 125) + (3 x - 45) div 185; spot 4 is empty.
        {25, 25, 1, 0, 0, true},
        {199, 134, 1, 8, 8, true},
        {100, 60, -1, -1, -1, false},
        {50, 60, 1, 3, 3, true},
        {14, 60, -1, -1, -1, false},
        {100, 135, -1, -1, -1, false},
        // The units: even cells only, spot = cell / 2; spots 0-2 are empty.
        {475, 10, -1, -1, -1, false},
        {550, 10, -1, -1, -1, false},
        {475, 60, -1, -1, -1, false},
        {475, 116, 2, 3, -1, true},
        {615, 154, 2, 4, -1, true},
        {624, 100, -1, -1, -1, false},
        {625, 154, -1, -1, -1, false},
        {474, 116, -1, -1, -1, false},
    };
    for (const Case& c : cases) {
        const PuzlTrib::Item item = puzzle.ItemAt(c.x, c.y);
        EXPECT_EQ(item.kind, c.kind) << c.x << "," << c.y;
        EXPECT_EQ(item.where, c.where) << c.x << "," << c.y;
        EXPECT_EQ(item.piece, c.piece) << c.x << "," << c.y;
        EXPECT_EQ(item.inStock, c.inStock) << c.x << "," << c.y;
    }
    // A spot past its kind's count field counts as none.
    s.counts[PuzlTrib::Units] = 4;
    // Spot 4 is still marked as filled, so it is the count of 4 alone that hides it. Spot 3 is the
    // last one within the count and still answers.
    EXPECT_EQ(puzzle.ItemAt(615, 154).kind, -1);
    EXPECT_EQ(puzzle.ItemAt(475, 116).kind, 2);
}

TEST(Tribute, SixHundredsSqueezeTheirRowButNotThePicking) {
    EXPECT_EQ(PuzlTrib::RowStep(PuzlTrib::kRows[0][0], 5), 45);
    // Up to five hundreds keep the full step of 45. Beyond that the step shrinks so that the row
    // keeps its length: 5 x 41 = 205 for six goods and 6 x 34 = 204 for seven.
    EXPECT_EQ(PuzlTrib::RowStep(PuzlTrib::kRows[0][0], 6), 41);
    EXPECT_EQ(PuzlTrib::RowStep(PuzlTrib::kRows[0][0], 7), 34);
    EXPECT_EQ(PuzlTrib::RowStep(PuzlTrib::kRows[1][1], 2), 58);
    EXPECT_EQ(PuzlTrib::RowStep(PuzlTrib::kRows[1][1], 3), 32);
    // One good or none leaves no gap to divide the row by, so the full step is returned.
    EXPECT_EQ(PuzlTrib::RowStep(PuzlTrib::kRows[1][1], 1), 58);
    EXPECT_EQ(PuzlTrib::RowStep(PuzlTrib::kRows[1][0], 0), 45);
    PuzlTrib puzzle;
    State& s = puzzle.GetState();
    // Six goods are enough to make the drawn step (41) differ from the picking step (45).
    s.heaps[PuzlTrib::Hundreds][0] = 6;
    for (std::size_t i = 0; i < 6; ++i)
        s.hundredsStock[i] = 0;
    // 220 + 5.5 x 45 = 467.5 reaches past the squeezed row's 445.5.
    EXPECT_EQ(puzzle.ItemAt(450, 200).kind, 0);
}

TEST(Tribute, TheValueDisplay) {
    const PuzlTrib::Point anchor{30, 200};
    // A value of zero shows nothing at all, not even a digit 0.
    EXPECT_TRUE(PuzlTrib::ValueGlyphs(0, anchor).empty());
    // A glyph is a digit when its first field is true, else a counting mark: 2 for four hundred, 1
    // for twenty, 0 for one. The digits come first, in three places 12 apart, and zeros after the
    // first digit are kept.
    EXPECT_EQ(PuzlTrib::ValueGlyphs(400, anchor),
              (std::vector<Glyph>{
                  {true, 4, 70, 280}, {true, 0, 82, 280}, {true, 0, 94, 280}, {false, 2, 29, 199}}));
    // 442: one four-hundred, two twenties, two units along the first row, jittered by (7 c + d) mod 3.
    EXPECT_EQ(PuzlTrib::ValueGlyphs(442, anchor), (std::vector<Glyph>{{true, 4, 70, 280},
                                                                      {true, 4, 82, 280},
                                                                      {true, 2, 94, 280},
                                                                      {false, 2, 29, 199},
                                                                      {false, 1, 42, 200},
                                                                      {false, 1, 55, 201},
                                                                      {false, 0, 65, 199},
                                                                      {false, 0, 78, 200}}));
    // 5: one digit in the last place; 19 units wrap onto a second row.
    const std::vector<Glyph> five = PuzlTrib::ValueGlyphs(5, anchor);
    // One digit and five unit marks. The hundreds and tens places stay empty, so the 5 stands at x
    // = 94.
    ASSERT_EQ(five.size(), 6U);
    EXPECT_EQ(five[0], (Glyph{true, 5, 94, 280}));
    const std::vector<Glyph> nineteen = PuzlTrib::ValueGlyphs(19, anchor);
    // Two digits and nineteen unit marks, so the marks begin at index 2.
    ASSERT_EQ(nineteen.size(), 21U);
    EXPECT_EQ(nineteen[0], (Glyph{true, 1, 82, 280}));
    // The tenth mark is column 9 of row 0, the last in a row of ten. Its jitter is 63 mod 3 = 0.
    EXPECT_EQ(nineteen[2 + 9], (Glyph{false, 0, 29 + 108 + 0, 199 + 0}));
    EXPECT_EQ(nineteen[2 + 10], (Glyph{false, 0, 29 + 1, 199 + 25 + 1}));
    // Column 1 of row 1 has the jitter (7 x 1 + 1) mod 3 = 2, added to both x and y; rows are 25
    // apart.
    EXPECT_EQ(nineteen[2 + 11], (Glyph{false, 0, 29 + 12 + 2, 199 + 25 + 2}));
}

TEST(Tribute, TheNearestFreeSpot) {
    PuzlTrib puzzle;
    State& s = puzzle.GetState();
    // With every spot filled there is nowhere to put a good, and the answer is -1.
    EXPECT_EQ(puzzle.NearestFreeSpot(PuzlTrib::Hundreds, 300, 80), -1);
    // Hundreds spots 0 and 1 measured at (265, 45) and (315, 45): a tie goes to the first.
    s.hundredsStock[0] = s.hundredsStock[1] = 0;
    // At x = 290 both spots are 25 away. One pixel further right it is 26 against 24, and spot 1
    // wins.
    EXPECT_EQ(puzzle.NearestFreeSpot(PuzlTrib::Hundreds, 290, 45), 0);
    EXPECT_EQ(puzzle.NearestFreeSpot(PuzlTrib::Hundreds, 291, 45), 1);
    // Spot 6 measured at (415, 45), spot 3 at (265, 120).
    s.hundredsStock[6] = s.hundredsStock[3] = 0;
    // There is no limit on the distance: this point is 185 pixels away from spot 6 and still gets
    // it.
    EXPECT_EQ(puzzle.NearestFreeSpot(PuzlTrib::Hundreds, 600, 45), 6);
    EXPECT_EQ(puzzle.NearestFreeSpot(PuzlTrib::Hundreds, 260, 400), 3);
    // Twenties at their drawn positions.
    s.twentiesStock[0] = s.twentiesStock[8] = 0;
    EXPECT_EQ(puzzle.NearestFreeSpot(PuzlTrib::Twenties, 500, 400), 8);
    EXPECT_EQ(puzzle.NearestFreeSpot(PuzlTrib::Twenties, 0, 0), 0);
    // Units k at (500 + 50 (2 k mod 3), 35 + 47 (2 k div 3)): 1 at (600, 35), 2 at (550, 82).
    s.unitsStock[1] = s.unitsStock[2] = 0;
    EXPECT_EQ(puzzle.NearestFreeSpot(PuzlTrib::Units, 600, 40), 1);
    EXPECT_EQ(puzzle.NearestFreeSpot(PuzlTrib::Units, 550, 80), 2);
    // The squared distances are 25 x 25 + 23 x 23 = 1154 to spot 1 and 25 x 25 + 24 x 24 = 1201 to
    // spot 2.
    EXPECT_EQ(puzzle.NearestFreeSpot(PuzlTrib::Units, 575, 58), 1);
}

TEST_F(TributeTest, CursorsAndActions) {
    // The stock: a filled spot under the cursor; a press takes it.
    puzzle_.Run(25, 25, 0);
    EXPECT_EQ(host_.cursor, 10);
    puzzle_.Run(150, 150, 0);
    // (150, 150) is inside the play area but just below the twenties' cells, so there is nothing
    // to take. (10, 10) below is outside the area, where a press leaves the puzzle, and has its
    // own cursor.
    EXPECT_EQ(host_.cursor, 0);
    puzzle_.Run(10, 10, 0);
    EXPECT_EQ(host_.cursor, 15);
    EXPECT_TRUE(Press(kHundredsAt[6][0], kHundredsAt[6][1]));
    // The held code is -1 for an empty hand, 0 to 8 for that twenties piece, 9 for a hundred and
    // 10 for a unit.
    EXPECT_EQ(puzzle_.GetState().held, 9);
    EXPECT_EQ(puzzle_.GetState().hundredsStock[6], 0);
    puzzle_.Run(100, 300, 0);
    EXPECT_EQ(host_.cursor, 18);
    // Laid into heap 2, then taken back from it and dropped on the stock: the nearest free spot.
    EXPECT_TRUE(Press(400, 360));
    EXPECT_EQ(puzzle_.GetState().heaps[0][2], 1);
    puzzle_.Run(360, 355, 0);
    EXPECT_EQ(host_.cursor, 10);
    EXPECT_TRUE(Press(360, 355));
    EXPECT_EQ(puzzle_.GetState().held, 9);
    EXPECT_EQ(puzzle_.GetState().heaps[0][2], 0);
    // The press is far from the hundreds' stock, but spot 6 is the only free one of that kind, so
    // the good returns there.
    EXPECT_TRUE(Press(100, 400));
    EXPECT_EQ(puzzle_.GetState().hundredsStock[6], 1);
    // Twenties: laid in order, the last laid taken first, and back into the stock's spot near the press.
    const auto t2 = TwentiesAt(2), t5 = TwentiesAt(5);
    Carry(t2, 0);
    Carry(t5, 0);
    EXPECT_EQ(puzzle_.GetState().heaps[1][0], 2);
    EXPECT_EQ(puzzle_.GetState().heapTwenties[0][0], 2);
    EXPECT_EQ(puzzle_.GetState().heapTwenties[0][1], 5);
    // This point is in heap 0's middle row, from y = 220 to 269, which holds the twenties.
    EXPECT_TRUE(Press(230, 250));
    EXPECT_EQ(puzzle_.GetState().held, 5);
    EXPECT_EQ(puzzle_.GetState().heaps[1][0], 1);
    EXPECT_TRUE(Press(t2.first, t2.second));
    EXPECT_EQ(puzzle_.GetState().held, -1);
    EXPECT_EQ(puzzle_.GetState().twentiesStock[2], 1);
    // Spot and piece part here: spot 2 now holds piece 5, while piece 2 still lies in heap 0. Code
    // that takes a spot's number for its piece would go wrong from this point on.
    EXPECT_EQ(puzzle_.GetState().stockTwenties[2], 5);
    // Units.
    Carry(UnitsAt(4), 1);
    EXPECT_EQ(puzzle_.GetState().heaps[2][1], 1);
    EXPECT_EQ(puzzle_.GetState().unitsStock[4], 0);
    // A press on an empty heap row or an empty stock cell does nothing.
    host_.calls.clear();
    EXPECT_TRUE(Press(400, 200));
    EXPECT_TRUE(Press(100, 140));
    EXPECT_TRUE(host_.calls.empty());
    // The sounds.
    puzzle_.LoadState(nullptr);
    host_.calls.clear();
    Carry({kHundredsAt[0][0], kHundredsAt[0][1]}, 0);
    Carry(TwentiesAt(0), 0);
    Carry(UnitsAt(0), 0);
    // The unit is taken back from heap 0's lowest row and then dropped on the stock, which shows
    // that heap and stock use the same pair of sounds.
    EXPECT_TRUE(Press(220, 290));
    EXPECT_TRUE(Press(UnitsAt(0).first, UnitsAt(0).second));
    std::vector<std::string> expected;
    // A dg_ sound belongs to taking a good and a dp_ sound to laying it down; the second part of
    // the name goes by kind: jag for hundreds, coton for twenties, shell for units.
    for (const char* name :
         {"dg_jag", "dp_jag", "dg_coton", "dp_coton", "dg_shell", "dp_shell", "dg_shell", "dp_shell"})
        expected.push_back("sound " + kFolder + "sound\\" + name + ".wav");
    EXPECT_EQ(host_.calls, expected);
}

TEST_F(TributeTest, ASolveByPresses) {
    // 3, 7, 2 / 2, 1, 1 / 2, 1, 1 hundreds, twenties and units: 442, 221, 221.
    const std::array<std::array<std::int32_t, 3>, 3> shares = {{{3, 7, 2}, {2, 1, 1}, {2, 1, 1}}};
    // These counters run on across the heaps, because each carry empties its stock spot and the
    // next one must start from a filled spot.
    std::int32_t hundreds = 0, twenties = 0, units = 0;
    for (std::int32_t heap = 0; heap < 3; ++heap) {
        const auto& share = shares[static_cast<std::size_t>(heap)];
        for (std::int32_t i = 0; i < share[0]; ++i, ++hundreds)
            Carry({kHundredsAt[hundreds][0], kHundredsAt[hundreds][1]}, heap);
        for (std::int32_t i = 0; i < share[1]; ++i, ++twenties)
            Carry(TwentiesAt(twenties), heap);
        for (std::int32_t i = 0; i < share[2]; ++i, ++units)
            Carry(UnitsAt(units), heap);
    }
    EXPECT_EQ(puzzle_.HeapValue(0), 442);
    EXPECT_EQ(puzzle_.HeapValue(1), 221);
    EXPECT_EQ(puzzle_.HeapValue(2), 221);
    // Laying the last good does not solve the puzzle by itself; the heaps are compared on the next
    // frame.
    EXPECT_FALSE(puzzle_.IsSolved());
    host_.time = 500;
    host_.playing.insert(kFolder + "sound\\win.wav");
    // The button is still down from the last carry, so this frame at a point outside the area is
    // no new press and does not leave. It only lets the puzzle notice the solve at time 500.
    EXPECT_TRUE(puzzle_.Run(10, 10, 1));
    EXPECT_TRUE(puzzle_.IsSolved());
    EXPECT_EQ(host_.calls.back(), "sound " + kFolder + "sound\\win.wav");
    EXPECT_EQ(host_.variables["TributOk"], 1);
    // Solved, presses do nothing; open while the sound plays, then two seconds.
    host_.time = 9000;
    // The same press would leave an unsolved puzzle. Here the time is long past the two seconds,
    // and the playing sound alone keeps it open.
    EXPECT_TRUE(Press(10, 10));
    host_.playing.clear();
    // The wait counts from the solve at 500, not from the end of the sound. 2500 is exactly two
    // seconds later and still open; 2501 closes.
    host_.time = 2500;
    EXPECT_TRUE(puzzle_.Run(10, 10, 0));
    host_.time = 2501;
    EXPECT_FALSE(puzzle_.Run(10, 10, 0));
}

TEST_F(TributeTest, LeavingWithAGoodHeldKeepsIt) {
    // The button held at entry does not act.
    EXPECT_TRUE(puzzle_.Run(25, 25, 1));
    EXPECT_EQ(puzzle_.GetState().held, -1);
    EXPECT_TRUE(Press(25, 25));
    EXPECT_EQ(puzzle_.GetState().held, 0);
    // A press outside the area closes the puzzle even with a good in hand, and the good is not put
    // back first.
    EXPECT_FALSE(Press(620, 100));
    std::vector<std::uint8_t> block(220);
    puzzle_.SaveState(block.data());
    ASSERT_TRUE(puzzle_.CheckState(block.data(), block.size()));
    PuzlTrib again;
    again.LoadState(block.data());
    EXPECT_EQ(again.GetState().held, 0);
    // The piece is recorded only as held. Were its spot still filled too, the block would contain
    // it twice and fail the check.
    EXPECT_EQ(again.GetState().twentiesStock[0], 0);
}

void PutLe(std::vector<std::uint8_t>& block, std::size_t at, std::int32_t value) {
    PutLe32(block.data() + at, value);
}

// The starting state written out by hand, not through SaveState, so that the two can be compared.
// For each kind in turn come three heap counts and the count field, 16 bytes together, which puts
// the count fields at 12, 28 and 44.
std::vector<std::uint8_t> StartingBlock() {
    std::vector<std::uint8_t> block(220, 0);
    PutLe(block, 12, 7);
    PutLe(block, 28, 9);
    PutLe(block, 44, 5);
    // One byte per stock spot: hundreds from 48, twenties from 55, units from 64. Bytes 69 to 71
    // are reserved and stay 0.
    for (std::size_t i = 48; i < 69; ++i)
        block[i] = 1;
    // The pieces in the twenties' stock spots. Before them, from 72, stand the three heaps' lists
    // of nine pieces each, 36 bytes a heap, so heap 1 starts at 108 and heap 2 at 144.
    for (std::size_t i = 0; i < 9; ++i)
        PutLe(block, 180 + 4 * i, static_cast<std::int32_t>(i));
    PutLe(block, 216, -1);
    return block;
}

TEST_F(TributeTest, TheBlockByteForByte) {
    // The filling is not zero, so a byte that SaveState left unwritten, the reserved ones
    // included, would show up.
    std::vector<std::uint8_t> block(220, 0xCC);
    puzzle_.SaveState(block.data());
    EXPECT_EQ(block, StartingBlock());
    Carry({kHundredsAt[0][0], kHundredsAt[0][1]}, 0);
    Carry(TwentiesAt(4), 1);
    Carry(TwentiesAt(2), 1);
    EXPECT_TRUE(Press(UnitsAt(1).first, UnitsAt(1).second));
    std::vector<std::uint8_t> expected = StartingBlock();
    PutLe(expected, 0, 1);
    // Twenties start at 16, so heap 1's count is at 20. Its list at 108 keeps the order of laying,
    // 4 and then 2.
    PutLe(expected, 20, 2);
    expected[48] = 0;
    expected[55 + 4] = 0;
    expected[55 + 2] = 0;
    expected[64 + 1] = 0;
    PutLe(expected, 108, 4);
    PutLe(expected, 112, 2);
    // The unit is still in hand when the block is saved, with the code 10.
    PutLe(expected, 216, 10);
    puzzle_.SaveState(block.data());
    EXPECT_EQ(block, expected);
    // Through a load: the same bytes; the reserved bytes are ignored.
    block[69] = block[70] = block[71] = 0x77;
    ASSERT_TRUE(puzzle_.CheckState(block.data(), block.size()));
    PuzlTrib again;
    again.LoadState(block.data());
    std::vector<std::uint8_t> back(220, 0xCC);
    again.SaveState(back.data());
    // The comparison is with the block before its reserved bytes were changed: the 0x77 bytes do
    // not come back, and zeros are written in their place.
    EXPECT_EQ(back, expected);
}

TEST(Tribute, CheckState) {
    const PuzlTrib puzzle;
    const std::vector<std::uint8_t> good = StartingBlock();
    EXPECT_TRUE(puzzle.CheckState(good.data(), good.size()));
    // The length must be exactly 220. The vector has no byte 221, so a wrong length has to be
    // refused before the block is read that far.
    EXPECT_FALSE(puzzle.CheckState(good.data(), 221));
    EXPECT_FALSE(puzzle.CheckState(nullptr, 0));
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
        bool accepted;
    };
    // For each kind, heaps, stock and hand must add up to the count field, and each twenties piece
    // must occur exactly once. The negative count is paired with a spot byte of 2 so that the sum
    // is still 6 + 2 - 1 = 7; a check of the sum alone would let it pass.
    const std::vector<Case> cases = {
        {"a count field", [](auto& b) { PutLe(b, 12, 8); }, false},
        {"the twenties' count field", [](auto& b) { PutLe(b, 28, 10); }, false},
        {"the units' count field", [](auto& b) { PutLe(b, 44, 0); }, false},
        {"a hundreds piece moved to a heap", [](auto& b) { PutLe(b, 4, 1), b[48] = 0; }, true},
        {"a hundreds piece twice", [](auto& b) { PutLe(b, 4, 1); }, false},
        {"a hundreds piece missing", [](auto& b) { b[50] = 0; }, false},
        {"a hundreds piece held", [](auto& b) { b[50] = 0, PutLe(b, 216, 9); }, true},
        {"a negative heap count", [](auto& b) { PutLe(b, 8, -1), b[48] = 2; }, false},
        {"a heap count past its list", [](auto& b) { PutLe(b, 16, 10); }, false},
        {"a twenty moved to a heap", [](auto& b) { PutLe(b, 24, 1), PutLe(b, 144, 3), b[55 + 3] = 0; }, true},
        {"a twenty twice", [](auto& b) { PutLe(b, 24, 1), PutLe(b, 144, 3); }, false},
        {"a twenty out of range", [](auto& b) { PutLe(b, 24, 1), PutLe(b, 144, 9), b[55 + 3] = 0; }, false},
        {"a list entry past the count is free", [](auto& b) { PutLe(b, 148, 99); }, true},
        {"a twenty held", [](auto& b) { b[55 + 8] = 0, PutLe(b, 216, 8); }, true},
        {"a twenty held and in the stock", [](auto& b) { PutLe(b, 216, 8); }, false},
        {"the stock's pieces swapped", [](auto& b) { PutLe(b, 180, 1), PutLe(b, 184, 0); }, true},
        {"a stock piece twice", [](auto& b) { PutLe(b, 180, 1); }, false},
        {"an empty spot's piece is free", [](auto& b) { b[55] = 0, PutLe(b, 216, 0), PutLe(b, 180, 42); },
         true},
        {"a units piece held", [](auto& b) { b[64] = 0, PutLe(b, 216, 10); }, true},
        {"a units piece too many", [](auto& b) { PutLe(b, 32, 1); }, false},
        {"a held code of 11", [](auto& b) { PutLe(b, 216, 11); }, false},
        {"a held code of -2", [](auto& b) { PutLe(b, 216, -2); }, false},
        {"the reserved bytes", [](auto& b) { b[69] = b[70] = b[71] = 0xFF; }, true},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy, so no change carries over into the next.
        std::vector<std::uint8_t> block = good;
        c.change(block);
        EXPECT_EQ(puzzle.CheckState(block.data(), block.size()), c.accepted) << c.name;
    }
}

TEST(TributeFiles, ReopenedSolvedAndAMissingBank) {
    testing_files::TempFolder folder;
    testing_files::WorkingFolder working(folder.Path());
    // The path is relative, so the temporary folder must already be the working folder here.
    Velkgen::World2::WriteTributeFolder("Data/Special/PuzlTrib");
    RecordingHost host;
    PuzlTrib solved;
    State& s = solved.GetState();
    // The rows are kinds and the columns heaps, the other way round from the shares in the solve
    // test. Only the heaps are set and the stock stays full: CheckState would refuse such a block,
    // but the solve looks at the heaps' values alone.
    s.heaps = {{{3, 2, 2}, {7, 1, 1}, {2, 1, 1}}};
    std::vector<std::uint8_t> block(220);
    solved.SaveState(block.data());
    PuzlTrib puzzle;
    puzzle.Init(&host, nullptr, 640, 480);
    ASSERT_TRUE(puzzle.Enter(block.data()));
    EXPECT_EQ(host.calls.front(), "music puzztrib 111 -1");
    EXPECT_TRUE(puzzle.Run(300, 300, 0));
    EXPECT_TRUE(puzzle.IsSolved());
    puzzle.Leave();
    EXPECT_EQ(host.calls.back(), "clearMusic 1");
    ASSERT_TRUE(puzzle.Enter(block.data()));
    // Entering clears the solved flag even for a block with the right heaps; it takes a frame to
    // find the solve again.
    EXPECT_FALSE(puzzle.IsSolved());
    puzzle.Leave();
    std::filesystem::remove("Data/Special/PuzlTrib/dig9.spr");
    // One missing digit bank is enough to make Enter fail. Leave is called after that as well, so
    // it must cope with a puzzle that was only partly entered.
    EXPECT_FALSE(puzzle.Enter(nullptr));
    puzzle.Leave();
}

} // namespace tribute
} // namespace puzzle_testing
