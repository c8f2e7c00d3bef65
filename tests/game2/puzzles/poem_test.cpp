// The poem on a recording host with a small inventory: the joins at the edges of their windows, the
// clamps, the bottom half, the labels, the state block and its checks, and scripted visits with the
// inventory before and after.
#include "game2/puzzles/puzl_poem.h"
#include "game2/script/le_bytes.h"
#include "tests/game2/puzzles/block_check_cases.h"
#include "tests/game2/puzzles/puzzle_host_fake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace puzzle_testing {
namespace poem {

// The recording host with an inventory of names, the selected one in hand.
class InventoryHost : public RecordingHost {
public:
    // Ids are 100 plus the name's place in items, so with KEY as the sole item it is object 100.
    // Nothing in hand, or a name that items lacks, gives -1. The comparison is exact, letter case
    // included.
    std::int32_t SelectedObjectId() override {
        const auto found = std::find(items.begin(), items.end(), selected);
        return selected.empty() || found == items.end()
                   ? -1
                   : 100 + static_cast<std::int32_t>(found - items.begin());
    }
    // The erase compares against selected, so the selection is cleared only after it.
    void RemoveSelectedObject() override {
        items.erase(std::remove(items.begin(), items.end(), selected), items.end());
        selected.clear();
    }
    // A name already held is not added twice. New names go to the end, so a list of items compared
    // in a test also checks the order in which the puzzle handed them over.
    void AddObject(const char* name) override {
        if (std::find(items.begin(), items.end(), name) == items.end())
            items.emplace_back(name);
    }
    // The slide and the marked text go into the same list as the sounds, so a test can check their
    // order relative to one another.
    void SlideOutIconBar() override { Record("slideOut"); }
    void MarkText(std::int32_t entry) override { Record("mark " + std::to_string(entry)); }

