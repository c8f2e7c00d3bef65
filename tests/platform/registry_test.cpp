/*
 * Keeps registry values in a text file under the configuration folder, one value a line: root,
 * key, name, type and data in hex, parted by tabs. The fixture points XDG_CONFIG_HOME into a
 * temporary folder, so each test starts with no file there. Tests write through a key or put the
 * file there by hand, then compare what a key reads, what the file holds and what was told on the
 * debug output. Anything in the file's place that cannot be read as a registry gives no values and
 * refuses writes.
 */
#include "platform/debug_sink.h"
#include "platform/registry.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryType;
using testing_files::ReadFile;
using testing_files::ScopedEnvironment;
using testing_files::TempFolder;
using testing_files::WriteFile;

// The file holds the key in this spelling, backslashes as they are, and the first test compares it
// byte for byte.
constexpr const char* kExplorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";

class RegistryTest : public testing::Test {
protected:
    // Only the variable is set; the folder "config" is not made, so the first write has to create
    // it and what lies below.
    RegistryTest() : config_("XDG_CONFIG_HOME", folder_ / "config") {}
    std::string File() const { return folder_ / "config/velkgen/registry.txt"; }
    // Declared before config_, whose initialiser takes its path from it.
    TempFolder folder_;
    ScopedEnvironment config_;
};

TEST_F(RegistryTest, TheFileIsMadeOnTheFirstWriteAndValuesComeBack) {
    EXPECT_EQ(platform::RegistryFilePath(), File());
    // Open gives a key even when nothing is stored under it.
    auto key = RegistryKey::Open(RegistryRoot::CurrentUser, kExplorer);
    ASSERT_TRUE(key.has_value());
    EXPECT_FALSE(key->QueryValue("NoDriveTypeAutoRun").has_value());
    // Opening and reading must leave no file behind; only a write may make one.
    EXPECT_FALSE(std::filesystem::exists(File()));

    ASSERT_TRUE(key->SetValue("NoDriveTypeAutoRun", RegistryType::Binary, {0x95, 0, 0, 0}));
    EXPECT_TRUE(std::filesystem::exists(File()));
    ASSERT_TRUE(key->SetValue("Other", RegistryType::String, {'d', ':', '\\', 0}));
    ASSERT_TRUE(key->SetValue("NoDriveTypeAutoRun", RegistryType::Binary, {0xff, 0, 0, 0}));

    // Keys and names are found without regard to case; a replaced value is one line.
    auto again = RegistryKey::Open(RegistryRoot::CurrentUser, "SOFTWARE\\microsoft\\Windows\\CurrentVersion\\"
                                                              "Policies\\EXPLORER\\");
    // The key was opened with other case and a closing backslash, and the name is in lower case;
    // both still lead to the value.
    const auto value = again->QueryValue("nodrivetypeautorun");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, RegistryType::Binary);
    EXPECT_EQ(value->data, (std::vector<std::uint8_t>{0xff, 0, 0, 0}));
    EXPECT_EQ(again->QueryValue("Other")->type, RegistryType::String);
    // The replaced value moves to the end, so Other now comes first. Data is two hex digits a
    // byte: 'd', ':', '\' and 0 give 643a5c00. The key keeps the spelling it was written with.
    EXPECT_EQ(ReadFile(File()), std::string("HKEY_CURRENT_USER\t") + kExplorer +
                                    "\tOther\tstring\t643a5c00\n" + "HKEY_CURRENT_USER\t" + kExplorer +
                                    "\tNoDriveTypeAutoRun\tbinary\tff000000\n");

    // The same key under the other root is another key.
    auto machine = RegistryKey::Open(RegistryRoot::LocalMachine, kExplorer);
    EXPECT_FALSE(machine->QueryValue("NoDriveTypeAutoRun").has_value());
}

