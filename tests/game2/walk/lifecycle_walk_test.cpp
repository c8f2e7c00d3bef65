// The second game's lifecycle walked through the sample world, in one process on the headless back end
// and its virtual clock: the shrine's script runs the four view effects in turn, each checked on its
// frame; the door between the shrine's two views cross-fades; the seventh view entry writes the
// autosave "_AUTO_" through the save writer's seam; "gameover" ends the game to the main menu; the word
// "debug" opens the debug window, and while it has the focus the game stands still; the logos, the
// prologue skipped with Escape and the introduction play on the game's display.
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/direct_input.h"
#include "engine/framework/ms_window.h"
#include "game2/core/debug_dialog.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/core/game_time.h"
#include "game2/core/movie_window.h"
#include "game2/scenes/game_view.h"
#include "game2/script/scene_file.h"
#include "game2/script/script_hooks.h"
#include "game2/script/script_vars.h"
#include "game2/script/view_effect.h"
#include "platform/clock.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/input_headless.h"
#include "platform/headless/message_box_headless.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "platform/tool_window.h"
#include "plugins/blitter/blitter.h"
#include "plugins/codec/codec.h"
#include "tests/game2/core/game_world_fixture.h"
#include "tests/game2/core/golden_png.h"
#include "tests/game2/core/headless_window.h"
#include "tests/game2/walk/walk_fixture.h"
#include "tools/world2/world2_effects.h"
#include "tools/world2/world2_movies.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace game2_walk;
using Velkgen::World2::kShrineCell;
using Velkgen::World2::kShrineScene;
using Velkgen::World2::kShrineView;

// What the save writer's seam was asked to write.
std::vector<std::string>& Written() {
    static std::vector<std::string> written;
    return written;
}

