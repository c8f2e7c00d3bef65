// The Maya boards on the fake: the edge cases, the three targets by scripted moves, seeded random moves
// against a small model of the stacking rules, and the hand and sound faults.
#include "tests/game1/puzzles/pz_fake.h"

namespace {

// Indexed by board number 1 to 3; index 0 is a filler.
constexpr std::int32_t kViews[4] = {0, 55, 64, 75};

// A board is a text of 16 digits, read from the right: cell 0 is the last character. A digit is 0
// for empty, 1 to 4 for that many marbles and 5 for a bar. The cells form four columns of four,
// numbered from the bottom up. Zones 1 to 16 are the cells, 17 the marble pile, 18 the bars, 19
// and 20 the places where things go back. EnterBoard picks the board that later clicks go to, and
// the tests compare the text, the frames shown and the hand.
class PzMayaTest : public pz_testing::PzTest {
protected:
    void SetUp() override {
        PzTest::SetUp();
        fake.Def(kPzDefObjet, "RIEN");
        for (const char* name : {"SPW_BASE5A", "SPW_BASE5B", "SPW_BASE5C"})
            fake.AddAnim(fake.Def(kPzDefObjet, name), Velkgen::kTolSpwObject, 1, 0);
        std::string description = "lieu YU 1\n";
        for (int b = 1; b <= 3; ++b) {
            description +=
                "vue YU00" + std::to_string(kViews[b]) + " " + std::to_string(kViews[b]) + " 0 0 0\n";
            for (int z = 1; z <= 20; ++z)
                description += "zclic 50 " + std::to_string(z) + " case" + std::to_string(z) + "\n";
            description += "zclic 1 0 sortie\n";
        }
        // View 54 holds no board; it serves to call the leave step from elsewhere.
        description += "vue YU0054 54 0 0 0\nend\n";
        LoadScene(description, 55);
    }
    // Any starting text must be in place before this call, because the entry builds the frames
    // from it. The board number is kept for the clicks that follow.
    void EnterBoard(int board) {
        Enter(kViews[board]);
        board_ = board;
        pz_maya_entree(board);
    }
    void Click(std::int32_t zone) { pz_maya_gere_clic(board_, Zone(zone)); }
    void Clicks(std::initializer_list<std::int32_t> zones) {
        for (std::int32_t zone : zones)
            Click(zone);
    }
    std::vector<int> Frames(int board) { return fake.Frames(board); }
    std::string Text(int board) { return pz_maya_text[board - 1]; }
    // The frames the text asks for.
    static std::vector<int> FramesOf(const std::string& text) {
        std::vector<int> frames;
        // Each cell owns five frames, one for each digit from 1 to 5, and an empty cell shows
        // none. For a text ending in 45, cell 0 holds 5 and gives frame 4, and cell 1 holds 4 and
        // gives 5 + 4 - 1 = 8.
        for (int cell = 0; cell < 16; ++cell)
            if (const int g = text[static_cast<std::size_t>(15 - cell)] - '0')
                frames.push_back(5 * cell + g - 1);
        std::sort(frames.begin(), frames.end());
        return frames;
    }

