// The dialogue display on the real sound player: a voice written by the APC writer gives the line its
// duration, a conversation's line lasts as long as its voice plays, and the mutes reach the player.
#include "game2/scenes/game_view.h"
#include "game2/sound/sound_hooks.h"
#include "platform/threads.h"
#include "tests/game2/sound/player_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class DialogueVoice : public player_test::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        InstallSoundPlayer(player.get());
        std::memcpy(view.playerPrefix, "HR", 3);
    }
    void TearDown() override {
        view.active = false;
        InstallSoundPlayer(nullptr);
        PlayerTest::TearDown();
    }

    GameView view;
};

TEST_F(DialogueVoice, TheVoiceGivesTheLineItsDuration) {
    Apc("Data/Dialog/GU001.apc", 4410); // 200 ms
    view.ShowLine("GU001");
    view.StartLineOverView(nullptr);
    EXPECT_EQ(view.lineDuration, 200);
    EXPECT_TRUE(player->IsDialogPlaying());
    EXPECT_TRUE(view.IsLineRunning());
    view.AbortDialog();
    // Without its file the line stays five seconds.
    view.ShowLine("GU404");
    view.StartLineOverView(nullptr);
    EXPECT_EQ(view.lineDuration, 5000);
    view.AbortDialog();
}

TEST_F(DialogueVoice, TheLineEndsWithItsVoice) {
    Apc("Data/Dialog/GU002.apc", 6615); // 300 ms
    view.active = true;
    view.overView = false;
    view.SetLine("GU002");
    ASSERT_TRUE(view.RunDialog(0, 0, 0, false));
    EXPECT_TRUE(player->IsDialogPlaying());
    EXPECT_TRUE(view.speaking);
    bool running = true;
    for (int i = 0; i < 500 && running; ++i) {
        platform::SleepFor(0.01);
        const bool playing = player->IsDialogPlaying();
        running = view.RunDialog(0, 0, 0, false);
        // While the voice plays the line goes on.
        EXPECT_TRUE(!playing || running) << i;
    }
    // No section follows the line: the conversation ends once the voice has.
    EXPECT_FALSE(running);
    EXPECT_FALSE(player->IsDialogPlaying());
}

TEST_F(DialogueVoice, TheSkipKeyStopsTheVoice) {
    Apc("Data/Dialog/GU003.apc", 44100); // 2 s
    view.active = true;
    view.SetLine("GU003");
    ASSERT_TRUE(view.RunDialog(0, 0, 0, false));
    ASSERT_TRUE(player->IsDialogPlaying());
    ASSERT_TRUE(view.RunDialog(0, 0, 0, true));
    EXPECT_FALSE(player->IsDialogPlaying());
    platform::SleepFor(0.01);
    EXPECT_FALSE(view.RunDialog(0, 0, 0, false));
}

} // namespace
