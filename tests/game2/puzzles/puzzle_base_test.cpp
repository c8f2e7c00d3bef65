// The puzzle base and its slots: the slot table, the kept blocks between visits, the spare record, the
// base's edge cases, and how the game opens, runs and closes a puzzle.
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/puzzles/picture_puzzles.h"
#include "game2/puzzles/puzzle_slots.h"
#include "game2/script/script_vars.h"
#include "game2/sound/pausable_clock.h"
#include "platform/clock.h"
#include "tests/game2/core/game_fakes.h"
#include "tests/game2/puzzles/puzzle_host_fake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace puzzle_testing {
namespace {

// A puzzle of a 4-byte state that records how it is opened, run and closed.
class TestPuzzle : public PuzlBase {
public:
    TestPuzzle(bool keeps, std::vector<std::string>& log) : keeps_(keeps), log_(log) {}
    // The byte logged is the one a kept block would carry, so the log tells a first visit from a
    // return. The state is set to 1 before the base's Enter runs, so a block loaded there replaces
    // it and a null one leaves it to count up from.
    bool Enter(const std::uint8_t* block) override {
        log_.push_back(block != nullptr ? "enter " + std::to_string(block[0]) : "enter null");
        state_ = {1, 0, 0, 0};
        return PuzlBase::Enter(block);
    }
    // Counts its calls in the first state byte: a visit started without a block and run three
    // times saves 1 + 3 = 4.
    bool Run(std::int32_t, std::int32_t, std::int32_t) override {
        log_.push_back("run");
        ++state_[0];
        return answer;
    }
    void Leave() override { log_.push_back("leave"); }
    bool KeepsState() const override { return keeps_; }
    std::int32_t GetStateSize() const override { return 4; }
    // Writes exactly the four bytes GetStateSize promises; the caller provides the room.
    void SaveState(std::uint8_t* d) const override { std::copy(state_.begin(), state_.end(), d); }
    // Reads four bytes with no null check, so it must only be called with a real block.
    void LoadState(const std::uint8_t* s) override { std::copy(s, s + 4, state_.begin()); }
    // What Run returns. A test sets it to false to make the game close the puzzle in that same
    // frame.
    bool answer = true;

private:
    std::array<std::uint8_t, 4> state_{};
    bool keeps_;
    // Belongs to the fixture, so the puzzle must be gone before the fixture's members are.
    std::vector<std::string>& log_;
};

class PuzzleGameTest : public testing::Test {
protected:
    void SetUp() override {
        game_fakes::InstallFakes();
        Puzzles_FillHooks(GetGameHooks().puzzles);
        // The virtual clock stands at one second before the two clocks are initialised, so they
        // start from a fixed time and not from the machine's.
        platform::VirtualClock::Activate(true);
        platform::VirtualClock::SetNanoseconds(1'000'000'000);
        GameClock.Init();
        AppClock.Init();
        Puzzles_Create(&host_, nullptr);
    }
    // The slots outlive a test unless destroyed, and their puzzles refer to host_ and log_. They
    // have to go here, while those members still exist.
    void TearDown() override {
        Puzzles_Destroy();
        ResetGameHooks();
    }
    // Replaces the slot's puzzle with a TestPuzzle. The slot takes ownership, so the reference is
    // taken before the move and holds only until the slot is set again or destroyed.
    TestPuzzle& Put(std::int32_t slot, bool keeps) {
        auto puzzle = std::make_unique<TestPuzzle>(keeps, log_);
        TestPuzzle& ref = *puzzle;
        Puzzles_Set(slot, std::move(puzzle));
        return ref;
    }
    // One frame of the puzzle mode on top of the stack.
    void Frame() { game_.RunMode(0, false, false); }

    RecordingHost host_;
    std::vector<std::string> log_;
    Game game_;
};

TEST(PuzzleSlots, TheSlotTable) {
    RecordingHost host;
    Puzzles_Create(&host, nullptr);
    // Each pair is the state size and whether the state is kept between visits. The two are
    // independent: slots 2 and 7 have a state of 52 and 28 bytes but do not keep it.
    const std::array<std::pair<std::int32_t, bool>, 8> expected = {{{220, true},
                                                                    {156, true},
                                                                    {52, false},
                                                                    {100, true},
                                                                    {0, false},
                                                                    {0, false},
                                                                    {0, false},
                                                                    {28, false}}};
    for (std::int32_t slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        PuzlBase* puzzle = Puzzles_Get(slot);
        // Stops the test on an empty slot, since the next lines dereference the puzzle.
        ASSERT_NE(puzzle, nullptr);
        EXPECT_EQ(puzzle->GetStateSize(), expected[static_cast<std::size_t>(slot)].first);
        EXPECT_EQ(puzzle->KeepsState(), expected[static_cast<std::size_t>(slot)].second);
        EXPECT_EQ(puzzle->GetHost(), &host);
    }
    // Slots 4 to 6 have the same row in the table, so only their types tell them apart.
    EXPECT_NE(dynamic_cast<DistrictMap*>(Puzzles_Get(4)), nullptr);
    EXPECT_NE(dynamic_cast<BloodPicture*>(Puzzles_Get(5)), nullptr);
    EXPECT_NE(dynamic_cast<TzompantPuzzle*>(Puzzles_Get(6)), nullptr);
    // One past the last slot and one before the first: both give null.
    EXPECT_EQ(Puzzles_Get(8), nullptr);
    EXPECT_EQ(Puzzles_Get(-1), nullptr);
    EXPECT_EQ(PuzzleFolder("PuzlBclr"), MbString("Data\\Special\\PuzlBclr"));
    EXPECT_EQ(PuzzleFolder("PuzlTest"), MbString("Data\\Special\\PuzlTest"));
    // The checks of loaded blocks: the state size only; stateless slots take only the empty block.
    std::vector<std::uint8_t> block(220);
    Puzzles_Get(0)->SaveState(block.data());
    EXPECT_TRUE(Puzzles_Get(0)->CheckState(block.data(), 220));
    EXPECT_FALSE(Puzzles_Get(0)->CheckState(block.data(), 219));
    EXPECT_FALSE(Puzzles_Get(4)->CheckState(block.data(), 1));
    EXPECT_TRUE(Puzzles_Get(4)->CheckState(nullptr, 0));
    // This test has no fixture to clean up, and the slots still point at the local host.
    Puzzles_Destroy();
}

TEST(PuzzleBase, WithoutADisplay) {
    RecordingHost host;
    TzompantPuzzle puzzle;
    puzzle.Init(&host, nullptr, 640, 480);
    EXPECT_EQ(puzzle.GetDisplay(), nullptr);
    // With a null display there is nothing to draw on; both calls only have to return.
    puzzle.DrawBackground();
    puzzle.DrawLabel(85, 100, 100, false);
    // The base's Run answers false with no display.
    EXPECT_FALSE(puzzle.PuzlBase::Run(0, 0, 0));
    // Without a host nothing reaches the game.
    TzompantPuzzle alone;
    alone.SetCursor(3);
    alone.SetVariable("x", 3);
    // The 3 set just above is dropped, not held in some spare value, so the read gives 0.
    EXPECT_EQ(alone.GetVariable("x"), 0);
}

TEST(PuzzleBase, TheSpareRecordOfTheGamesHost) {
    Game game;
    GamePuzzleHost host(game);
    ASSERT_TRUE(UserIntVars().ReadFile("missing.var") || true);
    // Taken before the write, to show that setting an unknown name adds no variable.
    const std::int32_t count = UserIntVars().GetCount();
    EXPECT_EQ(host.GetVariable("no_such_variable"), 0);
    host.SetVariable("no_such_variable", 17);
    EXPECT_EQ(host.GetVariable("no_such_variable"), 17);
    // This name was never set: all the missing names checked here share one record, so it reads
    // the 17 written under the other name.
    EXPECT_EQ(host.GetVariable("another_missing"), 17);
    EXPECT_EQ(UserIntVars().GetCount(), count);
    EXPECT_EQ(UserIntVars().Find("no_such_variable"), -1);
}

TEST_F(PuzzleGameTest, FirstVisitNullThenTheKeptBlock) {
    TestPuzzle& puzzle = Put(1, true);
    game_.PushMode(ModeView);
    // Returns the slot it started. The puzzle is not entered yet; that waits for the first frame.
    ASSERT_EQ(game_.StartPuzzle(1), 1);
    Frame();
    Frame();
    puzzle.answer = false;
    Frame();
    EXPECT_EQ(log_, (std::vector<std::string>{"enter null", "run", "run", "run", "leave"}));
    ASSERT_TRUE(game_.puzzleStates[1]);
    // Enter set 1 and the three runs added one each, the last one included although it answered
    // false.
    EXPECT_EQ(*game_.puzzleStates[1], (std::vector<std::uint8_t>{4, 0, 0, 0}));
    EXPECT_EQ(game_.currentPuzzle, -1);
    EXPECT_EQ(game_.GetMode(0), ModeView);
    log_.clear();
    puzzle.answer = true;
    game_.StartPuzzle(1);
    Frame();
    EXPECT_EQ(log_.front(), "enter 4");
}

TEST_F(PuzzleGameTest, AStatelessPuzzleStartsAfreshAfterALoadGaveItABlock) {
    Put(2, false);
    game_.PushMode(ModeView);
    // A load gave the slot a block (the state of a save made while it ran).
    game_.puzzleStates[2].emplace(std::vector<std::uint8_t>{9, 0, 0, 0});
    game_.StartPuzzle(2);
    // Plays the load by hand: the mode counts as started and the puzzle is entered with the slot's
    // block, without a frame.
    game_.SetModeStarted(0, true);
    GetGameHooks().puzzles.enter(2, &*game_.puzzleStates[2]);
    game_.EndPuzzle();
    // Ending a puzzle that does not keep its state empties the slot. Were the block left there,
    // the next visit would log "enter 9".
    EXPECT_FALSE(game_.puzzleStates[2]);
    log_.clear();
    game_.StartPuzzle(2);
    Frame();
    EXPECT_EQ(log_.front(), "enter null");
}

TEST_F(PuzzleGameTest, AStartWhileAPuzzleRunsEndsItFirst) {
    Put(1, true);
    Put(3, true);
    game_.PushMode(ModeView);
    game_.StartPuzzle(1);
    Frame();
    game_.StartPuzzle(3);
    // Slot 1 is left at once, but slot 3 has no "enter" line because no frame has run since its
    // start.
    EXPECT_EQ(log_, (std::vector<std::string>{"enter null", "run", "leave"}));
    EXPECT_TRUE(game_.puzzleStates[1]);
    EXPECT_EQ(game_.currentPuzzle, 3);
    EXPECT_EQ(game_.GetMode(0), ModePuzzle);
    // The view lies directly below, so the second puzzle took the first one's place on the stack
    // and was not piled on it.
    EXPECT_EQ(game_.GetMode(1), ModeView);
    // A slot that does not exist is refused before anything is ended: puzzle 3 stays current.
    EXPECT_EQ(game_.StartPuzzle(8), -1);
    EXPECT_EQ(game_.currentPuzzle, 3);
}

TEST_F(PuzzleGameTest, AFalseRunStartsTheDelayAndClearsTheFlags) {
    TestPuzzle& puzzle = Put(0, true);
    puzzle.answer = false;
    game_.PushMode(ModeView);
    game_.StartPuzzle(0);
    // All the flags are set beforehand, so the zeros below can only come from the closing frame.
    game_.click = {1, 1, 1};
    GameInput().held = {1, 1, 1};
    GameInput().clicked = {1, 1, 1};
    Frame();
    EXPECT_TRUE(game_.IsScreenDelayRunning());
    EXPECT_EQ(game_.click, (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(GameInput().held, (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(game_.currentPuzzle, -1);
}

TEST_F(PuzzleGameTest, TheCursorIsShapeZeroEveryFrame) {
    Put(0, true);
    game_.PushMode(ModeView);
    game_.StartPuzzle(0);
    // Set after the start, so the frame has to undo it. TestPuzzle itself does not touch the
    // cursor.
    game_.cursor.Set(0, 7);
    Frame();
    EXPECT_EQ(game_.cursor.GetKind(), 0);
    EXPECT_EQ(game_.cursor.GetIndex(), 0);
}

} // namespace
} // namespace puzzle_testing
