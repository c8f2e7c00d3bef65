// Both programs read every setting at start: a value they cannot read ends them with one line on stderr
// and exit code 2, before they write anything; a good or empty value lets them run. The first game, run
// here without its data, then ends on its own start-up's report (its exit code is not 2).
#include "platform/settings.h"
#include "tests/platform/child_process.h"
#include "tests/platform/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

namespace {

using testing::HasSubstr;
using testing::Not;
using testing_files::RunChild;
using testing_files::TempFolder;
using testing_files::WriteFile;

const char* const kPrograms[] = {VELKGEN_TOLVAREN2, VELKGEN_NELOM};

// How a program that read its settings ends in a folder without its data: the second game stops with its
// fatal box and 1.
int ExitWithoutData(const char* program) {
    return std::string(program) == VELKGEN_NELOM ? 1 : 0;
}

// In a value, "@" stands for the test's own folder, which holds the folders "disc1", "disc2" and
// "frames", the files "file.txt" and "bad-input.txt", "work", the programs' working folder, and "home",
// the user's home.
struct SettingCase {
    const char* setting;
    const char* value;
    const char* accepts;        // null: the value is read and the program runs
    const char* line = nullptr; // the stderr line when it is not the rule's ("@" as above)
    const char* also = nullptr; // another variable of the environment, "NAME=VALUE"
};

const SettingCase kCases[] = {
    {"VELKGEN_BACKEND", "headless", nullptr},
    {"VELKGEN_BACKEND", "", nullptr, nullptr, "SDL_VIDEODRIVER=dummy"},
    {"VELKGEN_BACKEND", "bogus", "\"sdl\" or \"headless\""},
    {"VELKGEN_BACKEND", "Headless ", "\"sdl\" or \"headless\""},
    // No display can be reached (the table's runs have none): SDL would draw to memory, unseen. A driver
    // SDL_VIDEODRIVER names is kept.
    {"VELKGEN_BACKEND", "sdl", "",
     "error: VELKGEN_BACKEND: no display to open a window on (DISPLAY is not set); run with "
     "VELKGEN_BACKEND=headless "
     "to play without one, or name SDL's driver with SDL_VIDEODRIVER"},
    {"VELKGEN_BACKEND", "sdl", nullptr, nullptr, "SDL_VIDEODRIVER=dummy"},
    {"VELKGEN_CPU_CLASS", "16", nullptr},
    {"VELKGEN_CPU_CLASS", "9,0x02800010", nullptr},
    {"VELKGEN_CPU_CLASS", "18,0x00800001,0x80000000", nullptr},
    {"VELKGEN_CPU_CLASS", "", nullptr},
    {"VELKGEN_CPU_CLASS", "abc",
     "a class 0-24, optionally followed by \",<feature word>\" and \",<extended feature word>\""},
    {"VELKGEN_CPU_CLASS", "99",
     "a class 0-24, optionally followed by \",<feature word>\" and \",<extended feature word>\""},
    {"VELKGEN_CPU_CLASS", "8,1,x",
     "a class 0-24, optionally followed by \",<feature word>\" and \",<extended feature word>\""},
    {"VELKGEN_CPU_CLASS", "8,x",
     "a class 0-24, optionally followed by \",<feature word>\" and \",<extended feature word>\""},
    {"VELKGEN_CPU_CLASS", "-1",
     "a class 0-24, optionally followed by \",<feature word>\" and \",<extended feature word>\""},
    {"VELKGEN_DISC_DRIVES", "@/disc1:@/disc2", nullptr},
    {"VELKGEN_DISC_DRIVES", "../disc1::", nullptr},
    {"VELKGEN_DISC_DRIVES", "", nullptr},
    {"VELKGEN_DISC_DRIVES", "@/disc1:@/missing", "folders that exist, separated by ':'"},
    {"VELKGEN_DISC_DRIVES", "@/file.txt", "folders that exist, separated by ':'"},
    {"VELKGEN_FRAMES_DIR", "@/frames", nullptr},
    {"VELKGEN_FRAMES_DIR", "", nullptr},
    {"VELKGEN_FRAMES_DIR", "@/missing", "a folder that exists and can be written"},
    {"VELKGEN_FRAMES_DIR", "@/file.txt", "a folder that exists and can be written"},
    {"VELKGEN_SOUND_FILE", "@/frames/sound.wav", nullptr},
    {"VELKGEN_SOUND_FILE", "sound.wav", nullptr},
    {"VELKGEN_SOUND_FILE", "", nullptr},
    {"VELKGEN_SOUND_FILE", "@/missing/sound.wav", "a file that can be written, in a folder that exists"},
    {"VELKGEN_SOUND_FILE", "@/frames", "a file that can be written, in a folder that exists"},
    // A name the system cannot make.
    {"VELKGEN_SOUND_FILE",
     "@/frames/ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss"
     "ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss"
     "ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss"
     "ssssssssssssssssssssssssssssssssss.wav",
     "a file that can be written, in a folder that exists"},
    {"VELKGEN_VSYNC", "on", nullptr},
    {"VELKGEN_VSYNC", "off", nullptr},
    {"VELKGEN_VSYNC", "yes", "\"on\" or \"off\""},
    // Bytes that are not text are shown escaped, never copied to the terminal.
    {"VELKGEN_VSYNC", "o\x1b[2J\xffn\xc3\xa9", "",
     "error: VELKGEN_VSYNC: \"o\\x1B[2J\\xFFn\xc3\xa9\" is not \"on\" or \"off\""},
    {"VELKGEN_INPUT_FILE", "@/file.txt", nullptr},
    {"VELKGEN_INPUT_FILE", "@/missing.txt", "a file that exists and can be read"},
    {"VELKGEN_INPUT_FILE", "@/frames", "a file that exists and can be read"},
    // Its lines are read with the settings, before the first game's log and lock file are made.
    {"VELKGEN_INPUT_FILE", "@/bad-input.txt", "",
     "@/bad-input.txt:2: error: \"0.5 jump \\x01\\xFF\" is not an input event (\"<seconds> <event> "
     "[numbers]\")"},
    {"VELKGEN_FRAMES_EVERY", "1", nullptr},
    {"VELKGEN_FRAMES_EVERY", "25", nullptr},
    {"VELKGEN_FRAMES_EVERY", "0", "a whole number from 1 to 999999"},
    {"VELKGEN_FRAMES_EVERY", "-3", "a whole number from 1 to 999999"},
    {"VELKGEN_SIMD", "none", nullptr},
    {"VELKGEN_SIMD", "sse2", nullptr},
    {"VELKGEN_SIMD", "mmx", "\"none\", \"sse2\" or \"avx2\", one this processor runs"},
    {"VELKGEN_WINDOW", "window", nullptr},
    {"VELKGEN_WINDOW", "full", "\"window\" or \"fullscreen\""},
    {"VELKGEN_DATE", "2026-12-13 10:00:00", nullptr},
    {"VELKGEN_DATE", "yesterday", "a date and time \"YYYY-MM-DD HH:MM:SS\" from 1970 on"},
    // A relative folder is no base folder, as desktops have it: home's is taken.
    {"XDG_CONFIG_HOME", "config", nullptr},
    {"XDG_CONFIG_HOME", "./relative/config", nullptr},
};

// The program ran past its settings.
void ExpectRan(const char* program, const testing_files::ChildResult& result) {
    if (std::string(program) == VELKGEN_TOLVAREN2)
        EXPECT_NE(result.exitCode, platform::kBadSettingExitCode) << result.standardError;
    else
        EXPECT_EQ(result.exitCode, ExitWithoutData(program)) << result.standardError;
}

class SettingsAtStart : public testing::TestWithParam<SettingCase> {
protected:
    void SetUp() override {
        for (const char* folder : {"disc1", "disc2", "frames", "work", "config", "home"})
            std::filesystem::create_directory(folder_.Path() / folder);
        // Not a folder; read as input events, a comment only.
        WriteFile(folder_.Path() / "file.txt", "# not a folder\n");
        WriteFile(folder_.Path() / "bad-input.txt", "0 focus 1\n0.5 jump \x01\xff\n");
    }
    std::string Expand(const std::string& value) const {
        std::string out;
        for (const char c : value)
            out += c == '@' ? folder_.Path().string() : std::string(1, c);
        return out;
    }
    std::filesystem::path Work() const { return folder_.Path() / "work"; }

