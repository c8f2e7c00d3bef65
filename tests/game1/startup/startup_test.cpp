// The start-up and the end of the program: the log in order, the failures of the start-up with their
// reports and exit codes, the end hook after each of them, and a second copy that touches nothing.
#include "platform/disc_drives.h"
#include "platform/instance_guard.h"
#include "tests/game1/startup/startup_fixture.h"

#include <gmock/gmock.h>

#include <cstring>

namespace {

using startup_testing::StartupTest;

// Where each expected line starts, in order, among the lines; the first one missing, else -1.
int FirstMissing(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        while (at < lines.size() && lines[at].rfind(expected[i], 0) != 0)
            ++at;
        if (at == lines.size())
            return static_cast<int>(i);
        ++at;
    }
    return -1;
}

const std::vector<std::string> kStartLines = {
    "****** Tolvaren2.Log - ",
    "Tolvaren 2 - Version 3.15 - 8/10/1999",
    "", // the install path, empty
    "Après debug_maininit",
    "Os detection: dwMajorversion=",
    "IsWindows98orLater: 0",
    "Après config_load",
    "Relecture: window.Surface().PixelFormat()=565",
    "Après openwindow",
    "Après window.instance",
    "Après window.handle",
    "Avant recherche lecteur cdrom",
    "Avant tolsound",
    "Après tolsound",
    "Après tolmusikinit",
    "Après warp3d_maininit",
    "Après spw_maininit",
    "Après tol3d_maininit",
    "Après tolspr_maininit",
    "Après dial_maininit",
    "Après initinventaire",
};

const std::vector<std::string> kEndLines = {
    "----- debug_check_all (end) ----",
    "Quit at: ",
};