    int board_ = 1;
};

TEST_F(PzMayaTest, EntryBuildsTheBoardAndSetsTheMode) {
    std::strcpy(pz_maya_text[0], "0000000000000045");
    EnterBoard(1);
    EXPECT_EQ(Frames(1), (std::vector<int>{4, 8}));
    EXPECT_EQ(pz_mode, 7);
    // The status is 1 while the board is in play, 2 once it is solved and 0 after leaving it
    // unsolved.
    EXPECT_EQ(pz_maya_status[0], 1);
    EXPECT_EQ(fake.With("bank"), (std::vector<std::string>{"bank sprboul.spr"}));
}

// One row: the zones are clicked in order, starting with an empty hand. The hand counts 0 to 4
// marbles, or is 5 for a bar. Each click on the marble pile adds one and the fifth returns to 0,
// so four clicks on 17 and one on cell 1 leave a 4 there.
struct EdgeCase {
    const char* name;
    const char* start; // board 1's text
    std::vector<std::int32_t> zones;
    const char* text;
    int hand;
    std::vector<std::string> sounds; // what was played, in order
};

TEST_F(PzMayaTest, EdgeCases) {
    const EdgeCase cases[] = {
        {"four marbles go to the bottom cell",
         "0000000000000000",
         {17, 17, 17, 17, 1},
         "0000000000000004",
         0,
         {"sound100.apc", "sound100.apc", "sound100.apc", "sound100.apc", "sound100.apc"}},
        {"no bar below refuses marbles",
         "0000000000000000",
         {17, 2},
         "0000000000000000",
         1,
         {"sound100.apc", "sound102.apc"}},
        {"a bar allows marbles above it",
         "0000000000000005",
         {17, 2},
         "0000000000000015",
         0,
         {"sound100.apc", "sound100.apc"}},
        {"the bar under marbles stays", "0000000000000015", {1}, "0000000000000015", 0, {"sound102.apc"}},
        {"four marbles and the pile leave the hand empty",
         "0000000000000000",
         {17, 17, 17, 17, 17},
         "0000000000000000",
         0,
         {"sound100.apc", "sound100.apc", "sound100.apc", "sound100.apc", "sound100.apc"}},
        {"a bar and the marble pile leave one marble",
         "0000000000000000",
         {18, 17},
         "0000000000000000",
         1,
         {"sound100.apc", "sound100.apc"}},
        {"a top cell takes no bar",
         "0000000000005555",
         {18, 4},
         "0000000000005555",
         5,
         {"sound100.apc", "sound102.apc"}},
        {"putting into a full cell swaps",
         "0000000000000003",
         {18, 1},
         "0000000000000005",
         3,
         {"sound100.apc", "sound100.apc"}},
        {"a bar goes back whole", "0000000000000000", {18, 19}, "0000000000000000", 0, {"sound100.apc"}},
        {"marbles go back one at a time",
         "0000000000000000",
         {17, 17, 17, 20},
         "0000000000000000",
         2,
         {"sound100.apc", "sound100.apc", "sound100.apc"}},
        // An empty hand puts nothing back: it stays empty and the cursor step goes on.
        {"an empty hand at the return places", "0000000000000000", {19, 20}, "0000000000000000", 0, {}},
        // A hand filled from a cell plays the put sound loaded for it.
        {"a put after a take from a cell",
         "0000000000000003",
         {1, 1},
         "0000000000000003",
         0,
         {"sound100.apc"}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows may end with something in hand, so each starts from a reset; the text is then set
        // before the entry reads it.
        pz_ResetPuzzles();
        std::strcpy(pz_maya_text[0], c.start);
        EnterBoard(1);
        fake.Take();
        for (std::int32_t zone : c.zones) {
            // The cursor step runs after every click, as it also has to accept each hand count on
            // the way, not just the last.
            Click(zone);
            pz_billes_continue();
        }
        EXPECT_EQ(Text(1), c.text);
        EXPECT_EQ(pz_maya_BillesEnMain(), c.hand);
        EXPECT_EQ(Frames(1), FramesOf(c.text));
        // In the expected lists sound100 goes with taking from a pile and with a put that is
        // accepted, sound102 with a refusal. Taking from a cell and giving back are silent.
        std::vector<std::string> sounds;
        // The name starts after the five characters of "play " and ends at the next space; find
        // gives a position in the whole line, hence the subtraction.
        for (const std::string& line : fake.With("play "))
            sounds.push_back(line.substr(5, line.find(' ', 5) - 5));
        EXPECT_EQ(sounds, c.sounds);
        pz_maya_sortie(1);
    }
}

TEST_F(PzMayaTest, AnObjectInHandStopsEveryClick) {
    EnterBoard(1);
    fake.V("OBJETENMAIN") = 1;
    fake.Take();
    // One click of each kind: both piles, a cell and a return place.
    Clicks({17, 18, 1, 19});
    EXPECT_TRUE(fake.Take().empty());
    EXPECT_EQ(pz_maya_BillesEnMain(), 0);
}

TEST_F(PzMayaTest, TheThreeTargetsAreReached) {
    EnterBoard(1);
    // A bar goes into cell 0, then four marbles into cell 1 above it. Each put into an empty cell
    // empties the hand, so the next pile click counts from 0 again.
    Clicks({18, 1, 17, 17, 17, 17, 2});
    EXPECT_EQ(Text(1), "0000000000000045");
    EnterBoard(2);
    Clicks({17, 1, 17, 17, 17, 17, 5});
    EXPECT_EQ(Text(2), "0000000000040001");
    EnterBoard(3);
    // Cell 0 gets one marble, the second column a bar with three marbles on it, and the third
    // column three bars topped by one marble.
    Clicks({17, 1, 18, 5, 17, 17, 17, 6, 18, 9, 18, 10, 18, 11, 17, 12});
    EXPECT_EQ(Text(3), "0000155500350001");
    // The first two boards were never left, only replaced by the next entry, and their results
    // still stand.
    for (int b = 1; b <= 3; ++b) {
        EXPECT_EQ(pz_maya_status[b - 1], 2) << b;
        EXPECT_EQ(fake.V("finmaya" + std::to_string(b)), 1) << b;
    }
    EXPECT_EQ(fake.With("play sound101.apc").size(), 3u);
    // Leaving a solved board keeps its status and its mark.
    pz_maya_sortie(3);
    EXPECT_EQ(pz_maya_status[2], 2);
    EXPECT_EQ(fake.V("finmaya3"), 1);
    EXPECT_EQ(pz_mode, 0);
}

TEST_F(PzMayaTest, LeavingTidiesUpAndFreesTheSounds) {
    EnterBoard(1);
    // Leaves one marble in cell 0 and one in the hand, so the leave step has a hand to empty.
    Clicks({17, 1, 17});
    // The mark is set by hand on an unsolved board, to see that leaving clears it.
    fake.V("finmaya1") = 1;
    fake.Take();
    pz_maya_sortie(1);
    EXPECT_EQ(pz_maya_status[0], 0);
    EXPECT_EQ(fake.V("finmaya1"), 0);
    EXPECT_EQ(pz_maya_BillesEnMain(), 0);
    EXPECT_EQ(pz_mode, 0);
    EXPECT_EQ(fake.With("free "), (std::vector<std::string>{"free sound100.apc 2"}));
    EXPECT_EQ(fake.With("libere"), (std::vector<std::string>{"libere sprboul.spr"}));
    // Back on the board, a put after a take from a cell loads the sound again.
    EnterBoard(1);
    fake.Take();
    // The marble laid before leaving is still in cell 0. The first click takes it and the second
    // puts it back, which is what needs the sound.
    Clicks({1, 1});
    EXPECT_EQ(fake.With("load "), (std::vector<std::string>{"load sound100.apc"}));
    // Leaving from another view keeps the hand and the bank.
    Enter(54);
    fake.Take();
    pz_maya_sortie(1);
    EXPECT_TRUE(fake.With("libere").empty());
}

TEST_F(PzMayaTest, AResetEmptiesOnlyItsBoard) {
    std::strcpy(pz_maya_text[0], "0000000000000045");
    std::strcpy(pz_maya_text[1], "0000000000000001");
    std::strcpy(pz_maya_text[2], "0000000000000002");
    // The request is set before the entry, which acts on it and clears it. The other boards hold
    // something too, so emptying the wrong one would show.
    fake.V("resetmaya3") = 1;
    EnterBoard(3);
    EXPECT_EQ(Text(3), "0000000000000000");
    EXPECT_EQ(fake.V("resetmaya3"), 0);
    EXPECT_EQ(Text(1), "0000000000000045");
    EXPECT_EQ(Text(2), "0000000000000001");
    EXPECT_TRUE(Frames(3).empty());
}

TEST_F(PzMayaTest, TheReturnPlacesNeverMakeABadHandCount) {
    EnterBoard(1);
    // Once -1 in hand, the next cursor step would end the program.
    for (int i = 0; i < 50; ++i)
        Clicks({19, 20});
    // No cursor step ran between the clicks, so a hand count that had slipped below 0 would
    // surface here.
    EXPECT_NO_THROW(pz_billes_continue());
}

// The rules again, small: what a click does to the text and the hand.
struct Model {
    std::string text = "0000000000000000";
    int hand = 0;
    int Digit(int cell) const { return text[static_cast<std::size_t>(15 - cell)] - '0'; }
    void Set(int cell, int d) { text[static_cast<std::size_t>(15 - cell)] = static_cast<char>('0' + d); }
    // Piles and return places change only the hand; cells change the hand and the text together.
    // On the marble pile a bar in hand becomes one marble, and on the bars any marbles are
    // exchanged for a bar. The return places take one marble or the whole bar and stop at 0.
    void Click(int zone) {
        if (zone == 17)
            hand = hand == 5 ? 1 : (hand + 1) % 5;
        else if (zone == 18)
            hand = hand == 5 ? 0 : 5;
        else if (zone == 19 || zone == 20)
            hand = hand == 5 ? 0 : std::max(hand - 1, 0);
        else {
            const int c = zone - 1;
            const bool top = c % 4 == 3, bottom = c % 4 == 0;
            // The test for the top comes first and keeps Digit from being asked for a cell above
            // the column; for cell 15 that would index before the text.
            const bool aboveEmpty = top || Digit(c + 1) == 0;
            if (hand > 0) {
                // A put needs nothing above, the floor or a bar below, and no bar in a top cell.
                if (aboveEmpty && (bottom || Digit(c - 1) == 5) && !(top && hand == 5)) {
                    // What was in the cell moves to the hand, so a full cell swaps and an empty
                    // one leaves the hand at 0.
                    const int k = Digit(c);
                    Set(c, hand);
                    hand = k;
                }
            } else if (aboveEmpty) {
                hand = Digit(c);
                Set(c, 0);
            }
        }
    }
};

TEST_F(PzMayaTest, SeededRandomMovesKeepTextFramesAndHandTogether) {
    EnterBoard(1);
    Model model;
    // A fixed seed gives the same moves on every run, so a failing move number can be reached
    // again.
    platform::GameRandom random(2024);
    for (int move = 0; move < 600; ++move) {
        const int zone = 1 + random.Next() % 20;
        model.Click(zone);
        Click(zone);
        pz_billes_continue();
        SCOPED_TRACE("move " + std::to_string(move) + " zone " + std::to_string(zone));
        // These assertions end the test at the first difference, since every later move would
        // start from states that no longer agree.
        ASSERT_EQ(Text(1), model.text);
        ASSERT_EQ(pz_maya_BillesEnMain(), model.hand);
        ASSERT_EQ(Frames(1), FramesOf(model.text));
        // The stacking rules hold: a cell above another holds something only over a bar; no bar on top.
        for (int c = 0; c < 16; ++c) {
            if (c % 4 != 0 && model.Digit(c) != 0) {
                ASSERT_EQ(model.Digit(c - 1), 5);
            }
            if (c % 4 == 3) {
                ASSERT_NE(model.Digit(c), 5);
            }
        }
    }
}

} // namespace
