/*
 * Checks how settings are read from environment variables and from the game's settings file, how
 * refused values are reported, and how the window's size is written back. Values mostly go through
 * tables of accepted and refused texts, judged against the rules the platform code lists. A
 * refused value ends the process, so those reads run inside Stopped, which turns the end into an
 * exit code and the text on stderr. Each test works in its own temporary folder or under scoped
 * environment variables, and the last one compares the README with the same rule lists.
 */
#include "platform/date_setting.h"
#include "platform/debug_sink.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/system_info.h"
#include "tests/platform/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pair;
using testing_files::ScopedEnvironment;
using testing_files::TempFolder;
using testing_files::WriteFile;

// What a stopped read wrote on stderr, and its exit code; nothing when it did not stop.
template <class Read> std::optional<std::pair<int, std::string>> Stopped(Read read) {
    // Must be in place before the read: with it, a stop arrives as a ProcessExit that can be
    // caught here, and the test program goes on.
    const platform::ExitInterception intercept;
    // GoogleTest allows one stderr capture at a time, so a caller must end its own capture before
    // calling Stopped.
    testing::internal::CaptureStderr();
    try {
        read();
    } catch (const platform::ProcessExit& exit) {
        return std::pair{exit.code, testing::internal::GetCapturedStderr()};
    }
    // The text is dropped, but the call is needed: it ends the capture, and without it the next
    // CaptureStderr would abort the tests.
    testing::internal::GetCapturedStderr();
    return std::nullopt;
}