    TempFolder folder_;
};

TEST_P(SettingsAtStart, EachProgram) {
    const SettingCase& c = GetParam();
    const std::string value = Expand(c.value);
    const std::filesystem::path config = folder_.Path() / "config";
    std::map<std::string, std::string> environment = {
        {"VELKGEN_BACKEND", "headless"}, {"XDG_CONFIG_HOME", config.string()},
        {"HOME", Expand("@/home")},      {"DISPLAY", ""},
        {"WAYLAND_DISPLAY", ""},         {"SDL_VIDEODRIVER", ""}};
    environment[c.setting] = value;
    if (c.also != nullptr) {
        const std::string also = c.also;
        environment[also.substr(0, also.find('='))] = also.substr(also.find('=') + 1);
    }
    const bool relativeFolder = std::string(c.setting).starts_with("XDG_");
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        const auto result = RunChild(program, Work().string(), environment);
        if (c.accepts == nullptr) {
            ExpectRan(program, result);
            // Not reported as a bad value ("NAME: ..."); a hint may still name the setting to set.
            EXPECT_THAT(result.standardError, Not(HasSubstr(std::string(c.setting) + ":")));
            if (relativeFolder) {
                const std::filesystem::path programFolder = std::filesystem::path(program).parent_path();
                EXPECT_FALSE(std::filesystem::exists(Work() / value));
                EXPECT_FALSE(std::filesystem::exists(programFolder / value));
                EXPECT_TRUE(std::filesystem::exists(Expand("@/home/.config/velkgen")));
            }
            continue;
        }
        EXPECT_EQ(result.exitCode, platform::kBadSettingExitCode);
        const std::string line = c.line != nullptr ? Expand(c.line)
                                                   : "error: " + std::string(c.setting) + ": \"" + value +
                                                         "\" is not " + c.accepts;
        EXPECT_EQ(result.standardError, line + "\n");
        EXPECT_TRUE(std::filesystem::is_empty(Work())) << "nothing is written before the check";
        // The sound server's client, which the second game asks for its devices first, may leave its own
        // folder there with the SDL back end; nothing of the game's.
        for (const auto& entry : std::filesystem::directory_iterator(config))
            EXPECT_EQ(entry.path().filename(), "pulse") << "no lock file is made before the check";
    }
}

