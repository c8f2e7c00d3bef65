// The blackbird songs on the fake with seeded generators: the songs drawn, a game of six choices, the
// hover, the grid's edges, one player's click moving the turn once, and the fatal reports.
#include "tests/game1/puzzles/pz_fake.h"

#include <algorithm>
#include <set>

namespace {

using pz_testing::PzFatal;

// The grid's corner: where the column of song icons is drawn.
constexpr int kLeft = 450;
constexpr int kTop = 180;

// The game's generator, written out here: seed x 214013 + 2531011, bits 16-30.
struct Lcg {
    std::uint32_t seed;
    int Below(int n) {
        seed = seed * 214013u + 2531011u;
        return n * static_cast<int>((seed >> 16) & 0x7fff) / 32768;
    }
};

// The dispatcher's call for an action zone of IR 73, and the state after it.
int pz_merle_dispatch_state_after(zclic* zone) {
    pz_dispatch_gere_clic(zone);
    return pz_merle_state();
}

class PzMerleTest : public pz_testing::PzTest {
protected:
    void SetUp() override {
        PzTest::SetUp();
        fake.Def(kPzDefPerso, "HEROS");
        poet_ = fake.Def(kPzDefPerso, "POETE_ASSIS");
        LoadScene(
            "lieu IR 1\nvue IR0073 73 0 0 0\nzclic 3 1 poete\nzclic 1 2 sortie\nvue IR0072 72 0 0 0\nend\n",
            73);
    }
    void MouseOnCell(int cell) {
        fake.mouseX = kLeft + 20;
        fake.mouseY = kTop + 62 * cell + 30;
    }
    // The poet clicked, then a click on the first cell: the songs are offered.
    void StartTurn() {
        fake.V("CLICPERSO") = poet_;
        pz_merle_clic();
        ASSERT_EQ(pz_merle_state(), 1);
        fake.V("CLICPERSO") = 0;
        MouseOnCell(0);
        pz_merle_clic();
        ASSERT_EQ(pz_merle_state(), 2);
        EXPECT_TRUE(pz_merle_turn_flag());
    }
    // A song icon picked (the subject display moves the state to 3) and the click judged.
    void Choose(int cell) {
        MouseOnCell(cell);
        pz_merle_set_state(3);
        pz_merle_clic();
        EXPECT_EQ(pz_merle_state(), 0);
    }
    std::int32_t poet_ = 0;
};

TEST_F(PzMerleTest, TheSongsAreDistinctAndTheRightOneIsAmongThem) {
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        fake.random.Seed(seed);
        pz_merle_entree();
        // The same draws by the written-out generator.
        Lcg lcg{seed};
        int expected[5];
        for (int i = 0; i < 5; ++i) {
            bool again = true;
            while (again) {
                expected[i] = 1 + lcg.Below(10);
                again = std::count(expected, expected + i, expected[i]) != 0;
            }
        }
        const int* songs = pz_merle_songs();
        EXPECT_EQ(std::vector<int>(songs, songs + 5), std::vector<int>(expected, expected + 5));
        EXPECT_EQ(std::set<int>(songs, songs + 5).size(), 5u);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(songs[i] >= 1 && songs[i] <= 10);
        fake.log.clear();
        StartTurn();
        EXPECT_EQ(pz_merle_answer(), lcg.Below(5));
        EXPECT_TRUE(pz_merle_answer() >= 0 && pz_merle_answer() <= 4);
        EXPECT_EQ(fake.With("cmd "), std::vector<std::string>{
                                         "cmd (dial=" + std::to_string(89 + songs[pz_merle_answer()]) + ")"});
        EXPECT_EQ(fake.With("load ").size(), 5u);
        pz_merle_sortie();
    }
}