TEST(Settings, RulesReadEmptyAsUnsetAndNameWhatTheyAccept) {
    TempFolder folder;
    // One plain file plays three parts in the table: no folder, so refused as a disc drive; an
    // existing file, so accepted as the sound file; and no parent folder, so "file.txt/new.wav" is
    // refused.
    WriteFile(folder.Path() / "file.txt", "x");
    const std::string here = folder.Path().string();
    const struct {
        const char* name;
        std::string value;
        // Says only that the value does not stop the program. An empty value is readable too, yet
        // gives no setting.
        bool readable;
    } cases[] = {
        {"VELKGEN_BACKEND", "sdl", true},
        {"VELKGEN_BACKEND", "headless", true},
        {"VELKGEN_BACKEND", "", true},
        {"VELKGEN_BACKEND", "SDL", false},
        {"VELKGEN_CPU_CLASS", "0", true},
        {"VELKGEN_CPU_CLASS", "24,1", true},
        {"VELKGEN_CPU_CLASS", "25", false},
        {"VELKGEN_CPU_CLASS", "8,", false},
        {"VELKGEN_CPU_CLASS", "18,1,0x80000000", true},
        {"VELKGEN_CPU_CLASS", "18,1,", false},
        {"VELKGEN_SIMD", "none", true},
        {"VELKGEN_SIMD", "sse2", true},
        {"VELKGEN_SIMD", "avx", false},
        {"VELKGEN_SIMD", "SSE2", false},
        {"VELKGEN_WINDOW", "window", true},
        {"VELKGEN_WINDOW", "fullscreen", true},
        {"VELKGEN_WINDOW", "windowed", false},
        {"VELKGEN_WINDOW", "Window", false},
        {"VELKGEN_DISC_DRIVES", here + ":" + here, true},
        {"VELKGEN_DISC_DRIVES", here + ":" + here + "/file.txt", false},
        {"VELKGEN_FRAMES_DIR", here, true},
        {"VELKGEN_FRAMES_DIR", here + "/none", false},
        {"VELKGEN_SOUND_FILE", here + "/file.txt", true},
        {"VELKGEN_SOUND_FILE", here + "/new.wav", true},
        {"VELKGEN_SOUND_FILE", here + "/", false},
        {"VELKGEN_SOUND_FILE", here + "/file.txt/new.wav", false},
        {"VELKGEN_DATE", "2026-12-13 11:45:07", true},
        {"VELKGEN_DATE", "2024-02-29 23:59:59", true},
        {"VELKGEN_DATE", "2026-02-29 10:00:00", false},
        {"VELKGEN_DATE", "2026-12-13 24:00:00", false},
        {"VELKGEN_DATE", "1969-12-31 23:59:59", false},
        {"VELKGEN_DATE", "2026-12-13", false},
        {"VELKGEN_DATE", "2026-12-13T11:45:07", false},
        {"VELKGEN_DATE", "2026-1-13 11:45:07", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        const platform::SettingRule* rule = nullptr;
        // Names are compared as text through string_view; comparing the two char pointers would
        // compare addresses.
        for (const platform::SettingRule& r : platform::EnvironmentSettings())
            if (std::string_view(r.name) == c.name)
                rule = &r;
        ASSERT_NE(rule, nullptr);
        const auto error = platform::SettingError(*rule, c.value);
        if (c.readable) {
            // The streamed *error is evaluated only when the expectation fails, which is when
            // there is an error to show.
            EXPECT_FALSE(error) << *error;
        } else {
            EXPECT_EQ(error, std::string(c.name) + ": \"" + c.value + "\" is not " + rule->accepts);
        }

        // The same value now goes the way a user's would, through the environment, so that
        // SettingError and ReadSetting are held to the same verdict.
        const ScopedEnvironment variable(c.name, c.value);
        const auto stopped = Stopped([&] {
            const auto value = platform::ReadSetting(c.name);
            // Reached only when ReadSetting returns; for a refused value the exception leaves the
            // lambda first.
            EXPECT_EQ(value.has_value(), !c.value.empty());
        });
        if (c.readable) {
            EXPECT_FALSE(stopped);
        } else {
            EXPECT_EQ(stopped, std::pair(platform::kBadSettingExitCode, "error: " + *error + "\n"));
        }
    }
}

TEST(Settings, TheDateSettingFixesTheDateTheSystemReports) {
    // Set before InstallDateSetting, which takes no argument and has to find the date in the
    // environment.
    const ScopedEnvironment variable("VELKGEN_DATE", "2026-12-13 11:45:07");
    platform::InstallDateSetting();
    const std::tm date = platform::LocalDateTime();
    // The source outlives this test, so it is taken off before the checks; date is a copy and
    // keeps what was reported.
    platform::SetDateTimeSource(nullptr);
    // std::tm counts years from 1900 and months from 0: 2026 is 126, and December is 11.
    EXPECT_EQ(date.tm_year, 126);
    EXPECT_EQ(date.tm_mon, 11);
    EXPECT_EQ(date.tm_mday, 13);
    // The setting's text has no weekday, so this one has to be worked out from the date.
    EXPECT_EQ(date.tm_wday, 0); // a Sunday
    EXPECT_EQ(date.tm_hour, 11);
    EXPECT_EQ(date.tm_min, 45);
    EXPECT_EQ(date.tm_sec, 7);
}

TEST(Settings, FileLinesAreKeyEqualsValueAndTheLastOneHolds) {
    TempFolder folder;
    const std::string file = folder / "settings.conf";
    const std::string here = folder.Path().string();
    // Mixes CRLF and LF line ends, a blank line, indentation, a tab as the whole value and
    // trailing spaces. The key comes three times, the middle one empty, and only the last value
    // may remain.
    WriteFile(file, "# comment\r\n\r\n   disc-drives = " + here + "\r\ndisc-drives=\t\ndisc-drives =" + here +
                        ":" + here + "  \n");
    EXPECT_THAT(platform::ReadSettingsFile(file, platform::GameSettingsKeys()),
                ElementsAre(Pair("disc-drives", here + ":" + here)));
    // An empty last line still overrides the folder before it: the key stays in the result with an
    // empty value.
    WriteFile(file, "disc-drives = " + here + "\ndisc-drives =\n");
    EXPECT_THAT(platform::ReadSettingsFile(file, platform::GameSettingsKeys()),
                ElementsAre(Pair("disc-drives", "")));
    EXPECT_THAT(platform::ReadSettingsFile(folder / "none.conf", platform::GameSettingsKeys()), IsEmpty());
}

TEST(Settings, AnUnknownKeyIsToldOnceAndABadValueStops) {
    TempFolder folder;
    const std::string file = folder / "settings.conf";
    WriteFile(file, "size = 3\ndisc-drives = " + folder.Path().string() + "\n");
    // One capture spans both reads, so a warning repeated by the second would show up in the text
    // compared below.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(platform::ReadSettingsFile(file, platform::GameSettingsKeys()).size(), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              file + ":1: warning: unknown setting \"size\" ignored (\"size = 3\")\n");

    WriteFile(file, "\n\ndisc-drives = none\n");
    EXPECT_EQ(
        Stopped([&] { platform::ReadSettingsFile(file, platform::GameSettingsKeys()); }),
        std::pair(
            platform::kBadSettingExitCode,
            file +
                ":3: error: \"disc-drives = none\": \"none\" is not folders that exist, separated by ':'\n"));
}

// The window's size is kept in the game's settings file: read back as written, the file's other lines
// (comments, the disc drives) left as they were, and a value that is no size refused.
TEST(Settings, TheWindowSizeIsKeptInTheSettingsFileBesideItsOtherLines) {
    TempFolder folder;
    // Keeps the test off the user's own settings. Nothing here creates the folders under it, so
    // the first write has to.
    const ScopedEnvironment config("XDG_CONFIG_HOME", folder / "config");
    const std::string file = (folder.Path() / "config" / "velkgen" / "tolvaren2" / "settings.conf").string();
    const std::string here = folder.Path().string();
    EXPECT_FALSE(platform::ReadWindowSizeSetting());
    ASSERT_TRUE(platform::WriteWindowSizeSetting({1280, 960}));
    EXPECT_EQ(platform::ReadRegularFile(file, platform::bounds::kSettings), "window-size=1280x960\n");

    // The last line holds the key's name inside a comment: it must be neither read as the size nor
    // replaced by a write.
    WriteFile(file, "# mine\nwindow-size = 640x480\ndisc-drives = " + here + "\n# window-size = 1x1\n");
    const auto kept = platform::ReadWindowSizeSetting();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->width, 640);
    EXPECT_EQ(kept->height, 480);
    EXPECT_FALSE(kept->maximised);
    // The old window-size line goes from its place and the new one is added at the end, written
    // without spaces around the equals sign.
    ASSERT_TRUE(platform::WriteWindowSizeSetting({1500, 1077}));
    EXPECT_EQ(platform::ReadRegularFile(file, platform::bounds::kSettings),
              "# mine\ndisc-drives = " + here + "\n# window-size = 1x1\nwindow-size=1500x1077\n");
    // A maximised window keeps the size it has when it is not, and its state.
    ASSERT_TRUE(platform::WriteWindowSizeSetting({1280, 960, true}));
    EXPECT_EQ(platform::ReadRegularFile(file, platform::bounds::kSettings),
              "# mine\ndisc-drives = " + here + "\n# window-size = 1x1\nwindow-size=1280x960 maximised\n");
    const auto maximised = platform::ReadWindowSizeSetting();
    ASSERT_TRUE(maximised);
    EXPECT_EQ(maximised->width, 1280);
    EXPECT_EQ(maximised->height, 960);
    EXPECT_TRUE(maximised->maximised);

    const platform::SettingRule* rule = nullptr;
    for (const platform::SettingRule& r : platform::GameSettingsKeys())
        if (std::string_view(r.name) == "window-size")
            rule = &r;
    ASSERT_NE(rule, nullptr);
    for (const char* value : {"1x1", "32767x32767", "800x600", "800x600 maximised"})
        EXPECT_FALSE(platform::SettingError(*rule, value)) << value;
    // Sides run from 1 to 32767, so 32768 is one too many. Leading zeros, signs, a capital X and
    // spaces within the size are refused, and "maximised" needs exactly one space before it.
    for (const char* value : {"0x480", "640x0", "640", "640x", "x480", "640X480", "32768x600", "0640x480",
                              "640 x 480", "-640x480", "640x480x2", "640x480maximised", "640x480 maximized",
                              "maximised", " maximised", "640x480  maximised"})
        EXPECT_TRUE(platform::SettingError(*rule, value)) << value;
}