    // Stands in for the player's inventory. Tests fill it before opening the poem and read it
    // again after the poem has closed.
    std::vector<std::string> items;
};

std::string Sound(const char* name) {
    return std::string("sound Data\\Special\\PuzlPoem\\") + name;
}

// dx and dy are half 1's position minus half 0's. All three placements share the window -10 to 5
// for dx, while dy may miss the snapped offset by 10 either way: -83 to -63 around -73, -10 to 10
// around 0, and 68 to 88 around 78. Both ends count as inside.
TEST(Poem, JoinWindows) {
    struct Case {
        std::int32_t dx, dy, join, snapped;
    };
    // The pairs sit on the last value inside a window and the first one outside it, so a bound
    // moved by one fails. A miss expects join 0 and the snapped offset still 0.
    const std::vector<Case> cases = {
        {-10, -83, 1, -73}, {5, -63, 1, -73}, {0, -84, 0, 0}, {0, -62, 0, 0},   {-10, -10, 2, 0},
        {5, 10, 2, 0},      {0, -11, 0, 0},   {0, 11, 0, 0},  {-10, 68, 3, 78}, {5, 88, 3, 78},
        {0, 67, 0, 0},      {0, 89, 0, 0},    {-11, 0, 0, 0}, {6, 0, 0, 0},     {6, 78, 0, 0},
    };
    for (const Case& c : cases) {
        std::int32_t snapped = 0;
        EXPECT_EQ(PuzlPoem::JoinAt(c.dx, c.dy, &snapped), c.join) << c.dx << "," << c.dy;
        EXPECT_EQ(snapped, c.snapped) << c.dx << "," << c.dy;
    }
}

TEST(Poem, ClampsBoxesAndLabels) {
    struct ClampCase {
        std::int32_t half, x, y, cx, cy;
    };
    // The limits keep a whole half on the 640 by 480 screen. Half 0 extends 220 to the left of its
    // x, so x runs from 220 to 639; half 1 extends 260 to the right, so x ends at 379, as 379 +
    // 260 = 639. For both, y runs from 140 to 339.
    const std::vector<ClampCase> clamps = {
        {0, 219, 139, 220, 140}, {0, 640, 340, 639, 339}, {0, 400, 200, 400, 200},
        {1, -1, 500, 0, 339},    {1, 380, -40, 379, 140}, {1, 379, 339, 379, 339},
    };
    for (const ClampCase& c : clamps) {
        std::int32_t x = c.x, y = c.y;
        PuzlPoem::Clamp(c.half, x, y);
        EXPECT_EQ(x, c.cx);
        EXPECT_EQ(y, c.cy);
    }
    // Half 0 covers x - 220 to x, half 1 x to x + 260, both y - 140 to y + 140.
    EXPECT_TRUE(PuzlPoem::HalfHolds(0, 300, 240, 80, 100));
    // The box edges are inclusive: with half 0 at x 300 its left edge is 300 - 220 = 80, so 80 is
    // held and 79 is not.
    EXPECT_FALSE(PuzlPoem::HalfHolds(0, 300, 240, 79, 100));
    EXPECT_FALSE(PuzlPoem::HalfHolds(0, 300, 240, 301, 240));
    EXPECT_TRUE(PuzlPoem::HalfHolds(1, 300, 240, 560, 380));
    EXPECT_FALSE(PuzlPoem::HalfHolds(1, 300, 240, 561, 380));
    EXPECT_FALSE(PuzlPoem::HalfHolds(1, 300, 240, 400, 381));

    const std::array<std::int32_t, 6> messages = {60, 61, 62, 63, 64, 65};
    for (std::size_t i = 0; i < kPoemLabels.size(); ++i) {
        const PoemLabel& l = kPoemLabels[i];
        const auto n = static_cast<std::int32_t>(i);
        EXPECT_EQ(l.message, messages[i]);
        // Both corners of a label's window belong to it, which makes its four limits inclusive.
        EXPECT_EQ(PuzlPoem::LabelAt(l.dxLow, l.dyLow), n);
        EXPECT_EQ(PuzlPoem::LabelAt(l.dxHigh, l.dyHigh), n);
        // One step outside is only required not to give this label, since a neighbouring label's
        // window may begin there.
        EXPECT_NE(PuzlPoem::LabelAt(l.dxLow - 1, l.dyLow), n);
        EXPECT_NE(PuzlPoem::LabelAt(l.dxHigh, l.dyHigh + 1), n);
    }
    EXPECT_EQ(PuzlPoem::LabelAt(-193, -99), 0);
    EXPECT_EQ(PuzlPoem::LabelAt(70, 0), 5); // label 3's x window, label 5's y window
    EXPECT_EQ(PuzlPoem::LabelAt(0, 0), -1);
}

class PoemTest : public testing::Test {
protected:
    // The inventory and the object in hand must be set before LoadState, because a null block
    // makes the puzzle take its halves from them. A new puzzle is made on each call, so a test may
    // open several in a row, but the host's recorded calls are left for the test to clear.
    void Open(const char* selected, std::vector<std::string> items) {
        host_.items = std::move(items);
        host_.selected = selected;
        puzzle_ = std::make_unique<PuzlPoem>();
        puzzle_->Init(&host_, nullptr, 640, 480);
        puzzle_->LoadState(nullptr);
    }
    bool Frame(std::int32_t x, std::int32_t y, std::int32_t buttons) { return puzzle_->Run(x, y, buttons); }
    // The frame with the button up makes the next one a fresh press. It also moves a dragged half
    // to the new point, so the press then drops it there. Only the result of the press is
    // returned.
    bool Click(std::int32_t x, std::int32_t y) {
        Frame(x, y, 0);
        return Frame(x, y, 1);
    }
    // Picks half 1 at (400, 240) from its starting place and drops it where dx and dy are as given.
    void DragHalf1To(std::int32_t dx, std::int32_t dy) {
        // A failed ASSERT here leaves only this helper, and the calling test goes on with its own
        // checks.
        ASSERT_TRUE(Click(400, 240));
        ASSERT_EQ(puzzle_->GetDragged(), 1);
        // Half 1 starts at x 320 and is gripped at 400, so the cursor stays 80 to the right of its
        // x. With half 0 at 270 and dx -10, the drop is at 340 and half 1 lands at 260.
        const std::int32_t x = puzzle_->GetState().x[0] + dx + 80;
        const std::int32_t y = puzzle_->GetState().y[0] + dy;
        ASSERT_TRUE(Click(x, y));
    }
    std::vector<std::uint8_t> Block() const {
        // The filler 0xee reveals any byte that SaveState leaves unwritten, including the two
        // after the presence flags.
        std::vector<std::uint8_t> block(PuzlPoem::kStateSize, 0xee);
        puzzle_->SaveState(block.data());
        return block;
    }

