// The big-sprite view (loop type 11) and the close-up object with its row of hot spots.
#include "game1/scene/tol_main.h"
#include "tests/game1/scene/gameplay_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using gameplay_testing::GameplayTest;

// Filled by the startDialogue hook with the number of each dialogue it is asked to start, as text.
// The hooks are lambdas that capture nothing, so what they record and answer has to live outside
// the fixture; SetUp resets it for each test.
std::vector<std::string> g_dialogues;
bool g_dialogueRunning = false;

class ViewBigSprTest : public GameplayTest {
protected:
    void SetUp() override {
        GameplayTest::SetUp();
        g_dialogues.clear();
        g_dialogueRunning = false;
        // The set returned by this call goes back with only startDialogue replaced, so any other
        // hooks it carries stay in force.
        InterpHooks hooks = Interp_SetHooks(InterpHooks());
        hooks.startDialogue = [](std::int32_t n) { g_dialogues.push_back(std::to_string(n)); };
        Interp_SetHooks(hooks);
        TolDialHooks dial;
        dial.isRunning = [] { return g_dialogueRunning; };
        TolDial_SetHooks(dial);
        TolMain_SetLoopType(kTolLoopWarp);
    }
    void TearDown() override {
        // Default hooks are put back so that later code does not reach this file's lambdas and
        // their globals.
        TolDial_SetHooks(TolDialHooks());
        Interp_SetHooks(InterpHooks());
        TolMain_SetLoopType(kTolLoopWarp);
        GameplayTest::TearDown();
    }
    // One frame of the close-up object with the mouse at (x, y).
    std::vector<std::string> Frame(int x, int y, bool click) {
        TolMouse_X = x;
        TolMouse_Y = y;
        TolMouse_ClicFlag = click ? 1 : 0;
        // What was drawn before is thrown away first, so the returned list holds this one frame
        // alone.
        drawn_.Take();
        CloseUpObject();
        return drawn_.Take();
    }
};

TEST_F(ViewBigSprTest, TheViewShowsItsSpriteUntilAClick) {
    RunOneCommand("(ViewBigSpr=grand.spr)");
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopBigSpr);
    ASSERT_NE(ViewBigSpr_GetBank(), nullptr);
    drawn_.NameBank(ViewBigSpr_GetBank(), "grand.spr");
    EXPECT_THAT(Reports(), testing::IsEmpty());
    ViewBigSpr_continue();
    EXPECT_EQ(drawn_.Take(), std::vector<std::string>{"sprite grand.spr 0 320 240 0"});
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopBigSpr);
    TolMouse_ClicFlag = 1;
    // A pitch other than 0 is set beforehand so that the reset on closing can be seen.
    TolWarp_MousePitch = 0.25f;
    ViewBigSpr_continue();
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopWarp);
    EXPECT_EQ(ViewBigSpr_GetBank(), nullptr);
    EXPECT_EQ(TolMouse_ClicFlag, 0);
    EXPECT_EQ(TolWarp_MousePitch, 0.0f);
}

TEST_F(ViewBigSprTest, TheBankNameAndASecondStart) {
    EXPECT_TRUE(ViewBigSpr_Start("grand.spr)\r\n"));
    Velkgen::SprBankData* first = ViewBigSpr_GetBank();
    ASSERT_NE(first, nullptr);
    char address[32];
    // The expected text keeps only the low 32 bits of the bank's address, in upper-case
    // hexadecimal without leading zeros, to match how the report prints it.
    std::snprintf(address, sizeof address, "%X",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(first)));
    // Starting again with a bank still held returns true, but the report names that earlier bank's
    // address.
    EXPECT_TRUE(ViewBigSpr_Start("grand.spr"));
    EXPECT_THAT(Reports(),
                testing::ElementsAre(std::string("erreur: ViewBigSpr_Start() : bank non NULL=") + address));
    // A long name is cut to 63 characters.
    EXPECT_FALSE(ViewBigSpr_Start(std::string(100, 'n').c_str()));
    EXPECT_THAT(Reports(), testing::Contains(testing::EndsWith(std::string(63, 'n'))));
    // From any mode the view returns to the panorama.
    TolMain_SetLoopType(kTolLoopDial);
    ViewBigSpr_Start("grand.spr");
    TolMouse_ClicFlag = 1;
    ViewBigSpr_continue();
    EXPECT_EQ(TolMain_GetLoopType(), kTolLoopWarp);
}

TEST_F(ViewBigSprTest, TheCloseUpObjectsHotSpots) {
    CloseUpObject_Load("parchem.spr");
    drawn_.NameBank(nullptr, "null");
    ASSERT_TRUE(BigObj_IsShown());
    TolWarp_PersoClicked = true;
    const std::vector<std::string> drawn = Frame(90, 250, false);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].substr(drawn[0].size() - 10), " 0 0 200 0"); // sprite 0 at (0, 200)
    EXPECT_EQ(drawn[1], "cursor");
    EXPECT_FALSE(TolWarp_PersoClicked);
    // Cells are 80 pixels wide, so x = 90 falls in cell 90 / 80 = 1.
    EXPECT_EQ(CloseUpObject_LastHotSpot(), 1);

    // A click on cell 1 queues its dialogue, which starts after the next displayed frame.
    Frame(90, 250, true);
    EXPECT_EQ(TolMouse_ClicFlag, 0);
    EXPECT_TRUE(g_dialogues.empty());
    Interp_GereFrame();
    EXPECT_EQ(g_dialogues, std::vector<std::string>{"82"});

    // While a dialogue runs a click only clears.
    g_dialogueRunning = true;
    // x = 630 lies in cell 630 / 80 = 7, whose dialogue would be 88; the list staying at 82 shows
    // that this click queued nothing.
    Frame(630, 349, true);
    EXPECT_EQ(TolMouse_ClicFlag, 0);
    Interp_GereFrame();
    EXPECT_EQ(g_dialogues, std::vector<std::string>{"82"});
    EXPECT_TRUE(BigObj_IsShown());

    // Below the row it closes; the bank stays until it is freed.
    Frame(100, 360, true);
    EXPECT_FALSE(BigObj_IsShown());
    EXPECT_EQ(CloseUpObject_LastHotSpot(), -1);
    // Once closed, the object draws nothing and leaves the click flag at 1, so the click is still
    // there for other code.
    EXPECT_TRUE(Frame(100, 250, true).empty());
    EXPECT_EQ(TolMouse_ClicFlag, 1);
    CloseUpObject_Free();
}

TEST_F(ViewBigSprTest, EachCellStartsItsDialogue) {
    const int dialogues[8] = {44, 82, 83, 84, 85, 86, 87, 88};
    CloseUpObject_Load("parchem.spr");
    for (int cell = 0; cell < 8; ++cell) {
        // The last pixel column of each cell is clicked: 79 for cell 0, 639 for cell 7. A cell
        // width off by one would start a neighbour's dialogue. The click only queues the dialogue,
        // so the interpreter's frame has to run before the list is read.
        Frame(cell * 80 + 79, 200, true);
        Interp_GereFrame();
        ASSERT_FALSE(g_dialogues.empty());
        EXPECT_EQ(g_dialogues.back(), std::to_string(dialogues[cell]));
    }
}

} // namespace
