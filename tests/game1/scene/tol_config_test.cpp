// The settings file: its 35 bytes, short and long files, values out of range, and a write that fails.
#include "engine/base/display.h"
#include "engine/media/tol_muzik.h"
#include "engine/media/tol_sound.h"
#include "game1/scene/tol_config.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_warp.h"
#include "platform/debug_sink.h"
#include "platform/file.h"
#include "tests/engine/base/base_fixture.h"
#include "tests/support/peak_memory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the lowest byte first, whatever the machine's own order. The cast to unsigned comes
// before the shift so that negative values give their two's complement bytes: -5 becomes FB FF FF
// FF. The caller must leave four bytes from `at` on.
void Put32(Bytes& b, std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

// The file of the defaults, built field by field.
Bytes DefaultFile() {
    // The entries lie end to end without padding: two of 4 bytes, three flags of 1 byte at 8, 9
    // and 10, then six of 4 bytes from 11 on, so 8 + 3 + 24 = 35. From the flags on the 4-byte
    // entries are not aligned, hence the writing byte by byte.
    Bytes b(kTolConfigSize, 0);
    Put32(b, 0, 0);
    Put32(b, 4, 2000);
    b[8] = 1;
    b[9] = 1;
    b[10] = 1;
    Put32(b, 11, 256);
    Put32(b, 15, 127);
    Put32(b, 19, 100);
    Put32(b, 23, 127);
    Put32(b, 27, 640);
    Put32(b, 31, 480);
    return b;
}

// The settings live in globals of several modules, and injected file failures outlast a test too.
// Both are put back before and after each test, so that no test sees what another left.
class ConfigTest : public base_testing::BaseTest {
protected:
    void SetUp() override {
        BaseTest::SetUp();
        platform::ClearFileFailures();
        TolConfig_Reset();
        TolMuzik_SetMaxVol(100);
        TolDisplay_SetStartScreen(640, 480, true);
    }
    // The base fixture goes last, as it came first in SetUp.
    void TearDown() override {
        platform::ClearFileFailures();
        TolConfig_Reset();
        TolMuzik_SetMaxVol(100);
        TolDisplay_SetStartScreen(640, 480, true);
        BaseTest::TearDown();
    }
    // The string is built from the range, not from a C string, so the many zero bytes of a
    // configuration are kept.
    void WriteConfig(const Bytes& b) {
        testing_files::WriteFile(folder_ / kTolConfigFile, std::string(b.begin(), b.end()));
    }
    Bytes ReadConfig() {
        const std::string s = testing_files::ReadFile(folder_ / kTolConfigFile);
        return Bytes(s.begin(), s.end());
    }
    // Empties the stream as it reads: each call gives the warnings since the last one, and other
    // lines taken with them are lost to later calls.
    std::vector<std::string> Warnings() {
        std::vector<std::string> found;
        for (const std::string& line : base_testing::Lines(TakeStream()))
            if (base_testing::IsWarningLine(line))
                found.push_back(line);
        return found;
    }
};

TEST_F(ConfigTest, FirstStartWithoutFileTakesTheDefaultsAndWritesThemBack) {
    TolConfig_Load();
    EXPECT_EQ(TolDisplay_GetScreenWidth(), 640);
    EXPECT_EQ(TolDisplay_GetScreenHeight(), 480);
    EXPECT_TRUE(TolDisplay_IsFullScreen());
    EXPECT_EQ(TolSound_GlobalVolume, 256);
    EXPECT_EQ(TolSound_EffectVolume, 127);
    EXPECT_EQ(TolDial_VoiceVolume, 127);
    EXPECT_EQ(TolMuzik_GetMaxVol(), 100);
    EXPECT_EQ(TolDial_ShowText, 1);
    EXPECT_EQ(TolWarp_Crosshair, 1);
    EXPECT_EQ(TolMouse_InvertY, 0);
    EXPECT_EQ(TolMouse_Sensitivity, 2000);
    TolConfig_Save();
    // With no file there, the load still counts as done, so this save creates the file, all 35
    // bytes of it.
    EXPECT_EQ(ReadConfig(), DefaultFile());
    // The settings are written to the temporary file and renamed into place; none may be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(folder_ / kTolConfigTempFile));
}

// VELKGEN_WINDOW chooses the start only: without a switch the file keeps its own mode; after the player's
// switch (Alt+Enter), one or two, the file holds the mode shown.
TEST_F(ConfigTest, TheWindowSettingChoosesTheStartAndTheFileKeepsItsOwn) {
    // For example "window" over a file with 1 starts in a window, yet a save without a switch
    // writes 1 again.
    const struct {
        const char* setting;
        std::uint8_t inFile;
        bool startsFullScreen;
    } cases[] = {
        {"window", 1, false}, {"fullscreen", 0, true}, {"window", 0, false}, {"", 0, false}, {"", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " over " + std::to_string(c.inFile));
        // Set before the load, which has to see it, and held until the end of the round.
        const testing_files::ScopedEnvironment variable("VELKGEN_WINDOW", c.setting);
        Bytes file = DefaultFile();
        file[8] = c.inFile;
        WriteConfig(file);
        TolConfig_Reset();
        TolConfig_Load();
        EXPECT_EQ(TolDisplay_IsFullScreen(), c.startsFullScreen);
        TolConfig_Save();
        EXPECT_EQ(ReadConfig()[8], c.inFile);
        // Two switches lead back to the mode of the start, which need not be the file's. With
        // "window" over 1, the first switch writes 1 and the second writes 0, where the file held
        // 1 before.
        for (int switches = 1; switches <= 2; ++switches) {
            TolDisplay_SetStartScreen(640, 480, !TolDisplay_IsFullScreen());
            // This call is what makes the save take the mode shown; without it the file's own byte
            // would be written again, as in the check above.
            TolConfig_ModeSwitched();
            TolConfig_Save();
            EXPECT_EQ(ReadConfig()[8], TolDisplay_IsFullScreen() ? 1 : 0) << switches << " switches";
        }
    }
}

TEST_F(ConfigTest, EdgeCasesOfTheFile) {
    // 800 x 600 opens at that size.
    Bytes b = DefaultFile();
    // Width and height are judged as a pair, so both have to be changed.
    Put32(b, 27, 800);
    Put32(b, 31, 600);
    WriteConfig(b);
    TolConfig_Load();
    EXPECT_EQ(TolDisplay_GetScreenWidth(), 800);
    EXPECT_EQ(TolDisplay_GetScreenHeight(), 600);
    TolConfig_Save();
    EXPECT_EQ(ReadConfig(), b);

    // A music maximum of 200 is refused: the music keeps 100, and the file, none the game wrote, is left as
    // it is.
    TolConfig_Reset();
    b = DefaultFile();
    Put32(b, 19, 200);
    WriteConfig(b);
    TolConfig_Load();
    EXPECT_EQ(TolMuzik_GetMaxVol(), 100);
    TolConfig_Save();
    EXPECT_EQ(ReadConfig(), b);

    // The crosshair switched off is written as byte 10 = 0.
    TolConfig_Reset();
    WriteConfig(DefaultFile());
    // Loaded even though the file holds just the defaults: a save before any load writes nothing.
    TolConfig_Load();
    TolWarp_Crosshair = 0;
    TolConfig_Save();
    b = DefaultFile();
    b[10] = 0;
    EXPECT_EQ(ReadConfig(), b);
}

TEST_F(ConfigTest, ShortFilesCoverTheirEntriesAndLongFilesAreCut) {
    // The entries changed here differ from their defaults, so each length shows which of them the
    // file still covered.
    Bytes full = DefaultFile();
    full[0] = 1;                // inverted
    Put32(full, 4, 0x01020304); // sensitivity
    full[9] = 0;                // no subtitles
    Put32(full, 15, 0x40);      // effects
    // Length 6 ends two bytes into the sensitivity: the file gives 0x0304, and the default 2000
    // has nothing above its low 16 bits, so the result is 0x0304, or 772. Length 16 covers just
    // the lowest byte of the effects' volume, and 0x40 over 127 gives 64. Length 9 stops right
    // before the subtitle flag, length 10 takes it in. An empty file gives the defaults
    // throughout.
    const struct {
        std::size_t length;
        std::int32_t invert, sensitivity;
        std::uint8_t subtitles;
        std::int32_t effects;
    } cases[] = {
        {0, 0, 2000, 1, 127},
        {1, 1, 2000, 1, 127},
        // A partly covered entry takes the bytes that are there over its default: 2000 is 0x7D0.
        {6, 1, 0x0304 | (2000 & ~0xFFFF), 1, 127},
        {9, 1, 0x01020304, 1, 127},
        {10, 1, 0x01020304, 0, 127},
        {16, 1, 0x01020304, 0, 0x40 | (127 & ~0xFF)},
        {35, 1, 0x01020304, 0, 0x40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        TolConfig_Reset();
        WriteConfig(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.length)));
        TolConfig_Load();
        EXPECT_EQ(TolMouse_InvertY, c.invert);
        EXPECT_EQ(TolMouse_Sensitivity, c.sensitivity);
        EXPECT_EQ(TolDial_ShowText, c.subtitles);
        EXPECT_EQ(TolSound_EffectVolume, c.effects);
        // The width starts at byte 27, so only the full length reaches it, and there it holds 640
        // as well.
        EXPECT_EQ(TolDisplay_GetScreenWidth(), 640);
    }

    // A file of another size is none the game wrote: its entries are read all the same, and it is named
    // and left as it is.
    TolConfig_Reset();
    // The short files above may have left lines in the stream; the check below wants those of the
    // long file alone.
    TakeStream();
    Bytes longer = full;
    // 35 + 5 gives the 40 bytes of the warning. The extra bytes are not zero, so they would show
    // if they were taken for an entry.
    longer.insert(longer.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    WriteConfig(longer);
    TolConfig_Load();
    EXPECT_EQ(TolMouse_Sensitivity, 0x01020304);
    TolConfig_Save();
    EXPECT_EQ(ReadConfig(), longer);
    EXPECT_THAT(
        Warnings(),
        testing::ElementsAre("warning: tolvar2.cfg cannot be read as a configuration (40 bytes where a "
                             "configuration holds 35): the game goes on with the defaults for what it cannot "
                             "read, and leaves it as it is"));
}

TEST_F(ConfigTest, ValuesOutOfRangeTakeTheirDefaults) {
    // Each case spoils one entry of an otherwise good file. Some values are bad only together: 800
    // is a width the game takes, but not with a height of 480, and 600 not with a width of 640.
    const struct {
        const char* name;
        std::size_t offset;
        std::size_t size;
        std::int32_t value;
    } cases[] = {
        {"sensitivity 0", 4, 4, 0},
        {"sensitivity below 0", 4, 4, -5},
        {"invert flag 2", 0, 4, 2},
        {"full-screen flag 7", 8, 1, 7},
        {"subtitle flag 255", 9, 1, 255},
        {"crosshair flag 2", 10, 1, 2},
        {"global volume 257", 11, 4, 257},
        {"global volume -1", 11, 4, -1},
        {"effect volume 128", 15, 4, 128},
        {"music maximum -3", 19, 4, -3},
        {"voice volume 1000", 23, 4, 1000},
        {"width 1024", 27, 4, 1024},
        {"width 800 with height 480", 27, 4, 800},
        {"height 600 with width 640", 31, 4, 600},
        {"height 0", 31, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TolConfig_Reset();
        Bytes b = DefaultFile();
        // A flag is one byte wide; four bytes written at 8 would run over the two other flags and
        // into the global volume.
        if (c.size == 1)
            b[c.offset] = static_cast<std::uint8_t>(c.value);
        else
            Put32(b, c.offset, c.value);
        WriteConfig(b);
        TakeStream();
        TolConfig_Load();
        // The entry takes its default, and the player's file, none the game wrote, is named and kept.
        Bytes taken(kTolConfigSize);
        // Encodes the settings now held in the file's own form, so that one comparison covers all
        // the entries. The buffer must hold the full kTolConfigSize bytes.
        TolConfig_Encode(taken.data());
        EXPECT_EQ(taken, DefaultFile());
        TolConfig_Save();
        EXPECT_EQ(ReadConfig(), b);
        const std::vector<std::string> warnings = Warnings();
        // Asserted, not just expected, since the lines below read the first element.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_THAT(warnings[0],
                    testing::StartsWith("warning: tolvar2.cfg cannot be read as a configuration ("));
        // The warning has to name the refused value itself, such as 257.
        EXPECT_THAT(warnings[0], testing::HasSubstr(std::to_string(c.value)));
    }
    // The values at the ends of the ranges are kept.
    TolConfig_Reset();
    // Sensitivity starts at 1, as 0 is refused; the volumes may be 0, and the music's maximum may
    // reach 127. The file coming back unchanged is what shows that each value was taken.
    Bytes b = DefaultFile();
    Put32(b, 4, 1);
    Put32(b, 11, 0);
    Put32(b, 15, 0);
    Put32(b, 19, 127);
    Put32(b, 23, 0);
    b[8] = 0;
    WriteConfig(b);
    TolConfig_Load();
    TolConfig_Save();
    EXPECT_EQ(ReadConfig(), b);
}

TEST_F(ConfigTest, NothingIsWrittenBeforeTheFileWasRead) {
    Bytes b = DefaultFile();
    // A volume other than the default 256, so that a save of the defaults over the file would be
    // noticed.
    Put32(b, 11, 100);
    WriteConfig(b);
    TolConfig_Save();
    EXPECT_EQ(ReadConfig(), b);
}

TEST_F(ConfigTest, AFailedWriteKeepsTheOldFileAndWarns) {
    Bytes old = DefaultFile();
    Put32(old, 11, 100);
    WriteConfig(old);
    TolConfig_Load();
    EXPECT_EQ(TolSound_GlobalVolume, 100);
    // Gives the saves something new to write: a file that still holds 100 afterwards is the old
    // one.
    TolSound_GlobalVolume = 50;
    // The steps of a save in their order. Whichever fails, the old file must stay whole, which
    // works because it is not touched before the rename.
    const platform::FileCall calls[] = {platform::FileCall::Open, platform::FileCall::Write,
                                        platform::FileCall::Rename};
    for (const platform::FileCall call : calls) {
        SCOPED_TRACE(static_cast<int>(call));
        TakeStream();
        // The failure is aimed at the temporary file by name and reports a full disc.
        platform::InjectFileFailure(call, ENOSPC, 1, 0, kTolConfigTempFile);
        TolConfig_Save();
        EXPECT_EQ(ReadConfig(), old);
        EXPECT_FALSE(std::filesystem::exists(folder_ / kTolConfigTempFile));
        EXPECT_THAT(Warnings(), testing::ElementsAre(testing::StartsWith("warning: TolConfig_Save()")));
    }
    // A failed save does not bar later ones: this one writes the 50 that was still held in memory,
    // without a warning.
    TolConfig_Save();
    Put32(old, 11, 50);
    EXPECT_EQ(ReadConfig(), old);
    EXPECT_THAT(Warnings(), testing::IsEmpty());
}

// A settings file that is there but cannot be read (a link that leads to itself) is named: the game starts
// on its defaults and never writes over it.
TEST_F(ConfigTest, AFileThatCannotBeReadIsNamedAndKept) {
    // The link's target is a relative name and so leads back to the link itself. Opening it fails
    // even for a user whom file permissions would not stop.
    std::filesystem::create_symlink(kTolConfigFile, folder_ / kTolConfigFile);
    std::string told;
    // The sink writes into a local string by reference, so the previous one must be put back
    // before the test returns.
    const platform::DebugSink previous = platform::SetDebugSink([&](std::string_view text) { told += text; });
    TolConfig_Load();
    TolSound_GlobalVolume = 50;
    TolConfig_Save();
    platform::SetDebugSink(previous);
    EXPECT_EQ(TolSound_GlobalVolume, 50);
    // Looks at the link without following it. A save that renamed its temporary file into place
    // would have left a plain file here.
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / kTolConfigFile));
    EXPECT_FALSE(std::filesystem::exists(folder_ / kTolConfigTempFile));
    EXPECT_THAT(told,
                testing::HasSubstr(std::string(kTolConfigFile) +
                                   " cannot be read (Too many levels of symbolic links): the game goes on "
                                   "without it, and leaves it as it is\n"));
}