    // Declared before the puzzle, which keeps a pointer to it, so that the host is destroyed last.
    InventoryHost host_;
    std::unique_ptr<PuzlPoem> puzzle_;
};

TEST_F(PoemTest, JoinsAtTheEdgesOfTheirWindows) {
    struct Case {
        std::int32_t dx, dy;
        std::int32_t join;
        const char* sound; // null: silent
    };
    // The sound depends on how the drop misses. With dx inside its window but dy outside all
    // three, the drop sound plays; with dx outside, as in the last two cases, nothing is heard,
    // even where dy alone would fit.
    const std::vector<Case> cases = {
        {-10, -83, 1, "sound\\plugpoem.wav"},
        {5, -63, 1, "sound\\plugpoem.wav"},
        {-10, -10, 2, "sound\\plugpoem.wav"},
        {5, 10, 2, "sound\\plugpoem.wav"},
        {0, 68, 3, "sound\\plugpoem.wav"},
        {0, 88, 3, "sound\\plugpoem.wav"},
        {0, 40, 0, "sound\\droppoem.wav"},
        {5, -84, 0, "sound\\droppoem.wav"},
        {-11, 0, 0, nullptr},
        {6, 78, 0, nullptr},
    };
    // Indexed by join. Entry 0 is a filler, since the snap is checked only for joined cases.
    const std::int32_t snaps[4] = {0, -73, 0, 78};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        Open("", {});
        // Drops whatever opening recorded, so that the first call is the sound of picking up the
        // half.
        host_.calls.clear();
        DragHalf1To(c.dx, c.dy);
        const PuzlPoem::State& s = puzzle_->GetState();
        EXPECT_EQ(puzzle_->GetDragged(), -1);
        EXPECT_EQ(s.join, c.join);
        ASSERT_GE(host_.calls.size(), 1u);
        EXPECT_EQ(host_.calls[0], Sound("sound\\pickpoem.wav"));
        if (c.sound == nullptr) {
            EXPECT_EQ(host_.calls.size(), 1u);
            // Without a join the half stays exactly where it was let go, relative to half 0's
            // starting place at (270, 240).
            EXPECT_EQ(s.x[1], 270 + c.dx);
            EXPECT_EQ(s.y[1], 240 + c.dy);
            continue;
        }
        EXPECT_EQ(host_.calls[1], Sound(c.sound));
        if (c.join != 0) {
            // Snapped onto the other half and the joined text marked.
            EXPECT_EQ(s.x[1], s.x[0]);
            // Checks the exact offset of the placement and not the dropped one: a drop at dy -83
            // or -63 ends at -73 either way.
            EXPECT_EQ(s.y[1] - s.y[0], snaps[c.join]);
            ASSERT_EQ(host_.calls.size(), 3u);
            EXPECT_EQ(host_.calls[2], "mark 27");
        } else {
            EXPECT_EQ(host_.calls.size(), 2u);
        }
    }
}