// A value is read as the file holds it at each look, whoever wrote it: rewritten in place (the same size),
// replaced by another file, or by a folder.
TEST_F(RegistryTest, EachLookSeesTheFileAsItIsNow) {
    auto key = RegistryKey::Open(RegistryRoot::CurrentUser, kExplorer);
    ASSERT_TRUE(key->SetValue("Volume", RegistryType::Dword, {66, 0, 0, 0}));
    EXPECT_EQ(key->QueryValue("Volume")->data, (std::vector<std::uint8_t>{66, 0, 0, 0}));
    // The second look finds an unchanged file and must give the same answer as the first.
    EXPECT_EQ(key->QueryValue("Volume")->data, (std::vector<std::uint8_t>{66, 0, 0, 0}));

    // In place, as an editor that writes over the file does; its time of change a second on, as a later
    // write's would be.
    const std::string line = std::string("HKEY_CURRENT_USER\t") + kExplorer + "\tVolume\tdword\t";
    {
        // Opening for both reading and writing keeps the content and starts at its beginning, so
        // the same file is written over. The old data 42000000 (66 is 0x42) and the new 50000000
        // are equally long, so the size gives no hint of the change.
        std::ofstream out(File(), std::ios::binary | std::ios::in | std::ios::out);
        out << line << "50000000\n";
    }
    struct stat info {};
    ASSERT_EQ(stat(File().c_str(), &info), 0);
    // The time of access is left alone and the time of change goes one second on. Without this
    // both writes could fall within one tick of the file system's clock and carry the same time.
    const timespec times[2] = {{0, UTIME_OMIT}, {info.st_mtim.tv_sec + 1, info.st_mtim.tv_nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, File().c_str(), times, 0), 0);
    EXPECT_EQ(key->QueryValue("Volume")->data, (std::vector<std::uint8_t>{0x50, 0, 0, 0}));

    // Another file put in its place.
    WriteFile(folder_ / "other.txt", line + "07000000\n");
    // The new file has the same size again, and its time may lie before the one pushed forward
    // above. Looking only for a larger size or a later time would therefore miss it.
    std::filesystem::rename(folder_ / "other.txt", File());
    EXPECT_EQ(key->QueryValue("Volume")->data, (std::vector<std::uint8_t>{7, 0, 0, 0}));

    std::filesystem::remove(File());
    // A folder now has the file's name: the value read before must not be handed out again.
    std::filesystem::create_directory(File());
    EXPECT_FALSE(key->QueryValue("Volume").has_value());
}

