/*
 * Reads, checks and writes the program's settings, which come from environment variables and from
 * a "key = value" file in the game's config folder. Two tables pair a setting's name with its
 * check and with the words that say what it accepts, so reading, error messages and the help text
 * share the same rows. CheckSettings goes through both sources at the start, and a bad value ends
 * the run there through StopOnBadSetting. An empty value counts as unset, and unknown names only
 * bring a warning. The window size is also written back, and its line must pass the same check at
 * the next read.
 */
#include "platform/settings.h"

#include "platform/backend.h"
#include "platform/cpuid.h"
#include "platform/date_setting.h"
#include "platform/debug_sink.h"
#include "platform/disc_drives.h"
#include "platform/file.h"
#include "platform/headless/input_headless.h"
#include "platform/process.h"
#include "platform/simd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace platform {

namespace {

bool IsBackendName(std::string_view value) {
    return value == "sdl" || value == "headless";
}

bool IsCpuClassOverride(std::string_view value) {
    return ParseCpuClassOverride(std::string(value)).has_value();
}

bool IsOnOff(std::string_view value) {
    return value == "on" || value == "off";
}

bool IsWindowModeName(std::string_view value) {
    return value == "window" || value == "fullscreen";
}

// At most six digits without a leading zero give exactly 1 to 999999, so no number has to be
// worked out: "0", "007" and "1000000" are all refused by their shape.
bool IsFrameStep(std::string_view value) {
    if (value.empty() || value.size() > 6 || value[0] == '0')
        return false;
    for (char c : value)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The type is checked as well as the permission, because a folder can pass access with R_OK too.
// stat follows links, so a link to a regular file counts.
bool IsReadableFile(std::string_view value) {
    struct stat info {};
    return stat(std::string(value).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(std::string(value).c_str(), R_OK) == 0;
}

// Takes "WIDTHxHEIGHT" with or without the maximised word and gives nothing for any other text.
// "1024x768 maximised" loses its ending first, then splits at the 'x' into 1024 and 768. In
// "800x600x2" the split is at the first 'x', so the height's text is "600x2" and its second 'x'
// refuses it.
std::optional<WindowSize> ParseWindowSize(std::string_view value) {
    WindowSize size;
    const std::string maximised = std::string(" ") + kWindowMaximisedWord;
    if (value.ends_with(maximised)) {
        size.maximised = true;
        value.remove_suffix(maximised.size());
    }
    const auto x = value.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    for (auto [text, out] :
         {std::pair{value.substr(0, x), &size.width}, {value.substr(x + 1), &size.height}}) {
        // Five digits at most keep the sum below 100000, so it cannot overflow an int before the
        // limit of 32767 is tested. A leading zero is refused, which also rules out a size of 0.
        if (text.empty() || text.size() > 5 || text[0] == '0')
            return std::nullopt;
        *out = 0;
        for (char c : text) {
            if (c < '0' || c > '9')
                return std::nullopt;
            *out = *out * 10 + (c - '0');
        }
        if (*out > 32767)
            return std::nullopt;
    }
    return size;
}

bool IsWindowSize(std::string_view value) {
    return ParseWindowSize(value).has_value();
}

constexpr const char* kFolderListAccepts = "folders that exist, separated by ':'";

// The order here is the order in which CheckSettings checks the variables and SettingsHelp lists
// them. A variable must have a row before ReadSetting will read it.
constexpr SettingRule kEnvironmentSettings[] = {
    {"VELKGEN_BACKEND", "\"sdl\" or \"headless\"", IsBackendName},
    {"VELKGEN_CPU_CLASS",
     "a class 0-24, optionally followed by \",<feature word>\" and \",<extended feature word>\"",
     IsCpuClassOverride},
    {kDiscDrivesVariable, kFolderListAccepts, IsFolderList},
    {"VELKGEN_FRAMES_DIR", "a folder that exists and can be written", IsWritableFolder},
    {"VELKGEN_SOUND_FILE", "a file that can be written, in a folder that exists", IsWritableFile},
    {"VELKGEN_VSYNC", "\"on\" or \"off\"", IsOnOff},
    {"VELKGEN_INPUT_FILE", "a file that exists and can be read", IsReadableFile},
    {"VELKGEN_FRAMES_EVERY", "a whole number from 1 to 999999", IsFrameStep},
    {"VELKGEN_DATE", "a date and time \"YYYY-MM-DD HH:MM:SS\" from 1970 on", IsDateSetting},
    {"VELKGEN_SIMD", "\"none\", \"sse2\" or \"avx2\", one this processor runs", IsUsableVectorLevel},
    {"VELKGEN_WINDOW", "\"window\" or \"fullscreen\"", IsWindowModeName},
};

constexpr SettingRule kGameSettingsKeys[] = {
    {kDiscDrivesSetting, kFolderListAccepts, IsFolderList},
    {kWindowSizeSetting,
     "a size \"WIDTHxHEIGHT\" in pixels, each from 1 to 32767, then \" maximised\" or nothing", IsWindowSize},
};

// Names match exactly, case included. The pointer leads into the caller's table, so it lives as
// long as that table; null means there is no such setting.
const SettingRule* FindRule(std::span<const SettingRule> rules, std::string_view name) {
    for (const SettingRule& rule : rules)
        if (name == rule.name)
            return &rule;
    return nullptr;
}

// Settings come from files and variables that may hold any byte: what is not text is shown escaped.
std::string Quoted(std::string_view text) {
    return '"' + PrintableText(text) + '"';
}

// An unknown key is told once per run, however often its file is read.
bool FirstTimeTold(const std::string& where) {
    static std::mutex mutex;
    static std::set<std::string> told;
    std::lock_guard lock(mutex);
    // insert tells whether the text was new, so looking and remembering are one step under the
    // lock.
    return told.insert(where).second;
}

bool Stat(std::string_view path, struct stat& info) {
    return stat(std::string(path).c_str(), &info) == 0;
}

} // namespace

std::span<const SettingRule> EnvironmentSettings() {
    return kEnvironmentSettings;
}

std::span<const SettingRule> GameSettingsKeys() {
    return kGameSettingsKeys;
}

// The carriage return is trimmed too, so a file with Windows line ends reads like any other.
// Blanks inside stay: in "  a b " the first and last kept characters are at 2 and 4, which gives
// the three characters "a b".
std::string TrimSettingText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> SettingError(const SettingRule& rule, std::string_view value) {
    // A null byte is refused before the rule's check runs: the checks that hand the value to the
    // system as a C string would see only the part before it.
    if (value.empty() || (value.find('\0') == std::string_view::npos && rule.check(value)))
        return std::nullopt;
    return std::string(rule.name) + ": " + Quoted(value) + " is not " + rule.accepts;
}

// Gives the checked text, not a parsed value; unset and empty both give nothing. A name without a
// row in the table is a mistake in the calling code, so it throws instead of ending the program as
// a bad value does.
std::optional<std::string> ReadSetting(std::string_view name) {
    const SettingRule* rule = FindRule(kEnvironmentSettings, name);
    if (rule == nullptr)
        throw std::invalid_argument("no such setting: " + std::string(name));
    std::optional<std::string> value = GetEnvironment(rule->name);
    if (!value || value->empty())
        return std::nullopt;
    if (const auto error = SettingError(*rule, *value))
        StopOnBadSetting(ErrorLine(*error));
    return value;
}

// A file without readable text gives an empty map. When a key comes twice, the later line wins.
std::map<std::string, std::string> ReadSettingsFile(const std::string& path,
                                                    std::span<const SettingRule> keys) {
    std::map<std::string, std::string> values;
    std::string content = ReadPlayerFile(path, bounds::kSettings).text.value_or(std::string());
    // The mark some editors write at the start of a UTF-8 file is no part of the first line.
    if (content.starts_with(kUtf8ByteOrderMark))
        content.erase(0, kUtf8ByteOrderMark.size());
    std::istringstream in(content);
    std::string line;
    // The count goes up in the loop's head, so blank lines, comments and skipped keys count too
    // and a message names the line an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string text = TrimSettingText(line);
        if (text.empty() || text[0] == '#')
            continue;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        // Only the first '=' splits the line, so a value may hold more of them.
        const auto equals = text.find('=');
        if (equals == std::string::npos)
            StopOnBadSetting(ErrorLine(Quoted(text) + " is not a \"key = value\" line", where));
        const std::string key = TrimSettingText(std::string_view(text).substr(0, equals));
        const std::string value = TrimSettingText(std::string_view(text).substr(equals + 1));
        const SettingRule* rule = FindRule(keys, key);
        if (rule == nullptr) {
            // A newer version may have written it.
            if (FirstTimeTold(where))
                std::fprintf(stderr, "%swarning: unknown setting %s ignored (%s)\n",
                             PrintableText(where).c_str(), Quoted(key).c_str(), Quoted(text).c_str());
            continue;
        }
        // A key without a value counts as unset, which the player may not have meant: it is named.
        if (value.empty()) {
            // The line's text is part of what is remembered, so a line changed during the run but
            // still without a value is told again.
            if (FirstTimeTold(where + text))
                std::fprintf(stderr, "%swarning: %s has no value; it counts as unset\n",
                             PrintableText(where).c_str(), Quoted(text).c_str());
            // The empty value is stored so that it overrides an earlier line of the same key, as a
            // later line with a value would.
            values[key] = value;
            continue;
        }
        if (value.find('\0') != std::string::npos || !rule->check(value))
            StopOnBadSetting(
                ErrorLine(Quoted(text) + ": " + Quoted(value) + " is not " + rule->accepts, where));
        values[key] = value;
    }
    return values;
}

std::map<std::string, std::string> ReadGameSettingsFile() {
    const std::string folder = GameConfigFolder();
    if (folder.empty())
        return {};
    return ReadSettingsFile(folder + "/" + kGameSettingsFile, kGameSettingsKeys);
}

// A value that is there has already passed IsWindowSize, so parsing fails only for an empty one,
// which then counts as unset.
std::optional<WindowSize> ReadWindowSizeSetting() {
    const auto file = ReadGameSettingsFile();
    const auto value = file.find(kWindowSizeSetting);
    return value != file.end() ? ParseWindowSize(value->second) : std::nullopt;
}

// The size is written as given, without a check: width and height must each be from 1 to 32767, or
// the next read of the file ends the program. False means that nothing could be written.
bool WriteWindowSizeSetting(WindowSize size) {
    const std::string folder = GameConfigFolder();
    if (folder.empty())
        return false;
    const std::string path = folder + "/" + kGameSettingsFile;
    const std::string line = std::string(kWindowSizeSetting) + "=" + std::to_string(size.width) + "x" +
                             std::to_string(size.height) +
                             (size.maximised ? std::string(" ") + kWindowMaximisedWord : "");
    // The player's other lines and comments stay as they are; the key's last line is the one read. A file
    // there that cannot be read (or too large to read) is left as it is.
    const PlayerFile file = ReadPlayerFile(path, bounds::kSettings);
    if (!file.Writable())
        return false;
    std::istringstream in(file.text.value_or(std::string()));
    std::string text, each;
    while (std::getline(in, each)) {
        const std::string trimmed = TrimSettingText(each);
        const auto equals = trimmed.find('=');
        // Every earlier line of the key is dropped, so the file does not grow with each write.
        // Commented-out ones stay. A line holding '=' cannot be empty, so looking at its first
        // character is valid.
        if (equals != std::string::npos && trimmed[0] != '#' &&
            TrimSettingText(std::string_view(trimmed).substr(0, equals)) == kWindowSizeSetting)
            continue;
        text += each + "\n";
    }
    return WriteWholeFile(path, text + line + "\n");
}

std::vector<std::string> UnknownEnvironmentSettings() {
    constexpr std::string_view kPrefix = "VELKGEN_";
    std::vector<std::string> unknown;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        // An entry without '=' is taken whole as a name, since substr cuts the length at the
        // text's end.
        const std::string_view name = text.substr(0, text.find('='));
        if (name.starts_with(kPrefix) && FindRule(kEnvironmentSettings, name) == nullptr)
            unknown.emplace_back(name);
    }
    return unknown;
}