TEST_F(PzMerleTest, ThreeRightInARowSolveIt) {
    fake.random.Seed(77);
    pz_merle_entree();
    EXPECT_EQ(fake.Take(), (std::vector<std::string>{"load merlem.apc", "load merleb.apc",
                                                     "curseur interfac 40", "souris 320 240"}));
    const bool choices[] = {true, true, false, true, true, true};
    int turn = 0;
    for (bool right : choices) {
        SCOPED_TRACE(turn++);
        EXPECT_EQ(fake.V("FINMERLE"), 0);
        StartTurn();
        EXPECT_EQ(fake.mouseX, 320);
        EXPECT_EQ(fake.mouseY, 240);
        fake.Take();
        Choose(right ? pz_merle_answer() : (pz_merle_answer() + 1) % 5);
        EXPECT_EQ(fake.With("play ").front(), right ? "play merleb.apc 2" : "play merlem.apc 2");
        EXPECT_FALSE(pz_merle_turn_flag());
    }
    EXPECT_EQ(pz_merle_right(), 3);
    EXPECT_EQ(fake.V("FINMERLE"), 1);
    // Solved: the poet starts no turn.
    fake.V("CLICPERSO") = poet_;
    pz_merle_clic();
    EXPECT_EQ(pz_merle_state(), 0);
    // A new visit draws new songs and counts from 0.
    pz_merle_entree();
    EXPECT_EQ(pz_merle_right(), 0);
}

TEST_F(PzMerleTest, AHoverPlaysTheSongUnderTheMouseOnlyWhileVoiceTwoIsIdle) {
    fake.random.Seed(5);
    pz_merle_entree();
    // Not in state 2: nothing.
    MouseOnCell(1);
    pz_merle_hover();
    EXPECT_TRUE(fake.With("play ").empty());
    StartTurn();
    const std::string song = "merle" + std::to_string(pz_merle_songs()[3]) + ".apc";
    fake.Take();
    MouseOnCell(3);
    fake.voices[2] = 1;
    pz_merle_hover();
    EXPECT_TRUE(fake.Take().empty());
    fake.voices[2] = 0;
    pz_merle_hover();
    EXPECT_EQ(fake.Take(), std::vector<std::string>{"play " + song + " 2"});
    // Outside the five cells nothing plays.
    fake.mouseY = kTop + 62 * 5;
    pz_merle_hover();
    fake.mouseY = kTop - 1;
    pz_merle_hover();
    EXPECT_TRUE(fake.Take().empty());
}

TEST_F(PzMerleTest, TheGridsFarEdgesLieOutside) {
    fake.random.Seed(9);
    pz_merle_entree();
    // Three rows in state 1: (x, y) of the mouse and whether the turn starts.
    const struct {
        int x, y;
        bool starts;
    } poet[] = {
        {kLeft, kTop, true},           {kLeft + 61, kTop + 3 * 62 - 1, true}, {kLeft + 62, kTop + 10, false},
        {kLeft - 1, kTop + 10, false}, {kLeft + 10, kTop + 3 * 62, false},    {kLeft + 10, kTop - 1, false},
    };
    for (const auto& c : poet) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        pz_merle_set_state(0);
        fake.V("CLICPERSO") = poet_;
        pz_merle_clic();
        fake.V("CLICPERSO") = 0;
        fake.mouseX = c.x;
        fake.mouseY = c.y;
        pz_merle_clic();
        EXPECT_EQ(pz_merle_state(), c.starts ? 2 : 1);
    }
    // Five rows in state 3: the last pixel of cell 4 is the answer's cell when the answer is 4.
    for (int y : {kTop + 5 * 62 - 1, kTop + 5 * 62}) {
        pz_merle_set_state(0);
        StartTurn();
        fake.Take();
        fake.mouseX = kLeft;
        fake.mouseY = y;
        pz_merle_set_state(3);
        pz_merle_clic();
        const bool right = y < kTop + 5 * 62 && pz_merle_answer() == 4;
        EXPECT_EQ(fake.With("play ").front(), right ? "play merleb.apc 2" : "play merlem.apc 2");
    }
    // The grid follows the column's corner.
    fake.gridX = 100;
    fake.gridY = 300;
    pz_merle_set_state(0);
    fake.V("CLICPERSO") = poet_;
    pz_merle_clic();
    fake.mouseX = 100;
    fake.mouseY = 300;
    pz_merle_clic();
    EXPECT_EQ(pz_merle_state(), 2);
}