// A pipe in place of the file is told once and read as no file, never waited on, and never written over:
// it is the player's.
TEST_F(RegistryTest, APipeInItsPlaceIsNoRegistryAndIsLeftAsItIs) {
    // Nothing has been written through a key yet, so the parent folders are made here.
    std::filesystem::create_directories(folder_ / "config/velkgen");
    ASSERT_EQ(mkfifo(File().c_str(), 0644), 0);
    std::string told;
    const platform::DebugSink previous = platform::SetDebugSink([&](std::string_view text) { told += text; });
    auto key = RegistryKey::Open(RegistryRoot::CurrentUser, kExplorer);
    ASSERT_TRUE(key.has_value());
    // Open needs nothing stored, while OpenExisting wants a key that is there; with no readable
    // registry it finds none.
    EXPECT_FALSE(RegistryKey::OpenExisting(RegistryRoot::CurrentUser, kExplorer).has_value());
    EXPECT_FALSE(key->QueryValue("NoDriveTypeAutoRun").has_value());
    EXPECT_FALSE(key->SetValue("NoDriveTypeAutoRun", RegistryType::Binary, {0x95, 0, 0, 0}));
    platform::SetDebugSink(previous);
    // Opening, reading and writing all met the pipe, yet the text holds a single warning.
    EXPECT_EQ(told, "warning: " + File() +
                        " is a pipe, not a file: the game goes on without it and leaves it as it is\n");
    struct stat info {};
    // This looks at the entry without opening it, since opening a pipe for reading waits until
    // someone opens it for writing.
    ASSERT_EQ(lstat(File().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A registry that is there but cannot be read (a link that leads to itself) is the player's all the same:
// named once, read as no values, and never written over.
TEST_F(RegistryTest, AFileThatCannotBeReadIsNamedAndLeftAsItIs) {
    std::filesystem::create_directories(folder_ / "config/velkgen");
    // The target is taken relative to the link's own folder, so the link names itself. Following
    // it fails with ELOOP, whose system wording stands in the warning below.
    std::filesystem::create_symlink("registry.txt", File());
    std::string told;
    const platform::DebugSink previous = platform::SetDebugSink([&](std::string_view text) { told += text; });
    auto key = RegistryKey::Open(RegistryRoot::CurrentUser, kExplorer);
    ASSERT_TRUE(key.has_value());
    EXPECT_FALSE(key->QueryValue("NoDriveTypeAutoRun").has_value());
    EXPECT_FALSE(key->SetValue("NoDriveTypeAutoRun", RegistryType::Binary, {0x95, 0, 0, 0}));
    // A second refused write, under another name, must not bring the warning again.
    EXPECT_FALSE(key->SetValue("Other", RegistryType::Binary, {0x95, 0, 0, 0}));
    platform::SetDebugSink(previous);
    EXPECT_EQ(told,
              "warning: " + File() +
                  " cannot be read (Too many levels of symbolic links): the game goes on without it, and "
                  "leaves it as it is\n");
    // This asks about the link itself without following it. A write that put a new file in its
    // place would have left a plain file here.
    EXPECT_TRUE(std::filesystem::is_symlink(File()));
}

TEST_F(RegistryTest, LinesThatDoNotReadAreSkipped) {
    // Each bad line breaks one rule: 0g is not hex, 010 is a byte and a half, the root or the type
    // is unknown, or there are six fields where five belong. The good ones show what is allowed: a
    // CR before the line end, an empty name, empty data, and a last line without a line end.
    WriteFile(File(), "HKEY_CURRENT_USER\tk\tgood\tdword\t01000000\r\n"
                      "HKEY_CURRENT_USER\tk\tbad hex\tdword\t0g\n"
                      "HKEY_CURRENT_USER\tk\todd hex\tdword\t010\n"
                      "HKEY_NOWHERE\tk\tbad root\tdword\t00\n"
                      "HKEY_CURRENT_USER\tk\tbad type\tqword\t00\n"
                      "HKEY_CURRENT_USER\tk\ttoo\tmany\tdword\t00\n"
                      "\n"
                      "just text\n"
                      "HKEY_LOCAL_MACHINE\tk\t\tbinary\t");
    const auto entries = platform::ParseRegistry(ReadFile(File()));
    // Only the first and the last of the nine lines are entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "good");
    EXPECT_EQ(entries[0].value.data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(entries[1].root, RegistryRoot::LocalMachine);
    EXPECT_EQ(entries[1].name, "");
    EXPECT_TRUE(entries[1].value.data.empty());
    // The entry with neither name nor data has to survive being written and read back.
    EXPECT_EQ(platform::ParseRegistry(platform::FormatRegistry(entries)).size(), 2u);

    // Read by a key, each line that is no entry is told once, with the file and its number.
    std::string told;
    const platform::DebugSink previous = platform::SetDebugSink([&](std::string_view text) { told += text; });
    auto key = RegistryKey::Open(RegistryRoot::CurrentUser, "k");
    EXPECT_EQ(key->QueryValue("good")->data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_FALSE(key->QueryValue("bad hex").has_value());
    platform::SetDebugSink(previous);
    std::string expected;
    const char* skipped[] = {"2: \"HKEY_CURRENT_USER\tk\tbad hex\tdword\t0g\"",
                             "3: \"HKEY_CURRENT_USER\tk\todd hex\tdword\t010\"",
                             "4: \"HKEY_NOWHERE\tk\tbad root\tdword\t00\"",
                             "5: \"HKEY_CURRENT_USER\tk\tbad type\tqword\t00\"",
                             "6: \"HKEY_CURRENT_USER\tk\ttoo\tmany\tdword\t00\"",
                             "8: \"just text\""};
    // The word goes in after the line's number: in "2: ..." the colon is at index 1, so the
    // insertion is at 3, giving the file, then "2: warning: " and the quoted line.
    for (const char* line : skipped)
        expected +=
            File() + ":" + std::string(line).insert(std::string(line).find(':') + 2, "warning: ") +
            " is not a registry line: it is skipped, and left out when the registry is next written\n";
    EXPECT_EQ(told, expected);
}

TEST_F(RegistryTest, NamesThatCannotBeStoredAreRefused) {
    auto key = RegistryKey::Open(RegistryRoot::CurrentUser, "k");
    // A tab parts the fields and a line end closes the entry, so a name holding either would read
    // back as something else.
    EXPECT_FALSE(key->SetValue("a\tb", RegistryType::Dword, {1, 0, 0, 0}));
    EXPECT_FALSE(key->SetValue("a\nb", RegistryType::Dword, {1, 0, 0, 0}));
    // A key's path is checked on opening, before there is any value to write.
    EXPECT_FALSE(RegistryKey::Open(RegistryRoot::CurrentUser, "k\nx").has_value());
    EXPECT_FALSE(std::filesystem::exists(File()));
}

// Uses no fixture, as that would set XDG_CONFIG_HOME. With both variables unset there is no place
// for the file, and Open fails where it would otherwise give an empty key.
TEST(Registry, NoHomeNoRegistry) {
    ScopedEnvironment xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnvironment home("HOME", std::nullopt);
    EXPECT_EQ(platform::RegistryFilePath(), "");
    EXPECT_FALSE(RegistryKey::Open(RegistryRoot::CurrentUser, kExplorer).has_value());
}

} // namespace