// The order matters: the start folder is set before the checks that may need it, and the unknown
// names are told before a bad value can end the run.
void CheckSettings(bool gameSettingsFile) {
    // Relative disc folders are read from here, whatever folder the game moves to later.
    std::error_code error;
    SetStartFolder(std::filesystem::current_path(error).string());
    const std::vector<std::string> unknown = UnknownEnvironmentSettings();
    if (!unknown.empty()) {
        std::string known;
        for (const SettingRule& rule : kEnvironmentSettings)
            known += std::string(known.empty() ? "" : ", ") + rule.name;
        for (const std::string& name : unknown)
            std::fprintf(stderr, "warning: %s is not a setting and is ignored; the settings are %s\n",
                         PrintableText(name).c_str(), known.c_str());
    }
    // The values are dropped here; the calls are made because ReadSetting ends the program at a
    // bad one.
    for (const SettingRule& rule : kEnvironmentSettings)
        ReadSetting(rule.name);
    // The input file is read only when the back end starts, after the programs' first files are written.
    if (const std::string error = HeadlessInput::InputFileError(); !error.empty())
        StopOnBadSetting(error);
    if (!RunsHeadless())
        if (const std::string error = NoDisplayReason(); !error.empty())
            StopOnBadSetting(ErrorLine(error));
    if (gameSettingsFile)
        ReadGameSettingsFile();
}

