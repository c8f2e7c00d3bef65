// The conversation with the sample world's guard, end to end in one process: a new game from the main menu,
// entered into the court by the village's door, with its real view, main script and dialogue script, on the
// headless back end and its virtual clock. The sound player is there without an audio device: the voices do
// not play, but their files give each line its duration, and a line without a voice shows its subtitle five
// seconds. A click on the zone beside the guard opens the conversation: the view turns to him, his talking
// animation runs in step with the idle one while he speaks, two replies are picked by clicks (the second
// offered only once the first was asked), the right button cuts a line short, and the conversation ends when
// the replies are used up. The zone on his other side says a line over the running view. Checked: the modes,
// the lines and their durations, the variables and music the dialogue script sets, and frames against the
// golden pictures (VELKGEN_UPDATE_GOLDEN=1 rewrites them).
#include "game2/core/bitmap_font.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/scenes/game_view.h"
#include "game2/script/scene_file.h"
#include "game2/script/script_vars.h"
#include "game2/sound/pausable_clock.h"
#include "game2/sound/sound_hooks.h"
#include "game2/sound/sound_player.h"
#include "platform/headless/input_headless.h"
#include "platform/headless/message_box_headless.h"
#include "tests/game2/walk/walk_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using game2_walk::Errors;
using game2_walk::InkBox;

std::vector<std::string>& Music() {
    static std::vector<std::string> music;
    return music;
}

std::int32_t UserInt(const char* name) {
    return UserIntVars().GetValue(UserIntVars().Find(name));
}

class DialogueWalkTest : public game2_walk::WalkTest {
protected:
    void SetUp() override {
        WalkTest::SetUp();
        player_ = std::make_unique<SoundPlayer>();
        InstallSoundPlayer(player_.get());
        Music().clear();
        GetGameHooks().commands.playMusic = [](const char* name, bool, bool, const char*) {
            Music().push_back(name);
        };
    }
    void TearDown() override {
        WalkTest::TearDown();
        InstallSoundPlayer(nullptr);
        player_.reset();
    }

    std::unique_ptr<SoundPlayer> player_;
};