TEST_F(PoemTest, DraggingHalfZeroSnapsItToHalfOne) {
    Open("", {});
    // Half 0 picked at (200, 240), moved so that half 1 lies 78 below it give or take.
    ASSERT_TRUE(Click(200, 240));
    ASSERT_EQ(puzzle_->GetDragged(), 0);
    // Half 0 moves by 53 and -80 from (270, 240) to (323, 160). Half 1 at (320, 240) is then at dx
    // -3 and dy 80, inside the third window. The dragged half is the one that snaps, so half 0
    // goes to x 320 and y 162 while half 1 stays.
    ASSERT_TRUE(Click(200 + 50 + 3, 240 - 80));
    const PuzlPoem::State& s = puzzle_->GetState();
    EXPECT_EQ(s.join, 3);
    EXPECT_EQ(s.x[0], 320);
    EXPECT_EQ(s.y[0], 240 - 78);
}

TEST_F(PoemTest, TheBottomHalfChangesWhenTheBoxesPart) {
    Open("POEME3_2", {"POEME3_2"});
    EXPECT_EQ(puzzle_->GetState().bottom, 0);
    // Half 0 (the bottom) dragged right by 10 still overlaps half 1: it stays the bottom.
    ASSERT_TRUE(Click(300, 240));
    ASSERT_EQ(puzzle_->GetDragged(), 0);
    // Picking up either half of a joined poem undoes the join at once, before it has moved.
    EXPECT_EQ(puzzle_->GetState().join, 0);
    ASSERT_TRUE(Frame(310, 240, 0));
    EXPECT_EQ(puzzle_->GetState().bottom, 0);
    // Left of half 1's left edge the boxes part: half 0 is drawn on top from now on.
    ASSERT_TRUE(Frame(299, 240, 0));
    EXPECT_EQ(puzzle_->GetState().x[0], 318);
    EXPECT_EQ(puzzle_->GetState().bottom, 1);
    // Dropped joined; where both hold the cursor, the half on top (now half 0) is under it.
    ASSERT_TRUE(Frame(299, 240, 1));
    EXPECT_EQ(puzzle_->GetState().join, 2);
    // The drop at dx 1 snaps half 0 back to x 319, so column 319 lies in both boxes and the top
    // half wins. Column 320 is only in half 1.
    EXPECT_EQ(puzzle_->HalfAt(319, 240), 0);
    EXPECT_EQ(puzzle_->HalfAt(320, 240), 1);
}