std::string CaseName(const testing::TestParamInfo<SettingCase>& info) {
    const std::string setting = info.param.setting;
    return setting.substr(setting.find('_') + 1) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(EverySetting, SettingsAtStart, testing::ValuesIn(kCases), CaseName);

TEST(SettingsAtStartTable, CoversEverySettingWithAGoodAndABadValue) {
    std::set<std::string> good, bad;
    for (const SettingCase& c : kCases)
        (c.accepts == nullptr ? good : bad).insert(c.setting);
    for (const platform::SettingRule& rule : platform::EnvironmentSettings()) {
        EXPECT_TRUE(good.contains(rule.name)) << rule.name;
        EXPECT_TRUE(bad.contains(rule.name)) << rule.name;
    }
}

// The first game's settings file: an unknown key is a warning and the program goes on; a value that
// cannot be read stops it. Each report names the file and the line.
TEST(SettingsFileAtStart, UnknownKeysWarnBadValuesStop) {
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "work");
    std::filesystem::create_directories(folder.Path() / "disc1");
    const std::string file = (folder.Path() / "config/velkgen/tolvaren2/settings.conf").string();
    const std::map<std::string, std::string> environment = {
        {"VELKGEN_BACKEND", "headless"}, {"XDG_CONFIG_HOME", (folder.Path() / "config").string()}};
    const std::string good = "disc-drives = " + (folder.Path() / "disc1").string();

    WriteFile(file, "# written by a newer version\n" + good + "\ncolour = blue\n\n");
    auto result = RunChild(VELKGEN_TOLVAREN2, (folder.Path() / "work").string(), environment);
    ExpectRan(VELKGEN_TOLVAREN2, result);
    EXPECT_THAT(result.standardError,
                HasSubstr(file + ":3: warning: unknown setting \"colour\" ignored (\"colour = blue\")\n"));
    // What that run wrote goes, so that the next runs show they write nothing.
    std::filesystem::remove_all(folder.Path() / "work");
    std::filesystem::create_directories(folder.Path() / "work");

    WriteFile(file, "colour = blue\n" + good + "\n  disc-drives=/no/such/folder  \n" + good + "\n");
    result = RunChild(VELKGEN_TOLVAREN2, (folder.Path() / "work").string(), environment);
    EXPECT_EQ(result.exitCode, platform::kBadSettingExitCode);
    EXPECT_EQ(
        result.standardError,
        file + ":1: warning: unknown setting \"colour\" ignored (\"colour = blue\")\n" + file +
            ":3: error: \"disc-drives=/no/such/folder\": \"/no/such/folder\" is not folders that exist, "
            "separated by ':'\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path() / "work"));

    // A key without a value counts as unset, and is named; a value with a NUL in it names no folder.
    WriteFile(file, good + "\nwindow-size=\n");
    result = RunChild(VELKGEN_TOLVAREN2, (folder.Path() / "work").string(), environment);
    ExpectRan(VELKGEN_TOLVAREN2, result);
    EXPECT_THAT(result.standardError,
                HasSubstr(file + ":2: warning: \"window-size=\" has no value; it counts as "
                                 "unset\n"));
    std::filesystem::remove_all(folder.Path() / "work");
    std::filesystem::create_directories(folder.Path() / "work");
    WriteFile(file, good + std::string("\0/x\n", 4));
    result = RunChild(VELKGEN_TOLVAREN2, (folder.Path() / "work").string(), environment);
    EXPECT_EQ(result.exitCode, platform::kBadSettingExitCode);
    EXPECT_THAT(result.standardError, HasSubstr(file + ":1: error: \"" + good + "\\0/x\": \""));

    WriteFile(file, good + "\ndisc-drives\n");
    result = RunChild(VELKGEN_TOLVAREN2, (folder.Path() / "work").string(), environment);
    EXPECT_EQ(result.exitCode, platform::kBadSettingExitCode);
    EXPECT_EQ(result.standardError, file + ":2: error: \"disc-drives\" is not a \"key = value\" line\n");

    // The second game keeps its settings elsewhere: the first game's file is not its concern.
    result = RunChild(VELKGEN_NELOM, (folder.Path() / "work").string(), environment);
    EXPECT_EQ(result.exitCode, ExitWithoutData(VELKGEN_NELOM)) << result.standardError;
}

// A VELKGEN_* variable that is no setting (a mistyped name) is a warning naming it and every setting
// there is, and the program goes on as without it.
TEST(UnknownSettingsAtStart, WarnAndGoOn) {
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "work");
    std::string known;
    for (const platform::SettingRule& rule : platform::EnvironmentSettings())
        known += std::string(known.empty() ? "" : ", ") + rule.name;
    ASSERT_THAT(known, HasSubstr("VELKGEN_BACKEND, "));
    const std::map<std::string, std::string> environment = {
        {"VELKGEN_BACKEND", "headless"},
        {"VELKGEN_BACKNED", "sdl"},
        {"VELKGEN_FRAMESDIR", ""},
        {"XDG_CONFIG_HOME", (folder.Path() / "config").string()}};
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        const auto result = RunChild(program, (folder.Path() / "work").string(), environment);
        ExpectRan(program, result);
        for (const char* name : {"VELKGEN_BACKNED", "VELKGEN_FRAMESDIR"})
            EXPECT_THAT(result.standardError,
                        HasSubstr(std::string("warning: ") + name +
                                  " is not a setting and is ignored; the settings are " + known + "\n"));
    }
}

