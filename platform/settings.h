// The settings of a run: the VELKGEN_* variables of the environment and the "key = value" lines of the
// settings files in the configuration folder. Every one is read here, and each says what it accepts. A
// value that cannot be read stops the program with one line on stderr and exit code 2; the programs
// check them all at start, before a window opens or a file is written. An empty value counts as unset (in a
// settings file it is named); a value holding a NUL cannot be read.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr int kBadSettingExitCode = 2;

// What some editors write at the start of a UTF-8 text file; the readers of settings skip it.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// One setting: its name (the variable, or the key of a settings file), what it accepts in words (for the
// message and the README), and the check of a value that is not empty.
struct SettingRule {
    const char* name;
    const char* accepts;
    bool (*check)(std::string_view value);
};

// Every setting of the environment, one line each.
std::span<const SettingRule> EnvironmentSettings();

// The keys of the first game's settings file.
std::span<const SettingRule> GameSettingsKeys();

// The message for a value the rule cannot read ("NAME: "value" is not <accepts>"); nothing when it can.
std::optional<std::string> SettingError(const SettingRule& rule, std::string_view value);

// The value of the environment setting (one of EnvironmentSettings); nothing when it is unset or empty.
// A value it cannot read stops the program.
std::optional<std::string> ReadSetting(std::string_view name);

// Reads a settings file: blank lines and lines starting with '#' are skipped, every other line is
// "key = value". Gives the value of each key it knows (the last line holds); nothing for a file that
// does not exist. An unknown key is a warning on stderr naming the file and line (once per run), and
// the reading goes on; so is a key without a value (it counts as unset); a line without '=' or a value that
// cannot be read stops the program with the file, the line number and the line. A file there that cannot be
// read is named once and read as empty (ReadPlayerFile).
std::map<std::string, std::string> ReadSettingsFile(const std::string& path,
                                                    std::span<const SettingRule> keys);

// ReadSettingsFile of the first game's settings file (kGameSettingsFile in GameConfigFolder); nothing
// when there is no configuration folder.
std::map<std::string, std::string> ReadGameSettingsFile();

// The main window's client size in a window, which the game's settings file keeps between runs
// (kWindowSizeSetting), and whether it was maximised (its size then the one it has when it is not); nothing
// when it holds none.
inline constexpr const char* kWindowSizeSetting = "window-size";
inline constexpr const char* kWindowMaximisedWord = "maximised";
struct WindowSize {
    int width = 0;
    int height = 0;
    bool maximised = false;
};
std::optional<WindowSize> ReadWindowSizeSetting();
// Keeps the size in the game's settings file: its line replaced or added, every other line as it was.
// False when the file cannot be written.
bool WriteWindowSizeSetting(WindowSize size);

// The VELKGEN_* variables of the environment that are no setting of EnvironmentSettings, in the
// environment's order.
std::vector<std::string> UnknownEnvironmentSettings();

// Reads every setting of the environment, and the first game's settings file when asked, so that one
// that cannot be read stops the program now. A VELKGEN_* variable that is no setting (a mistyped name)
// is a warning on stderr naming it and the settings there are; the program goes on.
void CheckSettings(bool gameSettingsFile);

// What the environment settings and the game's settings file accept, for a program's help text.
std::string SettingsHelp();

// A line that stops a program: "error: " and what is wrong, after the file and line it names, if any.
std::string ErrorLine(std::string_view what, std::string_view where = {});

// Writes the line on stderr and ends the program with kBadSettingExitCode (through Exit).
[[noreturn]] void StopOnBadSetting(const std::string& line);

// The text without the blanks, tabs and carriage returns around it.
std::string TrimSettingText(std::string_view text);

// Checks for the rules of folder and file settings.
bool IsFolder(std::string_view value);         // an existing folder
bool IsWritableFolder(std::string_view value); // an existing folder this user can write in
bool IsWritableFile(std::string_view value);   // a file that can be made or written, not a folder
bool IsFolderList(std::string_view value);     // existing folders separated by ':' (empty entries skipped)

} // namespace platform
