// The second game's debug window in the real program: started in-process through the framework's main
// with the word "/debug" on its sample world, headless, it is played with the mouse: the nest gives the
// key, which goes into the hand; the icon bar puts it down and takes it up again. At each frame the window's
// hand box is read, as its state and as the ink in its picture.
#include "engine/framework/application.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_input.h"
#include "game2/core/debug_dialog.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/puzzles/program_hooks.h"
#include "game2/script/script_vars.h"
#include "game2/sound/sound_hooks.h"
#include "game2/sound/sound_player.h"
#include "platform/clock.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/input_headless.h"
#include "platform/headless/message_box_headless.h"
#include "platform/process.h"
#include "platform/tool_window.h"
#include "plugins/blitter/blitter.h"
#include "plugins/codec/codec.h"
#include "tests/e2e/nelom_in_process.h"
#include "tests/game2/core/game_world_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the window's hand box showed, each time it changed: the entry's text, the value of "HAND" and
// the count of black pixels inside the box (the text's ink).
struct Shown {
    std::string entry;
    std::string hand;
    int ink = 0;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown>& Seen() {
    static std::vector<Shown> seen;
    return seen;
}

// The hand box lies at 10, 231 dialog units, 95 x 10, two pixels a unit; its border is grey.
int InkInHandBox() {
    const std::vector<std::uint32_t>& picture = platform::HeadlessToolWindow::Picture();
    const int width = platform::HeadlessToolWindow::Width();
    int ink = 0;
    for (int y = 462 + 1; y < 462 + 20 - 1; ++y)
        for (int x = 20 + 1; x < 20 + 190 - 1; ++x)
            if (static_cast<std::size_t>(y * width + x) < picture.size() && picture[y * width + x] == 0)
                ++ink;
    return ink;
}

void Look() {
    const DebugDialog& dialog = TheDebugDialog();
    if (!dialog.Exists())
        return;
    Shown now;
    if (dialog.HandSelection() >= 0)
        now.entry = dialog.HandEntries()[static_cast<std::size_t>(dialog.HandSelection())];
    now.hand = SystemStrVars().GetValue(SystemStrVars().Find("HAND"));
    now.ink = InkInHandBox();
    if (Seen().empty() || !(Seen().back() == now))
        Seen().push_back(now);
}

void Click(int button, double at) {
    platform::HeadlessInput::ButtonDown(button, at);
    platform::HeadlessInput::ButtonUp(button, at + 0.1);
}

TEST(NelomDebugWindow, TheHandBoxShowsTheObjectTakenInPlay) {
    game_testing::WorldFolder world;
    platform::HeadlessDisplay::Reset();
    platform::HeadlessInput::Reset();
    platform::HeadlessMessageBox::Reset();
    SoundPlayer player;
    InstallSoundPlayer(&player);
    Seen().clear();
    // The program's start hook, the window's pump looked at after each frame's.
    Velkgen::CApplication::SetStartHook(Velkgen::ApplicationHolder(
        Velkgen::FunctionCallback<Velkgen::CApplication*>([](Velkgen::CApplication*) {
            Velkgen::Codec_RegisterBuiltIn();
            Velkgen::Blitter_RegisterBuiltIn();
            Program_FillHooks(GetGameHooks());
            GetGameHooks().debug.pump = [] {
                TheDebugDialog().Pump();
                Look();
            };
            GameStartHook();
        })));
    Velkgen::CApplication::SetEndHook(Velkgen::ApplicationHolder(
        Velkgen::FunctionCallback<Velkgen::CApplication*>([](Velkgen::CApplication*) { GameEndHook(); })));
    // In the garden's view of the nest, the pointer in the middle from the start (at the window's corner
    // the view would turn): a click on the nest, then the icon bar by the right button, and twice the
    // key's cell: down, then up again; the close button ends the run.
    const double t = platform::VirtualClock::Seconds();
    platform::HeadlessInput::PointerTo(320, 240);
    Click(0, t + 2);
    Click(1, t + 5);
    platform::HeadlessInput::PointerTo(84, 375 + 36, t + 6);
    Click(0, t + 6.5);
    Click(0, t + 7.5);
    platform::HeadlessInput::Close(t + 8.5);
    EXPECT_EQ(nelom_e2e::RunInProcess({(world.Game() / "nelom").string(), "-nofmv", "-nosound", "/debug",
                                       "-wa2:Garden", "-w:11"}),
              0);
    EXPECT_TRUE(platform::HeadlessMessageBox::Shown().empty());
    // Empty at first; the key once the nest gives it; empty once it is put down; the key again once it is
    // taken from its cell. The box's ink follows.
    ASSERT_EQ(Seen().size(), 4u);
    EXPECT_EQ(Seen()[0].entry, "");
    EXPECT_EQ(Seen()[0].ink, 0);
    EXPECT_EQ(Seen()[1].entry, "Key");
    EXPECT_EQ(Seen()[1].hand, "Key");
    EXPECT_GT(Seen()[1].ink, 0);
    EXPECT_EQ(Seen()[2].entry, "");
    EXPECT_EQ(Seen()[2].hand, "");
    EXPECT_EQ(Seen()[2].ink, 0);
    EXPECT_EQ(Seen()[3], Seen()[1]);
    InstallSoundPlayer(nullptr);
    nelom_e2e::EndInProcessRun();
}

} // namespace