// "-h" and "--help" print the program's command-line words, every setting with what it accepts and the
// settings file, and end the program with 0 before it reads a setting or writes a file.
TEST(HelpAtStart, PrintsWhatTheProgramAcceptsAndEnds) {
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "work");
    const std::string config = (folder.Path() / "config").string();
    // A bad setting would stop a program that went on to read them.
    const std::map<std::string, std::string> environment = {{"VELKGEN_BACKEND", "bogus"},
                                                            {"XDG_CONFIG_HOME", config}};
    const std::string output = (folder.Path() / "help.txt").string();
    struct Expected {
        const char* program;
        const char* configName;
        std::vector<std::string> words;
    };
    const Expected expected[] = {
        {VELKGEN_TOLVAREN2, "tolvaren2", {"Command-line words: none."}},
        {VELKGEN_NELOM,
         "nelom",
         {"-debug:", "-puzzle<n>, -puzzle <n>:", "-nosound:", "-nofmv:", "-wa2:<scene file>:", "-w:<view>:"}},
    };
    for (const Expected& e : expected) {
        for (const std::vector<std::string>& words :
             {std::vector<std::string>{"--help"}, {"-h"}, {"-w:3", "-h"}}) {
            SCOPED_TRACE(std::string(e.program) + " " + words.back());
            const auto result =
                RunChild(e.program, (folder.Path() / "work").string(), environment, words, output);
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_EQ(result.standardError, "");
            const std::string text = testing_files::ReadFile(output);
            EXPECT_THAT(text, HasSubstr(std::string("Usage: ") + e.program + " [word...]\n"));
            for (const std::string& word : e.words)
                EXPECT_THAT(text, HasSubstr(word));
            EXPECT_THAT(text, HasSubstr("-h, --help:"));
            for (const platform::SettingRule& rule : platform::EnvironmentSettings())
                EXPECT_THAT(text, HasSubstr(std::string("  ") + rule.name + ": " + rule.accepts + "\n"));
            EXPECT_THAT(text, HasSubstr("The settings file " + config + "/velkgen/" + e.configName +
                                        "/settings.conf"));
            for (const platform::SettingRule& rule : platform::GameSettingsKeys())
                EXPECT_THAT(text, HasSubstr(std::string("  ") + rule.name + ": " + rule.accepts + "\n"));
            EXPECT_TRUE(std::filesystem::is_empty(folder.Path() / "work"));
        }
    }
}

