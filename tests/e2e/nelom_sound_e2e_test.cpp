// The second game's sound on its sample world, headless on the virtual clock: the program's start hook
// through the framework's main with the sound player installed as the program's entry installs it, and
// what the device put out.
#include "engine/framework/application.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_input.h"
#include "game2/core/game.h"
#include "game2/sound/sound_hooks.h"
#include "game2/sound/sound_player.h"
#include "platform/clock.h"
#include "platform/headless/audio_headless.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/input_headless.h"
#include "platform/headless/message_box_headless.h"
#include "platform/process.h"
#include "plugins/blitter/blitter.h"
#include "tests/e2e/nelom_in_process.h"
#include "tests/game2/core/game_world_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

namespace {

// The loudest sample of the capture between the two times.
int Peak(const std::vector<std::int16_t>& heard, double from, double to) {
    const std::size_t a = std::min(heard.size(), static_cast<std::size_t>(from * 22050) * 2);
    const std::size_t b = std::min(heard.size(), static_cast<std::size_t>(to * 22050) * 2);
    int peak = 0;
    for (std::size_t i = a; i < b; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(heard[i])));
    return peak;
}

TEST(NelomSound, TheMainMenuPlaysAPieceOfTheListAndTheTableKnowsTheWorldsAmbiences) {
    game_testing::WorldFolder world;
    platform::HeadlessDisplay::Reset();
    platform::HeadlessInput::Reset();
    platform::HeadlessMessageBox::Reset();
    platform::HeadlessAudio::Reset();
    Velkgen::Blitter_RegisterBuiltIn();
    Velkgen::CApplication::SetStartHook(Velkgen::ApplicationHolder(
        Velkgen::FunctionCallback<Velkgen::CApplication*>([](Velkgen::CApplication*) { GameStartHook(); })));
    Velkgen::CApplication::SetEndHook(Velkgen::ApplicationHolder(
        Velkgen::FunctionCallback<Velkgen::CApplication*>([](Velkgen::CApplication*) { GameEndHook(); })));
    const double start = platform::VirtualClock::Seconds();
    platform::HeadlessInput::Close(start + 1.0);
    platform::HeadlessAudio::StartCapture();
    int code = -1;
    MbString music, wind, water;
    bool played = false;
    {
        SoundPlayer player;
        InstallSoundPlayer(&player);
        code = nelom_e2e::RunInProcess({(world.Game() / "nelom").string(), "-nofmv"});
        played = player.IsInitialised();
        music = player.CurrentMusicFile();
        player.GetAmbientTable().Lookup("vi0001", wind);
        player.GetAmbientTable().Lookup("Vi0002", water);
        InstallSoundPlayer(nullptr);
    }
    const auto heard = platform::HeadlessAudio::Captured();
    platform::HeadlessAudio::StopCapture();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(played);
    EXPECT_NE(std::string(music.GetText()).find("Music"), std::string::npos) << music.GetText();
    EXPECT_STREQ(wind.GetText(), "wind");
    EXPECT_STREQ(water.GetText(), "water");
    // The forced piece of the main menu sounds while the menu is open.
    EXPECT_GT(Peak(heard, 0.3, 0.9), 500);
    EXPECT_TRUE(platform::HeadlessMessageBox::Shown().empty());
    nelom_e2e::EndInProcessRun();
    platform::HeadlessAudio::Reset();
}

} // namespace