std::string SettingsHelp() {
    std::string text = "Settings, from the environment (an empty value counts as unset):\n";
    for (const SettingRule& rule : kEnvironmentSettings)
        text += std::string("  ") + rule.name + ": " + rule.accepts + "\n";
    const std::string folder = GameConfigFolder();
    text += "The settings file " +
            (folder.empty() ? std::string(kGameSettingsFile) : folder + "/" + kGameSettingsFile) +
            " (\"key = value\" lines; '#' starts a comment line):\n";
    for (const SettingRule& rule : kGameSettingsKeys)
        text += std::string("  ") + rule.name + ": " + rule.accepts + "\n";
    return text;
}

// The place comes first, as in "path:3: error: ...", and is left out for variables.
std::string ErrorLine(std::string_view what, std::string_view where) {
    return std::string(where) + "error: " + std::string(what);
}

// Callers rely on this not returning: ReadSettingsFile goes on to split the line at an '=' it has
// just failed to find.
void StopOnBadSetting(const std::string& line) {
    std::fprintf(stderr, "%s\n", PrintableText(line).c_str());
    Exit(kBadSettingExitCode);
}

bool IsFolder(std::string_view value) {
    struct stat info {};
    return Stat(value, info) && S_ISDIR(info.st_mode);
}

// Making files in a folder takes both the right to write it and the right to search it.
bool IsWritableFolder(std::string_view value) {
    return IsFolder(value) && access(std::string(value).c_str(), W_OK | X_OK) == 0;
}