// The log's last lines, for a failure's message.
std::string Tail(const std::vector<std::string>& log) {
    std::string text;
    for (std::size_t i = log.size() > 40 ? log.size() - 40 : 0; i < log.size(); ++i)
        text += log[i] + "\n";
    return text;
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(StartupTest, TheLogFollowsTheStartUpAndTheEndInOrder) {
    const testing_files::ChildResult result = Run();
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    const std::vector<std::string> log = Log();
    EXPECT_EQ(FirstMissing(log, Joined(kStartLines, kEndLines)), -1) << Tail(log);
    // The new game loaded its scene and entered its view.
    EXPECT_EQ(FirstMissing(log, {"Après initinventaire", "TOL OPEN R (wam\\start.wam)",
                                 "------- Warp vue1 ------- chapter 0 --"}),
              -1)
        << Tail(log);
    EXPECT_EQ(Config().size(), kTolConfigSize);
}

// Each failure of the start-up: its report, its exit code, and the end hook that ran before the exit.
TEST_F(StartupTest, FailuresOfTheStartUpEndThroughTheEndHook) {
    const struct {
        const char* name;
        std::map<std::string, std::string> environment;
        void (*prepare)(const std::filesystem::path& work, const std::filesystem::path& disc);
        int exitCode;
        const char* report; // a log line
        bool configWritten;
    } cases[] = {
        {"no disc drive",
         {{"VELKGEN_DISC_DRIVES", ""}},
         nullptr,
         platform::kDiscsNotFoundExitCode,
         "<<< ERREUR : Lecteur CDROM Non trouvé!!!! No disc folder is set: set VELKGEN_DISC_DRIVES or "
         "disc-drives= in ",
         true},
        {"no disc of the game in the drive",
         {},
         [](const auto&, const auto& disc) { std::filesystem::remove_all(disc / "Datas_T2"); },
         platform::kDiscsNotFoundExitCode,
         "<<< erreur : Aucun CDROM d'TOLVAREN II dans le Lecteur. The disc folders looked in: ",
         true},
        {"chapter file missing",
         {},
         [](const auto& work, const auto&) { std::filesystem::remove(work / "scenar/chapi000.con"); },
         1,
         "<<< ERREUR : Fichier scenar non trouvé : scenar\\chapi000.con >>>",
         true},
        {"the new game loads no scene",
         {},
         [](const auto& work, const auto&) {
             testing_files::WriteFile(work / "scenar/chapi000.con", "/INIT\r\n/set (A=1)\r\n/FININIT\r\n");
         },
         1,
         "<<< ERREUR : Wam file load failed : scenar\\chapi000.con >>>",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.prepare != nullptr)
            c.prepare(work_, disc_);
        const testing_files::ChildResult result = Run(c.environment);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
        const std::vector<std::string> log = Log();
        EXPECT_THAT(log, testing::Contains(testing::StartsWith(c.report)));
        // The end frees only what the start-up made: no report of the end's own.
        EXPECT_THAT(log, testing::Not(testing::Contains(testing::HasSubstr("LibereBank"))));
        if (std::strcmp(c.name, "no disc drive") == 0) {
            // The settings file where the player finds it, in the configuration folder.
            EXPECT_THAT(result.standardError,
                        testing::AllOf(testing::HasSubstr(" in " + config_.string() + "/"),
                                       testing::HasSubstr("/tolvaren2/settings.conf to the folders that hold "
                                                          "the discs\n")));
        }
        EXPECT_EQ(FirstMissing(log, Joined({c.report}, kEndLines)), -1) << Tail(log);
        EXPECT_EQ(Config().size(), c.configWritten ? kTolConfigSize : 0u);
        std::filesystem::remove_all(root_);
    }
}

TEST_F(StartupTest, ASecondCopySaysWhichLockHoldsItAndTouchesNothing) {
    testing_files::WriteFile(work_ / kTolLogFile, "the running copy's log\n");
    testing_files::ScopedEnvironment config("XDG_CONFIG_HOME", config_.string());
    platform::InstanceGuard running;
    ASSERT_EQ(running.Acquire(kTolMainTitle), platform::InstanceGuardResult::OnlyCopy);

    const testing_files::ChildResult result = Run();
    EXPECT_EQ(result.exitCode, platform::kAnotherCopyExitCode) << result.standardError;
    EXPECT_EQ(result.standardError, "error: a copy of the game is running: it holds the lock file " +
                                        config_.string() + "/velkgen/Tolvaren 2\n");
    EXPECT_EQ(testing_files::ReadFile(work_ / kTolLogFile), "the running copy's log\n");
    EXPECT_FALSE(std::filesystem::exists(work_ / kTolConfigFile));
    EXPECT_FALSE(std::filesystem::exists(work_ / kTolConfigTempFile));
}

// The game takes no command-line words: each is named on stderr as a warning and in the log, and the game
// plays on.
TEST_F(StartupTest, WordsTheGameDoesNotTakeAreNamedAndTheGameGoesOn) {
    const testing_files::ChildResult result = Run({}, {"-frob", "", "nosound"});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    // An empty word too, which the command line's blanks would otherwise leave out.
    for (const char* word : {"-frob", "", "nosound"}) {
        const std::string text =
            std::string("\"") + word +
            "\" is not a command-line word of this game; it is ignored (--help lists them)";
        EXPECT_NE(result.standardError.find("warning: " + text + "\n"), std::string::npos)
            << result.standardError;
        EXPECT_TRUE(LogHas("<<< erreur : " + text + " >>>")) << Tail(Log());
    }
    EXPECT_EQ(FirstMissing(Log(), Joined(kStartLines, kEndLines)), -1) << Tail(Log());
}

TEST_F(StartupTest, AGuardThatCannotBeMadeIsWarnedAboutAndTheGameGoesOn) {
    // The configuration folder is a file: no lock file can be made in it.
    testing_files::WriteFile(root_ / "not-a-folder", "x");
    const testing_files::ChildResult result = Run({{"XDG_CONFIG_HOME", (root_ / "not-a-folder").string()}});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    const std::string told =
        "warning: the configuration folder " + (root_ / "not-a-folder/velkgen").string() +
        " cannot be used (Not a directory): the game runs without its lock file, registry "
        "and settings there";
    EXPECT_THAT(result.standardError, testing::HasSubstr(told + "\n"));
    EXPECT_THAT(result.standardError, testing::Not(testing::HasSubstr("lock file " + root_.string())));
    const std::vector<std::string> log = Log();
    EXPECT_EQ(FirstMissing(log, {"Après debug_maininit", told, "Après initinventaire", "Quit at: "}), -1)
        << Tail(log);
}

TEST_F(StartupTest, TheSettingsFileGivesTheWindowItsSize) {
    std::vector<std::uint8_t> bytes(kTolConfigSize, 0);
    const std::int32_t values[] = {0, 2000};
    std::memcpy(bytes.data(), values, 8);
    bytes[8] = 0; // windowed
    bytes[9] = bytes[10] = 1;
    const std::int32_t rest[] = {256, 127, 100, 127, 800, 600};
    std::memcpy(bytes.data() + 11, rest, sizeof rest);
    testing_files::WriteFile(work_ / kTolConfigFile, std::string(bytes.begin(), bytes.end()));
    const testing_files::ChildResult result = Run();
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(Config(), std::string(bytes.begin(), bytes.end()));
    EXPECT_THAT(Log(), testing::Contains("TolDisplay_EnableRenderWarp800(1, TolMain_SetLoopType(0))"));
}

} // namespace
