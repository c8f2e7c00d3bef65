/*
 * Keeps typed values in one tab-separated text file. Lookups parse the whole file, or reuse the
 * entries read last while the file's stamp is unchanged, and search them by root, key and name. A
 * write reads the file afresh, drops the old lines of its value, appends the new one and writes
 * everything back. A key object holds no values, only its root, path and file name. It refuses
 * tabs and line breaks in paths and names, because the format has no way to escape them.
 */
#include "platform/registry.h"

#include "platform/config_folder.h"
#include "platform/debug_sink.h"
#include "platform/file.h"
#include "platform/hex.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>

namespace platform {

namespace {

struct Named {
    const char* text;
    int value;
};

// These texts are the file format itself: a line whose root or type is not in its table is
// skipped, so renaming an entry would lose the lines already stored under the old text.
constexpr Named kRoots[] = {{"HKEY_CURRENT_USER", static_cast<int>(RegistryRoot::CurrentUser)},
                            {"HKEY_LOCAL_MACHINE", static_cast<int>(RegistryRoot::LocalMachine)}};
constexpr Named kTypes[] = {{"binary", static_cast<int>(RegistryType::Binary)},
                            {"dword", static_cast<int>(RegistryType::Dword)},
                            {"string", static_cast<int>(RegistryType::String)}};

// The match is exact, case included, unlike that of keys and value names: "DWORD" is not a type.
template <std::size_t N> std::optional<int> FindNamed(const Named (&table)[N], std::string_view text) {
    for (const Named& entry : table)
        if (text == entry.text)
            return entry.value;
    return std::nullopt;
}

// A value outside the table gets the first entry's text, so a formatted line has a root and a type
// that can be read back.
template <std::size_t N> const char* NameOf(const Named (&table)[N], int value) {
    for (const Named& entry : table)
        if (entry.value == value)
            return entry.text;
    return table[0].text;
}

// Folds only A to Z, whatever the locale; other bytes, such as those of accented letters in UTF-8,
// must be equal.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// A tab would add a field to the line and a line break would cut it in two, so the stored value
// could not be read back as one entry.
bool Storable(std::string_view text) {
    return text.find_first_of("\t\r\n") == std::string_view::npos;
}

// Drops the backslashes at both ends and leaves those inside: "\Software\Game\" becomes
// "Software\Game". Both opened and parsed keys pass through here, so that they compare equal
// however their ends were written.
std::string KeyPath(std::string_view path) {
    while (!path.empty() && path.front() == '\\')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    return std::string(path);
}

// Empty fields are kept, so "a\t\tb" gives three and an empty line gives one; an unnamed value
// therefore still has its five fields. The views point into the line and last no longer than its
// text.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

// The file's entries, nothing when it cannot be read. A line that is no entry is told once (it is
// dropped at the next write), naming the file and the line.
std::optional<std::vector<RegistryEntry>> ReadRegistryText(const std::string& path,
                                                           const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    return ParseRegistryLines(*text, [&](int number, std::string_view line) {
        static std::mutex mutex;
        static std::set<std::string> told;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        {
            // Held only while the set is touched, and released before the warning goes out. The
            // set's key is path, line number and text, so the same bad line is told again if it
            // moves to another number.
            const std::lock_guard<std::mutex> lock(mutex);
            if (!told.insert(where + std::string(line)).second)
                return;
        }
        OutputDebugString(PrintableText(where) + "warning: \"" + PrintableText(line.substr(0, 100)) +
                              (line.size() > 100 ? "...\"" : "\"") +
                              " is not a registry line: it is skipped, and left out when the registry is "
                              "next written\n",
                          DebugKind::Warning);
    });
}

// A regular file's identity and state: another file in its place, or any write to it, changes it.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    // Catches a rewrite of the same size whose modification time was put back afterwards, since
    // setting that time itself updates this one.
    timespec changed{};
    bool operator==(const FileStamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// Follows symbolic links, so the stamp is that of the file a link points to. Nothing comes back
// for a missing file or one that is not regular, which keeps it out of the cache.
std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// A game looks a value up whenever it needs it (the second game its subtitles' setting every frame): the
// entries read last are kept with the file's stamp, and the file is read again only when its stamp is
// another. Anything but a regular file is read each time, as it is.
std::optional<std::vector<RegistryEntry>> ReadRegistryFile(const std::string& path) {
    // Guards the three kept values below, which must change together; the file itself is read
    // without the lock.
    static std::mutex mutex;
    static std::string keptPath;
    static FileStamp keptStamp;
    static std::vector<RegistryEntry> kept;
    const std::optional<FileStamp> stamp = StampOf(path);
    if (stamp) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (keptPath == path && keptStamp == *stamp)
            return kept;
    }
    auto entries = ReadRegistryText(path, ReadPlayerFile(path, bounds::kRegistry).text);
    // Kept under the stamp taken before the read: a write meanwhile changes the stamp, and the next look
    // reads the file again.
    const std::lock_guard<std::mutex> lock(mutex);
    if (entries && stamp) {
        keptPath = path;
        keptStamp = *stamp;
        kept = *entries;
    } else {
        // An empty path matches no key's file, since Open refuses an empty one, so the next look
        // reads again.
        keptPath.clear();
    }
    return entries;
}

} // namespace

std::vector<RegistryEntry> ParseRegistry(std::string_view text) {
    return ParseRegistryLines(text, {});
}

std::vector<RegistryEntry> ParseRegistryLines(std::string_view text,
                                              const std::function<void(int, std::string_view)>& skipped) {
    std::vector<RegistryEntry> entries;
    // Blank lines count too, so the number is the one a text editor shows. A final line break
    // starts no further line, as the text is then empty.
    for (int number = 1; !text.empty(); ++number) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its line break; npos + 1 would wrap to 0, remove nothing and loop
        // forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Accepts files saved with CRLF line ends, whose carriage return would otherwise stay in
        // the data field.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const auto fields = SplitTabs(line);
        // The count is checked before any field is read, as a short line has no fields[3] or
        // fields[4].
        const auto root = fields.size() == 5 ? FindNamed(kRoots, fields[0]) : std::nullopt;
        const auto type = fields.size() == 5 ? FindNamed(kTypes, fields[3]) : std::nullopt;
        const auto data = fields.size() == 5 ? ParseHex(fields[4]) : std::nullopt;
        if (!root || !type || !data) {
            if (!line.empty() && skipped)
                skipped(number, line);
            continue;
        }
        RegistryEntry entry;
        entry.root = static_cast<RegistryRoot>(*root);
        entry.key = KeyPath(fields[1]);
        entry.name = std::string(fields[2]);
        entry.value.type = static_cast<RegistryType>(*type);
        entry.value.data = std::move(*data);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Writes the form ParseRegistryLines reads, two lowercase digits a byte: 0x2f gives kHex[2] and
// kHex[15], "2f". Names are not checked here; SetValue does that first.
std::string FormatRegistry(const std::vector<RegistryEntry>& entries) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::ostringstream out;
    for (const RegistryEntry& entry : entries) {
        out << NameOf(kRoots, static_cast<int>(entry.root)) << '\t' << entry.key << '\t' << entry.name << '\t'
            << NameOf(kTypes, static_cast<int>(entry.value.type)) << '\t';
        for (std::uint8_t byte : entry.value.data)
            out << kHex[byte >> 4] << kHex[byte & 15];
        out << '\n';
    }
    return out.str();
}

std::string RegistryFilePath() {
    const std::string folder = UserConfigFolder();
    return folder.empty() ? std::string() : folder + "/" + kRegistryFile;
}

// Touches no file: it fails only for a path that cannot be stored or when there is no
// configuration folder.
std::optional<RegistryKey> RegistryKey::Open(RegistryRoot root, std::string_view path) {
    std::string file = RegistryFilePath();
    if (file.empty() || !Storable(path))
        return std::nullopt;
    return RegistryKey(root, KeyPath(path), std::move(file));
}

std::optional<RegistryKey> RegistryKey::OpenExisting(RegistryRoot root, std::string_view path) {
    std::optional<RegistryKey> key = Open(root, path);
    if (!key)
        return std::nullopt;
    const auto entries = ReadRegistryFile(key->file_);
    if (!entries)
        return std::nullopt;
    // The whole path must match: a value under "Game\Options" does not make "Game" exist.
    for (const RegistryEntry& entry : *entries)
        if (entry.root == root && SameText(entry.key, key->path_))
            return key;
    return std::nullopt;
}

std::optional<RegistryValue> RegistryKey::QueryValue(std::string_view name) const {
    auto entries = ReadRegistryFile(file_);
    if (!entries)
        return std::nullopt;
    // The last line of a value holds, as it would after the next write.
    std::optional<RegistryValue> found;
    for (RegistryEntry& entry : *entries)
        if (entry.root == root_ && SameText(entry.key, path_) && SameText(entry.name, name))
            found = std::move(entry.value);
    return found;
}

// Reads past the cache, because it needs to know whether the file may be written as well as its
// text.
bool RegistryKey::SetValue(std::string_view name, RegistryType type, const std::vector<std::uint8_t>& data) {
    if (!Storable(name))
        return false;
    // A registry there that cannot be read (or too large to read) is the player's all the same: it is not
    // written over.
    const PlayerFile file = ReadPlayerFile(file_, bounds::kRegistry);
    if (!file.Writable())
        return false;
    std::vector<RegistryEntry> entries;
    if (auto read = ReadRegistryText(file_, file.text))
        entries = std::move(*read);
    std::vector<RegistryEntry> kept;
    kept.reserve(entries.size() + 1);
    // Removes every earlier line of this value, duplicates included, and keeps the others in
    // order. The new line goes last, so a replaced value moves to the end of the file.
    for (RegistryEntry& entry : entries)
        if (!(entry.root == root_ && SameText(entry.key, path_) && SameText(entry.name, name)))
            kept.push_back(std::move(entry));
    RegistryEntry entry;
    entry.root = root_;
    entry.key = path_;
    entry.name = std::string(name);
    entry.value.type = type;
    entry.value.data = data;
    kept.push_back(std::move(entry));
    return WriteWholeFile(file_, FormatRegistry(kept));
}

} // namespace platform