// An existing file is tried by opening it. For a missing one, the folder and the lengths of path
// and name are checked, and nothing is created.
bool IsWritableFile(std::string_view value) {
    const std::string path(value);
    struct stat info {};
    if (Stat(value, info)) {
        if (S_ISDIR(info.st_mode))
            return false;
        // Opened as the game opens it, without cutting it short: a file the system keeps from being written
        // (one of /proc) passes a look at its permissions.
        const int descriptor = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // With O_NONBLOCK a named pipe that nobody reads fails here at once instead of holding up
        // the start.
        if (descriptor < 0)
            return false;
        close(descriptor);
        return true;
    }
    // A name the system cannot make (too long a name or path) is none to write.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare name such as "out.wav" has no parent part and belongs to the current folder.
    const std::string folder = parent.empty() ? "." : parent.native();
    if (path.size() >= PATH_MAX || !IsWritableFolder(folder))
        return false;
    // pathconf gives -1 both for a failure and for no limit, and only errno tells them apart, so
    // it is cleared first. No limit means any length of name will do.
    errno = 0;
    const long longestName = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (longestName < 0)
        return errno == 0;
    return std::filesystem::path(path).filename().native().size() <= static_cast<std::size_t>(longestName);
}

// One missing folder refuses the whole list.
bool IsFolderList(std::string_view value) {
    for (const std::string& folder : ParseDiscDriveList(std::string(value)))
        if (!IsFolder(folder))
            return false;
    return true;
}

} // namespace platform