TEST_F(PoemTest, ScriptedVisits) {
    struct Step {
        std::int32_t x, y, buttons;
        const char* select; // an object taken in hand before the frame, or null
    };
    struct Case {
        const char* what;
        const char* selected;
        std::vector<std::string> before;
        std::vector<Step> steps;
        std::array<bool, 2> present;
        std::int32_t join;
        std::vector<std::string> after;
    };
    // The point (10, 10) is above both halves at their starting places, whose boxes begin at y
    // 100. The frame with the button up comes first so that the press closing the poem is a fresh
    // one.
    const Step leave0 = {10, 10, 0, nullptr};
    const Step leave1 = {10, 10, 1, nullptr};
    // Each visit runs until its last step closes the poem. Unjoined halves return as separate
    // objects, joined ones as the single object of their placement. An opening without a half in
    // hand supplies both. The lower-case poeme3_1 is recognised too, and comes back under its
    // upper-case name.
    const std::vector<Case> cases = {
        {"opened from the command line", "", {}, {leave0, leave1}, {true, true}, 0, {"POEME1", "POEME2"}},
        {"half 1 only", "POEME2", {"KEY", "POEME2"}, {leave0, leave1}, {false, true}, 0, {"KEY", "POEME2"}},
        {"half 1, then half 0 from the inventory",
         "POEME2",
         {"POEME1", "POEME2"},
         {{320, 240, 0, "POEME1"}, {320, 240, 1, nullptr}, {320, 240, 0, nullptr}, leave0, leave1},
         {true, true},
         0,
         {"POEME1", "POEME2"}},
        {"joined in placement 2",
         "",
         {},
         {{400, 240, 0, nullptr},
          {400, 240, 1, nullptr},
          {350, 240, 0, nullptr},
          {350, 240, 1, nullptr},
          leave0,
          leave1},
         {true, true},
         2,
         {"POEME3_2"}},
        {"a joined half picked up again",
         "POEME3_2",
         {"POEME3_2"},
         {{400, 240, 0, nullptr},
          {400, 240, 1, nullptr},
          {500, 240, 0, nullptr},
          {500, 240, 1, nullptr},
          leave0,
          leave1},
         {true, true},
         0,
         {"POEME1", "POEME2"}},
        {"reopened joined in placement 3",
         "POEME3_3",
         {"POEME3_3"},
         {leave0, leave1},
         {true, true},
         3,
         {"POEME3_3"}},
        {"reopened joined in placement 1",
         "poeme3_1",
         {"poeme3_1"},
         {leave0, leave1},
         {true, true},
         1,
         {"POEME3_1"}},
        {"another object in hand",
         "KEY",
         {"KEY"},
         {leave0, leave1},
         {true, true},
         0,
         {"KEY", "POEME1", "POEME2"}},
        // While a half is dragged the cursor never leaves: the press drops it.
        {"no leaving while dragging",
         "POEME1",
         {"POEME1"},
         {{200, 240, 0, nullptr},
          {200, 240, 1, nullptr},
          {10, 10, 0, nullptr},
          {10, 10, 1, nullptr},
          {630, 470, 0, nullptr},
          {630, 470, 1, nullptr}},
         {true, false},
         0,
         {"POEME1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.selected, c.before);
        bool open = true;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            // Closing too early stops the case and names the step, so only the last frame may
            // return false.
            ASSERT_TRUE(open) << "closed before step " << i;
            // Null leaves the hand as it is; a name replaces it just before the frame, as if the
            // player had chosen the object from the inventory.
            if (c.steps[i].select != nullptr)
                host_.selected = c.steps[i].select;
            open = Frame(c.steps[i].x, c.steps[i].y, c.steps[i].buttons);
        }
        EXPECT_FALSE(open);
        EXPECT_EQ(puzzle_->GetState().present, c.present);
        EXPECT_EQ(puzzle_->GetState().join, c.join);
        EXPECT_EQ(host_.items, c.after);
    }
}

TEST_F(PoemTest, TheHalfInHandAndTheCursor) {
    Open("POEME2", {"POEME1", "POEME2"});
    // Opening takes the half in hand out of the inventory, while the other one stays there until
    // it is used.
    EXPECT_EQ(host_.items, (std::vector<std::string>{"POEME1"}));
    host_.selected = "POEME1";
    // The object in hand shows in its normal look until the press.
    EXPECT_TRUE(Frame(320, 240, 0));
    EXPECT_EQ(host_.cursorKind, 0); // over half 1: the hand
    EXPECT_EQ(host_.cursor, 10);
    EXPECT_TRUE(Frame(100, 100, 0));
    EXPECT_EQ(host_.cursorKind, 1);
    EXPECT_EQ(host_.cursor, 100);
    host_.calls.clear();
    EXPECT_TRUE(Frame(100, 100, 1));
    // Adding the half from the hand makes no sound; the icon bar sliding out is the sole call.
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"slideOut"}));
    EXPECT_TRUE(puzzle_->GetState().present[0]);
    // The half appears at its starting place and not at the cursor, which was at (100, 100).
    EXPECT_EQ(puzzle_->GetState().x[0], 270);
    EXPECT_EQ(puzzle_->GetState().y[0], 240);
    EXPECT_TRUE(host_.items.empty());
    // The cursor lies inside the box of the half just placed, x 50 to 270 and y 100 to 380, so the
    // same press could otherwise have picked it up.
    EXPECT_EQ(puzzle_->GetDragged(), -1); // the press was used up
    // Another object in hand shows dark.
    host_.items = {"KEY"};
    host_.selected = "KEY";
    EXPECT_TRUE(Frame(600, 100, 0));
    EXPECT_EQ(host_.cursorKind, 2);
    EXPECT_EQ(host_.cursor, 100);
    // Off every half and outside the frame: the leave cursor.
    host_.selected.clear();
    EXPECT_TRUE(Frame(620, 100, 0));
    EXPECT_EQ(host_.cursor, 15);
    EXPECT_EQ(host_.cursorKind, 0);
    // Dragging: no cursor sprite.
    EXPECT_TRUE(Click(200, 240));
    // The button is still held from the click that picked the half up, and holding it does not
    // drop the half.
    EXPECT_TRUE(Frame(200, 240, 1));
    EXPECT_EQ(host_.cursor, 18);
}