// A byte-order mark an editor wrote at the start is taken; one anywhere else, or a NUL, is no part of a
// "key = value" line, and the line refused shows it.
TEST(Settings, ALeadingByteOrderMarkIsTakenAndInvisibleBytesAreShown) {
    TempFolder folder;
    const std::string file = folder / "settings.conf";
    const std::string here = folder.Path().string();
    // The second text is split after the mark because "\xBF" followed directly by the d of
    // "disc-drives" would be read as one longer hex escape. The NUL text gives its length, 1 + 11
    // + 1 = 13, or it would end at its first byte.
    const struct {
        std::string text;
        std::string stop; // empty: read, with the folder as disc-drives
    } cases[] = {
        {"\xEF\xBB\xBF# the discs\ndisc-drives = " + here + "\n", ""},
        {"\xEF\xBB\xBF"
         "disc-drives = " +
             here + "\n",
         ""},
        {"# the discs\n\xEF\xBB\xBF# more\n", ":2: error: \"\\uFEFF# more\" is not a \"key = value\" line"},
        {std::string("\0disc-drives\n", 13), ":1: error: \"\\0disc-drives\" is not a \"key = value\" line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::PrintableText(c.text));
        WriteFile(file, c.text);
        if (c.stop.empty()) {
            EXPECT_THAT(platform::ReadSettingsFile(file, platform::GameSettingsKeys()),
                        ElementsAre(Pair("disc-drives", here)));
        } else {
            // A mark on the second line hides the "#" behind it, so that line is no longer a
            // comment and is refused as a setting.
            EXPECT_EQ(Stopped([&] { platform::ReadSettingsFile(file, platform::GameSettingsKeys()); }),
                      std::pair(platform::kBadSettingExitCode, file + c.stop + "\n"));
        }
    }
}

// The README's Settings section names every setting and every key of the settings file.
TEST(Settings, TheReadmeListsEverySetting) {
    std::ifstream in(VELKGEN_README);
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const auto start = readme.find("## Settings");
    // Has to end the test here, since substr from npos would throw.
    ASSERT_NE(start, std::string::npos);
    // Runs to the next heading of the same level; "###" headings stay inside, as the pattern wants
    // a space after two signs. With no later heading the length is huge and substr stops at the
    // end of the text.
    const std::string section = readme.substr(start, readme.find("\n## ", start + 1) - start);
    // The backtick before and the equals sign after make the whole name match, so a name that is
    // only part of a longer one does not count.
    for (const platform::SettingRule& rule : platform::EnvironmentSettings())
        EXPECT_THAT(section, HasSubstr(std::string("`") + rule.name + "=")) << rule.name;
    for (const platform::SettingRule& rule : platform::GameSettingsKeys())
        EXPECT_THAT(section, HasSubstr(std::string("`") + rule.name + "=")) << rule.name;
    EXPECT_THAT(section, HasSubstr("stops"));
}

} // namespace