// What no configuration the game wrote is, in the player's place: named once, read as the defaults (or as
// the entries it holds), and never written over.
TEST_F(ConfigTest, AFileTheGameCannotReadAsItsOwnIsNamedOnceAndKept) {
    // Each case makes its own thing under the settings file's name and gives the words that must
    // be told about it.
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* told;
    } cases[] = {
        {"a pipe", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         " is a pipe, not a file: the game goes on without it and leaves it as it is"},
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         " is a folder, not a file: the game goes on without it and leaves it as it is"},
        {"4 KB of zeros",
         [](const std::filesystem::path& p) { testing_files::WriteFile(p, std::string(4096, '\0')); },
         "tolvar2.cfg cannot be read as a configuration (4096 bytes where a configuration holds 35)"},
        {"35 zeros",
         [](const std::filesystem::path& p) { testing_files::WriteFile(p, std::string(35, '\0')); },
         "tolvar2.cfg cannot be read as a configuration (the mouse's sensitivity 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TolConfig_Reset();
        const std::filesystem::path file = folder_ / kTolConfigFile;
        // The round before left a file, a folder or a pipe under this name, and making a pipe
        // fails where the name is taken.
        std::filesystem::remove_all(file);
        // An assertion that fails inside the function leaves that function alone; the test is
        // marked as failed but the round goes on.
        c.make(file);
        std::string before;
        // Only a plain file is read: opening a pipe that nobody writes to would wait without end.
        if (std::filesystem::is_regular_file(file))
            before = testing_files::ReadFile(file);
        std::string told;
        const platform::DebugSink previous =
            platform::SetDebugSink([&](std::string_view text) { told += text; });
        TolConfig_Load();
        // The second load must not repeat the warning.
        TolConfig_Load();
        // A changed setting, so that the save has a reason to write if it wrongly took the file
        // for its own.
        TolSound_GlobalVolume = 50;
        TolConfig_Save();
        platform::SetDebugSink(previous);
        EXPECT_EQ(TolMouse_Sensitivity, 2000);
        EXPECT_THAT(told, testing::HasSubstr(c.told));
        // Once, though the game looked twice.
        EXPECT_EQ(told.find(c.told), told.rfind(c.told));
        EXPECT_FALSE(std::filesystem::exists(folder_ / kTolConfigTempFile));
        if (std::filesystem::is_regular_file(file))
            EXPECT_EQ(testing_files::ReadFile(file), before);
        else
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(file)));
        // A pipe or a folder has no contents to compare, so its kind is checked: a rename over the
        // pipe would have turned it into a plain file.
        EXPECT_EQ(std::filesystem::status(file).type(),
                  std::string(c.name) == "a pipe"     ? std::filesystem::file_type::fifo
                  : std::string(c.name) == "a folder" ? std::filesystem::file_type::directory
                                                      : std::filesystem::file_type::regular);
    }
}

} // namespace

namespace {

// One far past any configuration (sparse: no byte on the disc) is named once with its size and the bound,
// the game goes on with the defaults, and the player's file is not written over at the end.
TEST_F(ConfigTest, AFileTooLargeIsNamedAndLeftAsItIs) {
    for (const std::uint64_t size : peak_memory::kHugeSizes) {
        SCOPED_TRACE(size);
        TolConfig_Reset();
        // Creates an empty file first, because resize_file needs one that exists.
        WriteConfig({});
        std::filesystem::resize_file(folder_ / kTolConfigFile, size);
        TolConfig_Load();
        EXPECT_EQ(TolMouse_Sensitivity, 2000);
        TolConfig_Save();
        EXPECT_EQ(std::filesystem::file_size(folder_ / kTolConfigFile), size);
        EXPECT_FALSE(std::filesystem::exists(folder_ / kTolConfigTempFile));
        // The expected text comes from the platform's own function, given the name, the size and
        // the bound, so the test follows its wording. A single element also means that the save
        // adds no second warning.
        EXPECT_THAT(Warnings(), testing::ElementsAre("warning: " + platform::TooLargeWarning(
                                                                       kTolConfigFile, size,
                                                                       platform::bounds::kConfiguration)));
    }
}

} // namespace