class LifecycleWalkTest : public WalkTest {
protected:
    void SetUp() override {
        WalkTest::SetUp();
        platform::HeadlessToolWindow::SetFocus(false);
        ViewEffects_FillHooks(GetGameHooks().effects);
        GetGameHooks().saves.writeSave = [](const char* path, Game&) {
            Written().push_back(path);
            return true;
        };
        Written().clear();
        timerTask_ = true;
        // The effects' random numbers draw on the game's generator: pinned, so the frames repeat.
        platform::VirtualClock::SetNanoseconds(5'000'000'000);
        SetPreviousRandom(0);
    }
    void TearDown() override {
        platform::HeadlessToolWindow::SetFocus(false);
        WalkTest::TearDown();
    }
    static std::vector<bool> ActiveEffects(const Game& game) {
        return {game.effectActive[0], game.effectActive[1], game.effectActive[2], game.effectActive[3]};
    }
};

// The shrine's script: the ghost from the start, then the swing, the shake that ends by itself after a
// second and a half, and the fade; each effect's frame against its golden picture.
TEST_F(LifecycleWalkTest, TheShrineRunsTheFourEffectsInTurn) {
    ASSERT_TRUE(Start(kShrineScene, kShrineView));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(ViewId(), kShrineView);
    EXPECT_EQ(ActiveEffects(game_), (std::vector<bool>{true, false, false, false}));
    EXPECT_TRUE(GameViewEffect(0).IsActive());
    Frame(200);
    CheckFrame("walk_ghost.png");

    ASSERT_TRUE(RunUntil([this] { return game_.effectActive[1]; }, 200));
    EXPECT_EQ(ActiveEffects(game_), (std::vector<bool>{false, true, false, false}));
    EXPECT_FALSE(GameViewEffect(0).IsActive());
    Frame(500);
    CheckFrame("walk_swing.png");

    ASSERT_TRUE(RunUntil([this] { return game_.effectActive[2]; }, 200));
    EXPECT_EQ(ActiveEffects(game_), (std::vector<bool>{false, false, true, false}));
    Frame();
    CheckFrame("walk_shake.png");
    // The shake stops by itself after its second and a half.
    ASSERT_TRUE(RunUntil([this] { return !game_.effectActive[2]; }, 200));
    EXPECT_FALSE(GameViewEffect(2).IsActive());

    ASSERT_TRUE(RunUntil([this] { return game_.effectActive[3]; }, 200));
    Frame(2000);
    Frame();
    EXPECT_EQ(static_cast<FadeEffect&>(GameViewEffect(3)).StepsApplied(), 2);
    CheckFrame("walk_fade.png");
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// Through the shrine's door and back: each entry counts toward the autosave, which the seventh writes to
// "_AUTO_"; every change of view cross-fades; the eighth entry's script ends the game to the main menu.
TEST_F(LifecycleWalkTest, TheSeventhEntryAutosavesAndGameOverOpensTheMainMenu) {
    ASSERT_TRUE(Start(kShrineScene, kShrineView));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(game_.autoSaveCounter, 1);
    const testing_golden::RgbPicture before = Screen();
    EXPECT_EQ(SystemStrVars().GetValue(SystemStrVars().Find("MOUSE_OVER")), std::to_string(kShrineCell));
    // The first pass through the door: a frame in the middle of the cross-fade is neither view.
    Click();
    ASSERT_TRUE(RunUntil([this] { return game_.GetMode(0) == ModeCrossFade; }, 200));
    Frame(150);
    const testing_golden::RgbPicture middle = Screen();
    ASSERT_TRUE(RunUntil([this] { return ViewId() == kShrineCell; }));
    ASSERT_TRUE(Settle());
    const testing_golden::RgbPicture after = Screen();
    EXPECT_NE(middle.rgb, before.rgb);
    EXPECT_NE(middle.rgb, after.rgb);
    CheckFrame("walk_shrine_cell.png");
    EXPECT_TRUE(Written().empty());

    // Entries 3 to 7: the seventh writes the autosave, and only it.
    for (int entry = 3; entry <= 7; ++entry) {
        const std::int32_t from = ViewId();
        Click();
        ASSERT_TRUE(RunUntil([&] { return ViewId() != from; })) << entry;
        ASSERT_TRUE(Settle()) << entry;
        EXPECT_EQ(game_.autoSaveCounter, entry);
        EXPECT_EQ(Written().size(), entry == 7 ? 1u : 0u) << entry;
    }
    ASSERT_EQ(Written().size(), 1u);
    EXPECT_NE(Written()[0].find("_AUTO_"), std::string::npos) << Written()[0];
    EXPECT_EQ(ViewId(), kShrineView);

    // The eighth entry: the cell's fourth visit, whose script says "gameover".
    Click();
    ASSERT_TRUE(RunUntil([this] { return game_.FindMode(ModeMainMenu) >= 0; }));
    EXPECT_FALSE(game_.gameInProgress);
    EXPECT_EQ(IntVar("ShrineVisits"), 4);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// The window's close (its button, the manager's, a session's end) ends the game as its quit does: with the
// automatic save once the game has made enough requests for one.
TEST_F(LifecycleWalkTest, TheWindowsCloseSavesAsTheQuitDoes) {
    ASSERT_TRUE(Start(kShrineScene, kShrineView));
    ASSERT_TRUE(Settle());
    game_.autoSaveCounter = 6;
    game_.WindowProc(game_.display->window, platform::kWmClose, 0, 0);
    ASSERT_EQ(Written().size(), 1u);
    EXPECT_NE(Written()[0].find("_AUTO_"), std::string::npos) << Written()[0];
    EXPECT_FALSE(platform::IsWindow(game_.display->window));
}

// The word "debug" opens the debug window beside the game; while it holds the focus the game's frame
// stands still (nothing presented, the script's counter unchanged), and it goes on once the focus leaves.
TEST_F(LifecycleWalkTest, TheDebugWordOpensTheWindowAndItsFocusHoldsTheGame) {
    DebugDialog_FillHooks(GetGameHooks());
    ASSERT_TRUE(Start(kShrineScene, kShrineView, true));
    EXPECT_TRUE(game_.debug);
    EXPECT_TRUE(platform::ToolWindowExists());
    EXPECT_TRUE(TheDebugDialog().Exists());
    ASSERT_TRUE(Settle());
    EXPECT_GT(platform::HeadlessToolWindow::Width(), 0);

    platform::HeadlessToolWindow::SetFocus(true);
    const int presented = platform::HeadlessDisplay::PresentCount();
    const std::int32_t turn = IntVar("ShrineTurn");
    for (int i = 0; i < 150; ++i)
        Frame();
    EXPECT_EQ(platform::HeadlessDisplay::PresentCount(), presented);
    EXPECT_EQ(IntVar("ShrineTurn"), turn);

    platform::HeadlessToolWindow::SetFocus(false);
    for (int i = 0; i < 100; ++i)
        Frame();
    EXPECT_GT(platform::HeadlessDisplay::PresentCount(), presented);
    EXPECT_GT(IntVar("ShrineTurn"), turn);
}

// The number a counter movie's frame codes in the red of its middle, and whether it is the prologue's.
struct CounterFrame {
    int number = -1;
    std::uint8_t blue = 0;
};
CounterFrame ReadCounter(const testing_golden::RgbPicture& p) {
    const std::uint8_t* px = &p.rgb[(static_cast<std::size_t>(240) * p.width + 320) * 3];
    CounterFrame out;
    out.blue = px[2];
    for (int n = 0; n < 30; ++n)
        if (std::abs(static_cast<int>(px[0]) - Velkgen::World2::CounterRed(n)) <= 5)
            out.number = n;
    return out;
}

// The start-up's movies on the game's display: the logos play, Escape skips the prologue; then the list
// again shows the 512 x 384 logo in the middle of the black screen, and the introduction plays through.
TEST_F(LifecycleWalkTest, TheLogosThePrologueSkippedAndTheIntroduction) {
    MovieWindow_FillHooks(GetGameHooks().movie);
    const double logos = 2.0 * Velkgen::World2::kLogoFrames / Velkgen::World2::kMovieFps;
    const double start = platform::ThreadClockSeconds();
    platform::HeadlessInput::KeyPress(0x01, start + logos + 0.6);
    ASSERT_TRUE(Start(kShrineScene, kShrineView, false, true));
    const double took = platform::ThreadClockSeconds() - start;
    EXPECT_GT(took, logos);
    EXPECT_LT(took, logos + 1.0 * Velkgen::World2::kPrologueFrames / Velkgen::World2::kMovieFps);
    const CounterFrame skipped = ReadCounter(Screen());
    EXPECT_NEAR(skipped.blue, 40, 8);
    EXPECT_GE(skipped.number, 0);
    EXPECT_LT(skipped.number, Velkgen::World2::kPrologueFrames - 1);

    GetGameHooks().movie.playList("Data\\FMV\\Logo.lst");
    const testing_golden::RgbPicture logo = Screen();
    ASSERT_EQ(logo.width, 640);
    const auto at = [&](int x, int y) {
        const std::uint8_t* px = &logo.rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
        return std::array<int, 3>{px[0], px[1], px[2]};
    };
    EXPECT_EQ(at(63, 47), (std::array<int, 3>{0, 0, 0}));
    const std::array<int, 3> centre = at(320, 240);
    EXPECT_NEAR(centre[0], 60, 12);
    EXPECT_NEAR(centre[1], 180, 12);
    EXPECT_NEAR(centre[2], 220, 12);

    GetGameHooks().movie.play("Data\\FMV\\Intro.hnm");
    const CounterFrame intro = ReadCounter(Screen());
    EXPECT_NEAR(intro.blue, 200, 8);
    EXPECT_GE(intro.number, Velkgen::World2::kIntroFrames - 2);
}

} // namespace