TEST_F(PoemTest, StateBlockAndChecks) {
    Open("POEME3_1", {"POEME3_1"});
    // The block is 28 bytes: x and y of half 0, x and y of half 1, the bottom half and the join as
    // little-endian 32-bit numbers, then one presence byte per half and two zero bytes. In
    // placement 1 half 1 lies 73 higher, 280 - 73 = 207.
    std::vector<std::uint8_t> expected(28, 0);
    PutLe32(expected.data() + 0, 319);
    PutLe32(expected.data() + 4, 280);
    PutLe32(expected.data() + 8, 319);
    PutLe32(expected.data() + 12, 207);
    PutLe32(expected.data() + 16, 0);
    PutLe32(expected.data() + 20, 1);
    expected[24] = 1;
    expected[25] = 1;
    EXPECT_EQ(Block(), expected);
    EXPECT_FALSE(puzzle_->KeepsState());
    // After a known drag, byte for byte, and back through a fresh puzzle.
    Open("POEME1", {"POEME1"});
    ASSERT_TRUE(Click(200, 240));
    // Half 0 moves by 60 and 10 to (330, 250). That is dx -10 and dy -10 from half 1's place,
    // inside the middle window, yet join stays 0 because half 1 is absent. Its starting position
    // is saved all the same.
    ASSERT_TRUE(Click(260, 250));
    std::vector<std::uint8_t> moved(28, 0);
    PutLe32(moved.data() + 0, 330);
    PutLe32(moved.data() + 4, 250);
    PutLe32(moved.data() + 8, 320);
    PutLe32(moved.data() + 12, 240);
    moved[24] = 1;
    EXPECT_EQ(Block(), moved);
    PuzlPoem copy;
    copy.Init(&host_, nullptr, 640, 480);
    ASSERT_TRUE(copy.CheckState(moved.data(), moved.size()));
    copy.LoadState(moved.data());
    std::vector<std::uint8_t> again(28, 0xee);
    copy.SaveState(again.data());
    EXPECT_EQ(again, moved);

    // The rows give a byte offset, a value and whether the block is accepted. Positions are
    // checked against the screen, x 0 to 639 and y 0 to 479, which is wider than what Clamp
    // allows: y 479 passes although a drag stops at 339.
    ExpectBlockChecks(*puzzle_, expected,
                      {
                          {"half 0 x 639", 0, 639, true},
                          {"half 0 x 640", 0, 640, false},
                          {"half 0 y -1", 4, -1, false},
                          {"half 1 y 479", 12, 479, true},
                          {"half 1 y 480", 12, 480, false},
                          {"half 1 x huge", 8, 0x7fffffff, false},
                          {"bottom 1", 16, 1, true},
                          {"bottom 2", 16, 2, false},
                          {"bottom -1", 16, -1, false},
                          {"join 3", 20, 3, true},
                          {"join 4", 20, 4, false},
                          {"join -1", 20, -1, false},
                      });
}

} // namespace poem
} // namespace puzzle_testing
