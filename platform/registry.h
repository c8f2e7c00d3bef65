// A small registry: named values under keys, kept in one text file in the user's configuration folder
// ("registry.txt" in UserConfigFolder(), see config_folder.h), created on the first write.
//
// Each line of the file holds one value: root, key, value name, type and the data in hexadecimal,
// separated by tabs. Keys and value names are compared without regard to ASCII case. Lines that do not
// read as a value are skipped (and dropped at the next write).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* kRegistryFile = "registry.txt";

enum class RegistryRoot { CurrentUser, LocalMachine };
enum class RegistryType { Binary, Dword, String };

struct RegistryValue {
    RegistryType type = RegistryType::Binary;
    std::vector<std::uint8_t> data;
};

// The file the registry lives in; empty when there is no user configuration folder.
std::string RegistryFilePath();

// One key. Every key exists, so opening only fails when the registry has no file to live in. Values
// are written through to the file at once.
class RegistryKey {
public:
    static std::optional<RegistryKey> Open(RegistryRoot root, std::string_view path);
    // A key somebody made: nothing when no value lies under it.
    static std::optional<RegistryKey> OpenExisting(RegistryRoot root, std::string_view path);

    // The value, or nothing when it does not exist or the file cannot be read.
    std::optional<RegistryValue> QueryValue(std::string_view name) const;
    // Creates or replaces the value; false when the file cannot be written.
    bool SetValue(std::string_view name, RegistryType type, const std::vector<std::uint8_t>& data);
    // Values are on disk once SetValue returns; kept for the shape of the callers.
    bool Flush() const { return true; }

private:
    RegistryKey(RegistryRoot root, std::string path, std::string file)
        : root_(root), path_(std::move(path)), file_(std::move(file)) {}

    RegistryRoot root_;
    std::string path_;
    std::string file_;
};

// Reading and writing the file's text, for the registry and its tests.
struct RegistryEntry {
    RegistryRoot root = RegistryRoot::CurrentUser;
    std::string key;
    std::string name;
    RegistryValue value;
};
std::vector<RegistryEntry> ParseRegistry(std::string_view text);
// The same, calling skipped with the number (from 1) and the text of each line that is no entry, empty
// lines aside.
std::vector<RegistryEntry> ParseRegistryLines(std::string_view text,
                                              const std::function<void(int, std::string_view)>& skipped);
std::string FormatRegistry(const std::vector<RegistryEntry>& entries);

} // namespace platform