// The view's click handler gives the puzzle every click in IR 73; the dispatcher's call for the same click
// does nothing more, and one call moves the turn on by one step.
TEST_F(PzMerleTest, OnePlayersClickMovesTheTurnOnce) {
    fake.random.Seed(31);
    pz_merle_entree();
    zclic* poetZone = Zone(1);
    // From state 0 on the poet: 1.
    fake.V("CLICPERSO") = poet_;
    pz_merle_clic();
    EXPECT_EQ(pz_merle_dispatch_state_after(poetZone), 1);
    // From state 1 on a cell: the turn starts and its flag stays for the view's frame.
    MouseOnCell(2);
    pz_merle_clic();
    EXPECT_EQ(pz_merle_dispatch_state_after(poetZone), 2);
    EXPECT_TRUE(pz_merle_turn_flag());
    // From state 3 with the poet still in CLICPERSO and the mouse on one of the first three cells: the
    // choice is judged, and nothing more.
    MouseOnCell(pz_merle_answer() < 3 ? pz_merle_answer() : 0);
    pz_merle_set_state(3);
    fake.Take();
    pz_merle_clic();
    EXPECT_EQ(pz_merle_dispatch_state_after(poetZone), 0);
    EXPECT_TRUE(fake.With("cmd (dial=").empty());
    EXPECT_EQ(fake.With("play ").size(), 1u);
    // The next click, with the poet still in CLICPERSO, is the poet's click again.
    pz_merle_clic();
    EXPECT_EQ(pz_merle_state(), 1);
    // A navigation click reaches only the view's call, then the leave step.
    fake.Take();
    pz_dispatch_gere_clic(Zone(2));
    EXPECT_EQ(fake.With("fade "), std::vector<std::string>{"fade 100"});
}

TEST_F(PzMerleTest, TheLeaveStepFreesEverySoundItLoaded) {
    fake.random.Seed(3);
    pz_merle_entree();
    StartTurn();
    fake.Take();
    Enter(72);
    pz_merle_sortie();
    EXPECT_TRUE(fake.Take().empty()) << "only in view 73";
    Enter(73);
    pz_merle_sortie();
    const std::vector<std::string> log = fake.Take();
    EXPECT_EQ(log.front(), "curseur - 0");
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("free ", 0) == 0; }),
        7);
    EXPECT_EQ(log.back(), "fade 100");
    EXPECT_FALSE(pz_merle_turn_flag());
    // Again: nothing left to free.
    pz_merle_sortie();
    EXPECT_TRUE(fake.With("free ").empty());
}

// The puzzle cannot be played without its sounds: each is read as a file the game cannot go on without,
// so that a warning of its size says so before the report.
TEST_F(PzMerleTest, ItsSoundsAreReadAsFilesTheGameCannotGoOnWithout) {
    fake.random.Seed(1);
    pz_merle_entree();
    StartTurn();
    std::set<std::string> loaded;
    for (const std::string& line : fake.With("load "))
        loaded.insert(line.substr(5));
    EXPECT_EQ(loaded.size(), 7u);
    EXPECT_EQ(fake.neededSounds, loaded);
    EXPECT_FALSE(platform::NeededHere(platform::FileBound{0, "a sound"}));
}

TEST_F(PzMerleTest, SoundsThatCannotBeLoadedAreFatalReports) {
    const struct {
        std::string missing;
        const char* text;
        bool inTurn;
    } cases[] = {
        {"merlem.apc", "### ERREUR ### ID son non accepté.. : ID_son_merlem", false},
        {"merleb.apc", "### ERREUR ### ID son non accepté.. : ID_son_merleb", false},
        {"", "### ERREUR ### ID son non accepté.. : ID_son_merle[n]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fake.missingSounds.clear();
        pz_merle_Reset();
        fake.random.Seed(1);
        try {
            if (!c.inTurn) {
                fake.missingSounds.insert(c.missing);
                pz_merle_entree();
            } else {
                pz_merle_entree();
                fake.missingSounds.insert("merle" + std::to_string(pz_merle_songs()[2]) + ".apc");
                StartTurn();
            }
            FAIL() << "no report";
        } catch (const PzFatal& fatal) {
            EXPECT_STREQ(fatal.what(), c.text);
        }
    }
}

} // namespace