TEST_F(DialogueWalkTest, TalkingToTheGuardInTheCourt) {
    // A new game from the main menu, through the village's door into the court.
    NewGameFromTheMainMenu();
    Take("ToCourt");
    GameView& view = TheGameView();
    ASSERT_EQ(TheSceneFile().currentView->id, 20);
    ASSERT_EQ(view.FindSpw("Guard"), 0);
    EXPECT_STREQ(view.playerPrefix, "HR");
    EXPECT_NE(view.dialogFile, nullptr);

    // The zone left of the guard opens the conversation; the view turns up to his face first.
    PointAt(-4.472136f, 0, 8.944272f);
    EXPECT_STREQ(SystemStrVars().GetValue(SystemStrVars().Find("MOUSE_OVER")), "Talk");
    const double betaBefore = view.beta;
    Click();
    ASSERT_TRUE(RunUntil([this] { return InConversation(); }, 200));
    EXPECT_GT(view.beta, betaBefore);
    EXPECT_STREQ(view.speaker, "Guard");
    ASSERT_EQ(view.idleSlot, 0);
    ASSERT_EQ(view.talkingSlot, 1);
    EXPECT_STREQ(view.lineId, "GU020");

    // He speaks: the voice's file, an APC file, gives 1.5 seconds; both animations stay on the same frame.
    for (const char* line : {"GU020", "GU021"}) {
        MbString voice;
        ASSERT_TRUE(ResolveSoundFile(FolderDialog, line, voice)) << line;
        EXPECT_TRUE(std::string(voice.GetText()).ends_with(".apc")) << voice.GetText();
    }
    const std::int32_t start = static_cast<std::int32_t>(GameClock.GetElapsedTime());
    Frame();
    EXPECT_EQ(view.lineDuration, 1500);
    for (int i = 0; i < 20; ++i) {
        Frame();
        EXPECT_TRUE(view.speaking);
        EXPECT_EQ(view.GetSpw(0)->GetFrame(), view.GetSpw(1)->GetFrame());
    }
    CheckFrame("dialog_guard_speaks.png");
    // The subtitle reads as its face writes it, inside its darkened band at the top.
    const InkBox subtitle =
        CheckLegible(view.texts[0].data(), 1, 20, GameFonts[0].GetLineHeight() + 10, 0xD0E0F0);
    ExpectInside(subtitle, {0, 0, 639, view.textHeights[0] + 19}, "the subtitle");
    ASSERT_TRUE(RunUntil([&view] { return view.lineKind == GameView::ChoiceList; }, 200));
    EXPECT_GE(static_cast<std::int32_t>(GameClock.GetElapsedTime()) - start, 1500);
    EXPECT_FALSE(view.speaking);
    // Only the first question before it was asked.
    EXPECT_EQ(Choices(), std::vector<std::string>{"HR021"});

    // The first reply: the player's line passes, the script sets ASKED and goes to the guard's answer.
    PointAtChoice(0);
    EXPECT_EQ(view.selected, 0);
    CheckFrame("dialog_choices.png");
    Click();
    ASSERT_TRUE(RunUntil([&view] { return std::string(view.lineId) == "GU021" && view.started; }, 20));
    EXPECT_EQ(UserInt("ASKED"), 1);
    EXPECT_EQ(view.lineDuration, 2000);
    // The right button cuts his answer short.
    Frame();
    Click(1);
    Frame();
    ASSERT_EQ(view.lineKind, GameView::ChoiceList);
    EXPECT_LT(static_cast<std::int32_t>(GameClock.GetElapsedTime()) - view.lineStart, 2000);
    // Now the second question; the first is gone.
    EXPECT_EQ(Choices(), std::vector<std::string>{"HR022"});

    // The second reply, taken at its start, where the reply line lies in the left and bottom borders:
    // music, and a line without a voice shown five seconds.
    PointAtChoice(0, 30);
    EXPECT_EQ(view.selected, 0);
    Click();
    ASSERT_TRUE(RunUntil([&view] { return std::string(view.lineId) == "GU022" && view.started; }, 20));
    EXPECT_EQ(Music(), std::vector<std::string>{"theme"});
    EXPECT_EQ(view.lineDuration, 5000);
    Frame(4000);
    EXPECT_TRUE(InConversation());
    EXPECT_STREQ(view.lineId, "GU022");
    // Both replies used up: the conversation ends, the talking animation goes.
    ASSERT_TRUE(RunUntil([this] { return !InConversation(); }, 100));
    EXPECT_FALSE(view.active);
    EXPECT_EQ(view.GetSpwCount(), 1);
    // The pointer left on the reply line turns nothing until it moves: the view stays two seconds.
    const double alphaAfter = view.alpha, betaAfter = view.beta;
    for (int i = 0; i < 100; ++i)
        Frame();
    EXPECT_EQ(view.alpha, alphaAfter);
    EXPECT_EQ(view.beta, betaAfter);
    EXPECT_EQ(game_.borderZone, -1);
    platform::HeadlessInput::PointerTo(320, 240);
    ASSERT_TRUE(Settle());

    // The zone on his other side: a line over the running view, as long as its voice.
    PointAt(4.472136f, 0, 8.944272f);
    EXPECT_STREQ(SystemStrVars().GetValue(SystemStrVars().Find("MOUSE_OVER")), "Muse");
    Click();
    ASSERT_TRUE(RunUntil([this] { return game_.GetMode(0) == ModeDialogLine; }, 5));
    Frame();
    EXPECT_EQ(view.lineDuration, 1200);
    EXPECT_TRUE(view.overView);
    // The view below keeps running: the guard goes on breathing.
    const std::int32_t frame = view.GetSpw(0)->GetFrame();
    ASSERT_TRUE(RunUntil([&view, frame] { return view.GetSpw(0)->GetFrame() != frame; }, 20));
    EXPECT_EQ(game_.GetMode(0), ModeDialogLine);
    CheckFrame("dialog_over_view.png");
    ASSERT_TRUE(RunUntil([this] { return game_.GetMode(0) != ModeDialogLine; }, 100));
    EXPECT_FALSE(view.active);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_TRUE(platform::HeadlessMessageBox::Shown().empty());
}

} // namespace
