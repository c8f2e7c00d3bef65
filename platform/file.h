// Files named by data names (see paths.h), over the system's file descriptors.
//
// Every operation sets the last system error (system_info.h): 0 on success, the error on failure.
#pragma once

#include "platform/file_bounds.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class FileMode {
    Read,       // an existing file, for reading
    Write,      // created or truncated, for writing
    Update,     // an existing file, for writing from its start
    Append,     // created when missing, every write at its end
    ReadUpdate, // an existing file, for reading and writing anywhere
    ReadAppend, // created when missing, for reading anywhere, every write at its end
};

// How a name is found: as a data name only (paths.h), or also, when it starts with '/', as a path of
// this system from its root (a folder the player named in a setting, such as "/media/cdrom").
enum class FileNames { Data, DataOrAbsolute };

struct IoResult {
    std::size_t bytes = 0; // moved before the end or the failure
    bool ok = false;
};

// An open file; closes itself unless closed before.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens the named file; a closed File on failure. Folders do not open (EISDIR).
    static File Open(std::string_view dataName, FileMode mode, FileNames names = FileNames::Data);

    bool IsOpen() const { return descriptor_ >= 0; }
    // The system's handle for it, -1 when closed.
    int Descriptor() const { return descriptor_; }

    // Reads up to count bytes; fewer only at the end of the file or on failure.
    IoResult Read(void* buffer, std::size_t count);
    // Writes count bytes; fewer only on failure.
    IoResult Write(const void* buffer, std::size_t count);
    // Moves to offset from the start (origin 0), the current position (1) or the end (2); the new
    // position, or -1 on failure (a position before the start, or another origin).
    std::int64_t Seek(std::int64_t offset, int origin);
    // The size in bytes, or -1 on failure.
    std::int64_t Size();
    // Writes what the system holds of the file to its disk; true when that succeeded.
    bool Sync();
    // True when the system closed it without error; the File is closed either way.
    bool Close();

private:
    explicit File(int descriptor) : descriptor_(descriptor) {}
    int descriptor_ = -1;
    bool injectable_ = false; // opened while a failure was pending: reads and writes may fail
    std::string name_;        // its data name, kept when injectable
};

// Makes the named folder (its parent must exist).
bool MakeDirectory(std::string_view dataName);

// Deletes the named file.
bool RemoveFile(std::string_view dataName);

// Gives the file the new name, replacing a file of that name in one step.
bool RenameFile(std::string_view from, std::string_view to);

// Failure injection for tests: the next `times` calls of that kind on files whose data name holds the
// text (any file when it is empty; for a rename, the first name) fail with the system error, after `after`
// more of them succeed. A read fails before it moves any byte and a write after half of its bytes, as a
// full disk does. Reads, writes, syncs and closes count on files opened while some failure was pending; a
// close that fails closes the file all the same.
enum class FileCall { Open, Read, Write, Rename, Sync, Close };
void InjectFileFailure(FileCall call, int error, int times = 1, int after = 0,
                       std::string_view nameHolds = {});
// Forgets every pending failure.
void ClearFileFailures();

// Opens a path of this system only when what lies there is a regular file (or nothing, for a mode that
// creates it); the system's descriptor, or -1 with errno set. A pipe, a device or a folder in its place
// would block the open or give no file's bytes: it is a warning naming it (once for each path), and the
// open fails as if nothing were there (ENOENT; EISDIR for a folder).
int OpenRegularFile(const std::string& path, FileMode mode);

// The whole of a regular file of this system (as OpenRegularFile opens it); nothing when it cannot be read.
// Its size is looked at before any byte is read: past the bound it is the warning of TooLargeWarning (once
// for each path), nothing, and tooLarge set, so that a caller that would write it leaves it as it is.
std::optional<std::string> ReadRegularFile(const std::string& path, const FileBound& bound,
                                           bool* tooLarge = nullptr);
// The first count bytes of a regular file of this system; nothing when it holds fewer or cannot be read.
std::optional<std::string> ReadRegularFileHead(const std::string& path, std::size_t count);

// Tells the warning of TooLargeWarning once for each name; true when it was told now.
bool TellTooLarge(const std::string& name, std::uint64_t size, const FileBound& bound);
// True when TellTooLarge has named the file: a reader's caller then says nothing more of it.
bool WasToldTooLarge(const std::string& name);

// A file of the player's read whole (the registry, a settings file). Nothing, and no word, when nothing lies
// at the path; a folder, a pipe or a device in its place is named once, and `there` is set with no text.
// When a file lies there that cannot be read (a symbolic link's loop, a file this user may not read), it is
// named once and `there` is set with no text: the caller then goes on without it and must not write over it.
// So too a file past its bound, named by ReadRegularFile.
struct PlayerFile {
    std::optional<std::string> text;
    bool there = false;
    // Whether the file may be written: it was read, or nothing lies there.
    bool Writable() const { return text.has_value() || !there; }
};
PlayerFile ReadPlayerFile(const std::string& path, const FileBound& bound);

// Whether anything lies at the named data name (a link, even one that leads nowhere, counts).
bool SomethingLiesAt(std::string_view dataName);

// A player's file the game writes by a data name (a save slot, the log) with a folder, a pipe or a device in
// its place: named once, "... is a folder, not a file: " and what the game then does (outcome), and true;
// the caller then leaves it as it is. False, without a word, when a file or nothing lies there. A later open
// of the same file says nothing more of it.
bool TellNotAPlayerFile(std::string_view dataName, const char* outcome);
// The same for a player's folder (the saves') with a file or something else in its place: "... is a file,
// not a folder: " and the outcome, once; true.
bool TellNotAPlayerFolder(std::string_view dataName, const char* outcome);

// Writes the text as the whole file, beside it first and then renamed over it, so that a reader never sees
// half of it; makes its folder. False when it cannot be written (the old file is then left as it was).
bool WriteWholeFile(const std::string& path, const std::string& text);

// The named file's last write time, in seconds since 1970 (UTC); false when it cannot be found.
bool FileLastWriteTime(std::string_view dataName, std::int64_t& seconds);

} // namespace platform