// The lock file of each program, in the configuration folder.
const std::map<std::string, std::string> kLockFiles = {{VELKGEN_TOLVAREN2, "Tolvaren 2"},
                                                       {VELKGEN_NELOM, "$$Nelom$$"}};

// Started with its standard error closed, as a desktop launcher may start it, a program writes its warnings
// nowhere: none goes into its lock file or any other file of its own. Each is given a word it does not take,
// told after its lock is taken; the second game, without its data, also names the file it lacks.
TEST(StartedWithoutStandardError, NoWarningGoesIntoTheProgramsFiles) {
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        TempFolder folder;
        std::filesystem::create_directories(folder.Path() / "work");
        const std::string config = (folder.Path() / "config").string();
        const std::string environment[] = {"VELKGEN_BACKEND=headless", "XDG_CONFIG_HOME=" + config,
                                           "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        std::vector<std::string> copies(std::begin(environment), std::end(environment));
        for (std::string& entry : copies)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string programCopy = program, word = "-frob";
        char* argv[] = {programCopy.data(), word.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, (folder.Path() / "work").c_str());
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, program, &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ExpectRan(program, {WEXITSTATUS(status), ""});
        const std::filesystem::path lock = folder.Path() / "config/velkgen" / kLockFiles.at(program);
        ASSERT_TRUE(std::filesystem::exists(lock));
        EXPECT_EQ(testing_files::ReadFile(lock.string()), "");
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path())) {
            if (entry.is_regular_file() && entry.path().filename() != "tolvaren2.log") {
                EXPECT_THAT(testing_files::ReadFile(entry.path().string()), Not(HasSubstr("-frob")))
                    << entry.path();
            }
        }
    }
}

// A configuration folder that is a file, and a lock file that is a folder: each program names it once, with
// what it does instead, and goes on.
TEST(ConfigurationFolderAtStart, WhatIsNotWhatItMustBeIsNamedOnce) {
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        TempFolder folder;
        std::filesystem::create_directories(folder.Path() / "work");
        const std::filesystem::path config = folder.Path() / "config";
        const std::map<std::string, std::string> environment = {{"VELKGEN_BACKEND", "headless"},
                                                                {"XDG_CONFIG_HOME", config.string()}};
        const auto countOf = [](const std::string& text, const std::string& line) {
            std::size_t count = 0;
            for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
                ++count;
            return count;
        };

        WriteFile(config / "velkgen", "not a folder\n");
        auto result = RunChild(program, (folder.Path() / "work").string(), environment);
        ExpectRan(program, result);
        EXPECT_EQ(
            countOf(result.standardError,
                    "warning: the configuration folder " + (config / "velkgen").string() +
                        " cannot be used (it is a file, not a folder): the game runs without its lock file, "
                        "registry and settings there\n"),
            1u)
            << result.standardError;
        EXPECT_THAT(result.standardError, Not(HasSubstr("lock file " + config.string())));
        EXPECT_EQ(testing_files::ReadFile((config / "velkgen").string()), "not a folder\n");

        std::filesystem::remove(config / "velkgen");
        const std::filesystem::path lock = config / "velkgen" / kLockFiles.at(program);
        std::filesystem::create_directories(lock);
        result = RunChild(program, (folder.Path() / "work").string(), environment);
        ExpectRan(program, result);
        EXPECT_EQ(
            countOf(result.standardError,
                    "warning: the lock file " + lock.string() +
                        " cannot be made (it is a folder): the game runs without it, and another copy of it "
                        "is not kept from starting\n"),
            1u)
            << result.standardError;
        EXPECT_TRUE(std::filesystem::is_directory(lock));
    }
}

} // namespace
