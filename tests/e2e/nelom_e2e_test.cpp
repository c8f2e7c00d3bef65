// The second game end to end on its sample world, headless on the virtual clock: the program's own start
// hook through the framework's main, and the program itself run as a child for the failure table and for
// a second copy.
#include "engine/framework/application.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_input.h"
#include "game2/core/game.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/input_headless.h"
#include "platform/headless/message_box_headless.h"
#include "platform/instance_guard.h"
#include "platform/process.h"
#include "plugins/blitter/blitter.h"
#include "tests/e2e/nelom_in_process.h"
#include "tests/game2/core/game_world_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;
using game_testing::ReadFile;

namespace {

TEST(NelomEndToEnd, StartsOnTheSampleWorldAndItsCloseButtonEndsIt) {
    game_testing::WorldFolder world;
    std::string debug;
    platform::SetDebugSink([&debug](std::string_view text) { debug += text; });
    platform::HeadlessDisplay::Reset();
    platform::HeadlessInput::Reset();
    platform::HeadlessMessageBox::Reset();
    Velkgen::Blitter_RegisterBuiltIn();
    Velkgen::CApplication::SetStartHook(Velkgen::ApplicationHolder(
        Velkgen::FunctionCallback<Velkgen::CApplication*>([](Velkgen::CApplication*) { GameStartHook(); })));
    Velkgen::CApplication::SetEndHook(Velkgen::ApplicationHolder(
        Velkgen::FunctionCallback<Velkgen::CApplication*>([](Velkgen::CApplication*) { GameEndHook(); })));
    // The close button half a second into the run.
    platform::HeadlessInput::Close(platform::VirtualClock::Seconds() + 0.5);
    const int code = nelom_e2e::RunInProcess({(world.Game() / "nelom").string(), "-nofmv"});
    platform::SetDebugSink(nullptr);
    EXPECT_EQ(code, 0);
    // The program folder became the current one.
    EXPECT_EQ(fs::current_path(), fs::canonical(world.Game()));
    EXPECT_NE(debug.find("Driver Direct Draw : "), std::string::npos) << debug;
    EXPECT_NE(debug.find("Resolutions disponibles : \n640x480 "), std::string::npos) << debug;
    EXPECT_TRUE(fs::is_directory("Data/Savegame/Auto"));
    EXPECT_FALSE(fs::exists("Nelom.log"));
    EXPECT_TRUE(platform::HeadlessMessageBox::Shown().empty());
    EXPECT_GT(platform::HeadlessDisplay::PresentCount(), 5);
    EXPECT_EQ(TheGame.top, 0); // the main menu
    nelom_e2e::EndInProcessRun();
}

// The program run as a child in the installed folder, headless.
class Child {
public:
    explicit Child(const fs::path& folder, std::vector<std::string> words = {"-nofmv"}) {
        const std::string program = (folder / "nelom").string();
        std::vector<std::string> args = {program};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("VELKGEN_BACKEND", "headless", 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, NELOM_PATH, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { Kill(); }
    // The exit code once it ends within the seconds; -1 when it still runs.
    int Wait(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > end)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    void Kill() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
};

TEST(NelomEndToEnd, FailureTableAsChildRuns) {
    const std::pair<const char*, const char*> rows[] = {
        {"Game/Nelom.msg", "Nelom.msg"}, {"Font/font01.vkf", "Font??.vkf (Data\\Font\\font01.vkf)"},
        {"Game/Nelom.def", "Nelom.def"}, {"Game/Nelom.min", "Nelom.min"},
        {"Game/Nelom.Leg", "Nelom.leg"}, {"Game/Nelom.dem", "Nelom.dem"},
        {"Game/Nelom.amb", "Nelom.amb"}, {"Game/Nelom.mus", "Nelom.mus"},
        {"Game/Nelom.scp", "Nelom.scp"}, {"Game/NelomDlg.scp", "NelomDlg.scp"},
        {"Game/Nelom.dlg", "Nelom.dlg"},
    };
    for (const auto& [file, named] : rows) {
        SCOPED_TRACE(file);
        game_testing::WorldFolder world;
        fs::remove(world.Game() / "Data" / file);
        Child child(world.Game());
        EXPECT_EQ(child.Wait(60), 1);
        EXPECT_EQ(ReadFile(world.Game() / "Nelom.log"), std::string("Error loading file: ") + named + "\r\n");
    }
}

// The window closed while the prologue plays: the movie ends, its threads stop and the program ends with
// 0, and with nothing left behind (the test build's leak check fails the child otherwise).
TEST(NelomEndToEnd, AWindowClosedDuringAMovieEndsTheProgram) {
    game_testing::WorldFolder world;
    const fs::path input = world.Game() / "close.txt";
    std::ofstream(input) << "# the prologue plays from about half a second to nearly two\n1.0 close\n";
    setenv("VELKGEN_INPUT_FILE", input.c_str(), 1);
    Child child(world.Game(), {});
    unsetenv("VELKGEN_INPUT_FILE");
    EXPECT_EQ(child.Wait(60), 0);
    EXPECT_FALSE(fs::exists(world.Game() / "Nelom.log"));
}

TEST(NelomEndToEnd, ASecondCopyEndsAtOnceAndAKilledOneFreesTheGuard) {
    game_testing::WorldFolder world;
    Child first(world.Game());
    // The first copy holds the guard once it has started.
    platform::InstanceGuard probe;
    bool held = false;
    for (int i = 0; i < 500 && !held; ++i) {
        held = probe.Acquire(kSingleInstanceName) == platform::InstanceGuardResult::AnotherCopyRuns;
        probe.Release();
        if (!held)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(held);
    // A second copy in a folder of its own writes nothing there.
    const fs::path other = world.Game().parent_path() / "other";
    fs::create_directories(other);
    fs::create_symlink(world.Game() / "nelom", other / "nelom");
    Child second(other);
    EXPECT_EQ(second.Wait(30), platform::kAnotherCopyExitCode);
    EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 1);
    // Killed, the first frees the guard, and a new copy starts and holds it.
    first.Kill();
    Child third(world.Game());
    held = false;
    for (int i = 0; i < 500 && !held; ++i) {
        held = probe.Acquire(kSingleInstanceName) == platform::InstanceGuardResult::AnotherCopyRuns;
        probe.Release();
        if (!held)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(held);
    EXPECT_EQ(third.Wait(0.2), -1); // still playing
}

} // namespace
