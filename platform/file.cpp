/*
 * Gives the game its files over POSIX calls. Most entry points turn a data name into a path with
 * ResolveDataPath and answer by their result and the last system error, which is 0 after success
 * and the errno value after a failed call. File::Open and the whole-file readers get their
 * descriptors from OpenRegularFile, which turns away folders, pipes and devices. Failures set by
 * InjectFileFailure lie in one table behind a mutex, and File's calls and RenameFile look there
 * for a failure to answer with. The readers keep to a FileBound, and the sets of what was already
 * told keep a warning from being repeated.
 */
#include "platform/file.h"

#include "platform/debug_sink.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/system_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace platform {

namespace {

// Only Write empties an existing file. Update and ReadUpdate neither create nor truncate, so they
// fail when the file is missing. With the two append modes the system puts each write at the end
// of the file, wherever Seek has moved the position.
int OpenFlags(FileMode mode) {
    switch (mode) {
    case FileMode::Read:
        return O_RDONLY;
    case FileMode::Write:
        return O_WRONLY | O_CREAT | O_TRUNC;
    case FileMode::Update:
        return O_WRONLY;
    case FileMode::Append:
        return O_WRONLY | O_CREAT | O_APPEND;
    case FileMode::ReadUpdate:
        return O_RDWR;
    case FileMode::ReadAppend:
        return O_RDWR | O_CREAT | O_APPEND;
    }
    return O_RDONLY;
}

// Hands the caller's failure value through, so that a failed call can be recorded and returned in
// one statement. It reads errno, so nothing that may change errno can come between the failed call
// and this.
template <typename T> T Failed(T result) {
    SetLastSystemError(errno);
    return result;
}

// A failure waiting for one kind of call: `after` matching calls still go through, then `times`
// calls fail with `error`. A call matches when its file name contains `nameHolds`; calls on other
// files use up neither count.
struct PendingFailure {
    int error = 0;
    int times = 0;
    int after = 0;
    std::string nameHolds;
};

// The numeric value of a FileCall is the index into `pending`, without a range check, so the array
// needs a place for every value of that enumeration. One place for each kind of call means a new
// injection replaces the earlier one of its kind.
struct Injection {
    std::mutex mutex;
    std::array<PendingFailure, 6> pending;
};

// Made at first use, so that a call during another file's static initialisation finds it ready.
Injection& Injected() {
    static Injection injection;
    return injection;
}

bool AnyFailurePending() {
    Injection& injection = Injected();
    const std::lock_guard<std::mutex> lock(injection.mutex);
    for (const PendingFailure& p : injection.pending)
        if (p.times > 0)
            return true;
    return false;
}

// The error an injected failure gives this call on the named file, or 0 when it goes through.
int InjectedError(FileCall call, std::string_view name) {
    Injection& injection = Injected();
    const std::lock_guard<std::mutex> lock(injection.mutex);
    PendingFailure& p = injection.pending[static_cast<std::size_t>(call)];
    if (p.times <= 0 || name.find(p.nameHolds) == std::string_view::npos)
        return 0;
    // With after 1 and times 2, the first matching call passes, the second and third fail, and the
    // fourth passes again because times has reached 0.
    if (p.after > 0) {
        --p.after;
        return 0;
    }
    --p.times;
    return p.error;
}

// The files told of in the run, each once: a name relative to the working folder is another file in another
// folder. `what` tells apart two tellings of one path (another thing come to take its place).
class TellingsOnce {
public:
    // True only for the first telling of this path and `what`. The path is made absolute before it
    // is compared; when that fails, the name as given serves as the key. The insertion under the
    // lock is both the test and the record, so of two threads telling the same thing just one gets
    // true.
    bool First(const std::string& path, const std::string& what = {}) {
        std::error_code noFolder;
        const std::filesystem::path whole = std::filesystem::absolute(path, noFolder);
        const std::lock_guard<std::mutex> lock(mutex_);
        return told_.insert((noFolder ? path : whole.string()) + '\n' + what).second;
    }

private:
    std::mutex mutex_;
    std::set<std::string> told_;
};

// What lies at the path is not what the game wants there (a file, or a folder when wanted is "folder"):
// said once for each path, as a file the game asks for again and again (a save list, a registry read at
// each setting) would otherwise fill the terminal.
void TellNotRegular(const std::string& path, const struct stat& info,
                    const char* outcome = "taken as missing", const char* wanted = "file") {
    // The callers pass what stat or fstat found, which follows links, so a link is described by
    // its target. "A file" can come up only when a folder was wanted.
    const char* what = S_ISDIR(info.st_mode)    ? "a folder"
                       : S_ISREG(info.st_mode)  ? "a file"
                       : S_ISFIFO(info.st_mode) ? "a pipe"
                       : S_ISSOCK(info.st_mode) ? "a socket"
                                                : "a device";
    // Told again should another thing take that place.
    static TellingsOnce told;
    // The outcome is not part of the key: a second telling of the same thing at the same path
    // stays silent even when its outcome differs.
    if (!told.First(path, std::string(wanted) + '\n' + what))
        return;
    OutputDebugString("warning: " + PrintableText(path) + " is " + what + ", not a " + wanted + ": " +
                          outcome + "\n",
                      DebugKind::Warning);
}

// The error a path that is no regular file gives, after telling it; 0 for a regular file.
int NotRegularError(const std::string& path, const struct stat& info) {
    if (S_ISREG(info.st_mode))
        return 0;
    TellNotRegular(path, info);
    // Anything but a folder gives ENOENT, so a caller handles a pipe or a device as it would a
    // missing file.
    return S_ISDIR(info.st_mode) ? EISDIR : ENOENT;
}

} // namespace

File::~File() {
    if (descriptor_ >= 0)
        close(descriptor_);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs to
// this object.
File::File(File&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), injectable_(std::exchange(other.injectable_, false)),
      name_(std::move(other.name_)) {}

// The descriptor held so far is closed before the new one is taken. Without the test for
// self-assignment, that would close the very descriptor to be kept.
File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0)
            close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        injectable_ = std::exchange(other.injectable_, false);
        name_ = std::move(other.name_);
    }
    return *this;
}

// Gives a File without a descriptor on failure. When the name does not resolve, the last system
// error is left as the resolver left it; the other failures set it here.
File File::Open(std::string_view dataName, FileMode mode, FileNames names) {
    const auto path =
        names == FileNames::Data ? ResolveDataPath(dataName) : ResolveDataOrAbsolutePath(dataName);
    if (!path)
        return File();
    if (const int error = InjectedError(FileCall::Open, dataName); error != 0) {
        SetLastSystemError(error);
        return File();
    }
    // A name that ends with a separator names a folder, never a file in a folder's place: nothing to tell.
    if (!dataName.empty() && (dataName.back() == '\\' || dataName.back() == '/')) {
        SetLastSystemError(EISDIR);
        return File();
    }
    const int descriptor = OpenRegularFile(*path, mode);
    if (descriptor < 0)
        return Failed(File());
    File file(descriptor);
    // Whether a file can fail by injection is settled at its opening: a failure injected later
    // does not reach files already open, apart from those marked here. With nothing pending the
    // name is not kept, and the later calls skip the locked table.
    if (AnyFailurePending()) {
        file.injectable_ = true;
        file.name_ = dataName;
    }
    SetLastSystemError(0);
    return file;
}

// Goes on until count bytes have come or the file ends, since one read may return fewer than
// asked. The end of the file is no failure: asking 100 bytes of a file with 30 left gives bytes 30
// and ok true. After a system failure ok stays false and bytes tells how much had arrived before
// it.
IoResult File::Read(void* buffer, std::size_t count) {
    IoResult result;
    if (const int error = injectable_ ? InjectedError(FileCall::Read, name_) : 0; error != 0) {
        SetLastSystemError(error);
        return result;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (result.bytes < count) {
        const ssize_t got = read(descriptor_, bytes + result.bytes, count - result.bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Failed(result);
        if (got == 0)
            break;
        result.bytes += static_cast<std::size_t>(got);
    }
    SetLastSystemError(0);
    result.ok = true;
    return result;
}

IoResult File::Write(const void* buffer, std::size_t count) {
    IoResult result;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    if (const int error = injectable_ ? InjectedError(FileCall::Write, name_) : 0; error != 0) {
        // An injected write failure leaves half of the data really written, as a disk that fills
        // up would: of 9 bytes, 4 reach the file. The result carries that count with ok false, and
        // the injected error is reported whatever these writes gave.
        count /= 2;
        while (result.bytes < count) {
            const ssize_t put = write(descriptor_, bytes + result.bytes, count - result.bytes);
            if (put <= 0)
                break;
            result.bytes += static_cast<std::size_t>(put);
        }
        SetLastSystemError(error);
        return result;
    }
    while (result.bytes < count) {
        const ssize_t put = write(descriptor_, bytes + result.bytes, count - result.bytes);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return Failed(result);
        // A write that takes nothing sets no errno and would keep this loop running for ever, so
        // it is reported as a full disk.
        if (put == 0) {
            errno = ENOSPC;
            return Failed(result);
        }
        result.bytes += static_cast<std::size_t>(put);
    }
    SetLastSystemError(0);
    result.ok = true;
    return result;
}

// The origins 0, 1 and 2 count from the start, the current position and the end. Another origin
// gives -1 with EINVAL and leaves the position alone.
std::int64_t File::Seek(std::int64_t offset, int origin) {
    int whence;
    switch (origin) {
    case 0:
        whence = SEEK_SET;
        break;
    case 1:
        whence = SEEK_CUR;
        break;
    case 2:
        whence = SEEK_END;
        break;
    default:
        SetLastSystemError(EINVAL);
        return -1;
    }
    const off_t position = lseek(descriptor_, static_cast<off_t>(offset), whence);
    if (position < 0)
        return Failed(std::int64_t{-1});
    SetLastSystemError(0);
    return position;
}

// Asks the descriptor rather than seeking to the end, so the read and write position stays where
// it was.
std::int64_t File::Size() {
    struct stat info {};
    if (fstat(descriptor_, &info) != 0)
        return Failed(std::int64_t{-1});
    SetLastSystemError(0);
    return info.st_size;
}

bool File::Sync() {
    if (const int error = injectable_ ? InjectedError(FileCall::Sync, name_) : 0; error != 0) {
        SetLastSystemError(error);
        return false;
    }
    int result;
    do {
        result = fsync(descriptor_);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return Failed(false);
    SetLastSystemError(0);
    return true;
}

bool File::Close() {
    // The descriptor is given up before anything can fail, so the destructor cannot close that
    // number again after it may have gone to another file. Calling this on a File that holds none
    // fails with EBADF.
    const int descriptor = std::exchange(descriptor_, -1);
    const int injected = injectable_ ? InjectedError(FileCall::Close, name_) : 0;
    // After a failed close the descriptor is gone all the same (EINTR included, on Linux).
    if (close(descriptor) != 0)
        return Failed(false);
    // The real close has already been done, so an injected failure leaks no descriptor. A real
    // failure is reported ahead of the injected one.
    if (injected != 0) {
        SetLastSystemError(injected);
        return false;
    }
    SetLastSystemError(0);
    return true;
}

// Makes only the last folder of the path; its parent must exist. A folder that is already there
// counts as a failure, with EEXIST as the last system error.
bool MakeDirectory(std::string_view dataName) {
    const auto path = ResolveDataPath(dataName);
    if (!path)
        return false;
    if (mkdir(path->c_str(), 0777) != 0)
        return Failed(false);
    SetLastSystemError(0);
    return true;
}

// When the name is a link, the link goes and its target stays. A folder is not removed.
bool RemoveFile(std::string_view dataName) {
    const auto path = ResolveDataPath(dataName);
    if (!path)
        return false;
    if (unlink(path->c_str()) != 0)
        return Failed(false);
    SetLastSystemError(0);
    return true;
}

bool RenameFile(std::string_view from, std::string_view to) {
    const auto source = ResolveDataPath(from);
    if (!source)
        return false;
    const auto destination = ResolveDataPath(to);
    if (!destination)
        return false;
    // Matched against the old name only, and asked before the rename, so an injected failure
    // leaves both names untouched.
    if (const int error = InjectedError(FileCall::Rename, from); error != 0) {
        SetLastSystemError(error);
        return false;
    }
    if (std::rename(source->c_str(), destination->c_str()) != 0)
        return Failed(false);
    SetLastSystemError(0);
    return true;
}

// Replaces whatever was pending for this kind of call, including counts not yet used up. A `times`
// of 0 or less therefore switches that failure off.
void InjectFileFailure(FileCall call, int error, int times, int after, std::string_view nameHolds) {
    Injection& injection = Injected();
    const std::lock_guard<std::mutex> lock(injection.mutex);
    injection.pending[static_cast<std::size_t>(call)] =
        PendingFailure{error, times, after, std::string(nameHolds)};
}

// Files already marked as injectable stay marked, but with each count at 0 their calls go through.
void ClearFileFailures() {
    Injection& injection = Injected();
    const std::lock_guard<std::mutex> lock(injection.mutex);
    injection.pending = {};
}

// The time is in seconds since the start of 1970. `seconds` is written only on success.
bool FileLastWriteTime(std::string_view dataName, std::int64_t& seconds) {
    const auto path = ResolveDataPath(dataName);
    if (!path)
        return false;
    struct stat info {};
    if (stat(path->c_str(), &info) != 0)
        return Failed(false);
    seconds = info.st_mtime;
    SetLastSystemError(0);
    return true;
}

// Gives a descriptor the caller must close, or -1 with errno set. The first look keeps a pipe or a
// device from being opened at all, as opening one can have effects of its own. When that look
// finds nothing, open decides: the modes with O_CREAT make the file, the others fail.
int OpenRegularFile(const std::string& path, FileMode mode) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (const int error = NotRegularError(path, info); error != 0) {
            // Set only now, because telling the warning may have changed errno.
            errno = error;
            return -1;
        }
    }
    // Not blocking, should a pipe take the file's place between the look and the open.
    int descriptor;
    do {
        // O_CLOEXEC keeps the descriptor from programs started later. The permissions 0666 are cut
        // down by the process's umask when the file is created.
        descriptor = open(path.c_str(), OpenFlags(mode) | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return -1;
    // The second look is at the opened descriptor itself, so it holds even if the path has come to
    // name something else since the first one.
    int error = fstat(descriptor, &info) != 0 ? errno : NotRegularError(path, info);
    // Non-blocking mode was wanted only for the opening, so the caller gets a descriptor with
    // ordinary blocking reads and writes.
    if (error == 0 && fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0) {
        close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

namespace {

// Reads up to count bytes from the descriptor into the text; false on a failure of the system.
bool ReadInto(int descriptor, std::string& bytes, std::uint64_t count) {
    // Reading in pieces lets the text grow with what really arrives, so a large count costs no
    // memory in advance. An early end of the file is still success; the caller must compare the
    // length where that matters.
    char buffer[65536];
    while (count > 0) {
        const ssize_t got =
            read(descriptor, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof buffer)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes.append(buffer, static_cast<std::size_t>(got));
        count -= static_cast<std::uint64_t>(got);
    }
    return true;
}

} // namespace

namespace {

// One flag for each thread, so a scope that needs its files does not change the warnings of files
// read on other threads.
thread_local bool t_needed = false;

} // namespace

// Sets the flag for the life of the object and keeps the former value, so scopes can nest: an
// inner NeededFiles(false) inside an outer true gives true back at its end. The objects must end
// on their own thread, in reverse order of their making.
NeededFiles::NeededFiles(bool needed) : was_(std::exchange(t_needed, needed)) {}

NeededFiles::~NeededFiles() {
    t_needed = was_;
}

bool NeededHere(const FileBound& bound) {
    return bound.needed || t_needed;
}

// Being needed outranks `kept`: the promise to leave the file as it is appears only where the game
// goes on.
std::string WithoutIt(const FileBound& bound) {
    if (NeededHere(bound))
        return "the game cannot go on without it";
    return bound.kept ? "the game goes on without it and leaves it as it is" : "the game goes on without it";
}

std::string TooLargeWarning(const std::string& name, std::uint64_t size, const FileBound& bound) {
    return PrintableText(name) + " holds " + std::to_string(size) + " bytes, more than the " +
           std::to_string(bound.bytes) + " bytes " + bound.what + " can use: " + WithoutIt(bound);
}

namespace {

std::mutex& TooLargeLock() {
    static std::mutex lock;
    return lock;
}
// The names told, each with its size.
std::set<std::string>& TooLargeNames() {
    static std::set<std::string> told;
    return told;
}

} // namespace

bool WasToldTooLarge(const std::string& name) {
    const std::lock_guard<std::mutex> held(TooLargeLock());
    // The entries begin with the name and a line break, and the set is sorted, so the first entry
    // not below that prefix shows whether there is one of any size. The line break keeps "a.dat"
    // from matching an entry for "a.dat2". The name must be spelled as it was when told.
    const auto next = TooLargeNames().lower_bound(name + '\n');
    return next != TooLargeNames().end() && next->starts_with(name + '\n');
}

// True when the warning was given now, false when the same name, size and need were told before.
// The lock covers only the set and is released before the text is put out.
bool TellTooLarge(const std::string& name, std::uint64_t size, const FileBound& bound) {
    std::mutex& lock = TooLargeLock();
    std::set<std::string>& told = TooLargeNames();
    {
        const std::lock_guard<std::mutex> held(lock);
        // A file that grows in the run is told again with its new size, and one the game went on without
        // again where it cannot.
        if (!told.insert(name + '\n' + std::to_string(size) + (NeededHere(bound) ? "\nneeded" : "")).second)
            return false;
    }
    OutputDebugString("warning: " + TooLargeWarning(name, size, bound) + "\n", DebugKind::Warning);
    return true;
}

std::optional<std::string> ReadRegularFile(const std::string& path, const FileBound& bound, bool* tooLarge) {
    if (tooLarge != nullptr)
        *tooLarge = false;
    const int descriptor = OpenRegularFile(path, FileMode::Read);
    if (descriptor < 0)
        return std::nullopt;
    struct stat info {};
    if (fstat(descriptor, &info) != 0) {
        close(descriptor);
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // A file already over the bound is turned away before any of it is read. One of exactly the
    // bound's size is accepted.
    if (size > bound.bytes) {
        close(descriptor);
        TellTooLarge(path, size, bound);
        if (tooLarge != nullptr)
            *tooLarge = true;
        return std::nullopt;
    }
    // A file that grows past the bound while it is read is read no further, and left out as one that was
    // too large at the start: its head alone would be taken for the whole.
    std::string bytes;
    // One byte past the bound is enough to show growth. With a bound of 1000, a file that has
    // grown to 5000 is read up to 1001 bytes, and the size asked for afterwards lets the warning
    // say 5000.
    const bool read = ReadInto(descriptor, bytes, bound.bytes + 1);
    const bool grown = fstat(descriptor, &info) == 0;
    close(descriptor);
    if (read && bytes.size() > bound.bytes) {
        TellTooLarge(
            path, std::max<std::uint64_t>(bytes.size(), grown ? static_cast<std::uint64_t>(info.st_size) : 0),
            bound);
        if (tooLarge != nullptr)
            *tooLarge = true;
        return std::nullopt;
    }
    return read ? std::optional<std::string>(std::move(bytes)) : std::nullopt;
}

// All or nothing: a file shorter than count gives no value, not a shorter text. Bytes after the
// head are left unread, so the file's size does not matter and no bound is asked for.
std::optional<std::string> ReadRegularFileHead(const std::string& path, std::size_t count) {
    const int descriptor = OpenRegularFile(path, FileMode::Read);
    if (descriptor < 0)
        return std::nullopt;
    std::string bytes;
    const bool read = ReadInto(descriptor, bytes, count);
    close(descriptor);
    return read && bytes.size() == count ? std::optional<std::string>(std::move(bytes)) : std::nullopt;
}

// The result keeps apart a file that is not there and one that is there but gave no text, so that
// a caller can avoid writing over the latter.
PlayerFile ReadPlayerFile(const std::string& path, const FileBound& bound) {
    PlayerFile file;
    struct stat info {};
    // Looks at the name itself, not through a link: a link whose target is gone still counts as
    // there. It then fails in the reading below and is told as a file that cannot be read.
    if (lstat(path.c_str(), &info) != 0)
        return file;
    file.there = true;
    // A folder, a pipe or a device in its place is the player's all the same: named, and left as it is.
    if (struct stat target{}; stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
        TellNotRegular(path, target, "the game goes on without it and leaves it as it is");
        return file;
    }
    bool tooLarge = false;
    file.text = ReadRegularFile(path, bound, &tooLarge);
    // A file that was too large has had its own warning, so the general one below is skipped.
    if (file.text || tooLarge)
        return file;
    // Taken at once, as the calls that follow may change errno before the warning is put together.
    const int error = errno;
    static TellingsOnce told;
    if (!told.First(path))
        return file;
    OutputDebugString("warning: " + PrintableText(path) + " cannot be read (" + std::strerror(error) +
                          "): the game goes on without it, and leaves it as it is\n",
                      DebugKind::Warning);
    return file;
}

namespace {

// What lies at the data name, when it is not what the player's file (or folder) there would be: told.
bool TellNotThePlayers(std::string_view dataName, const char* outcome, bool folder) {
    const auto path = ResolveDataPath(dataName);
    struct stat info {};
    // An unresolved name, a missing target and the wanted kind all give false. True means
    // something of the wrong kind is there, even when its warning had been given before and was
    // not repeated.
    if (!path || stat(path->c_str(), &info) != 0 || (folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)))
        return false;
    TellNotRegular(*path, info, outcome, folder ? "folder" : "file");
    return true;
}

} // namespace

bool TellNotAPlayerFile(std::string_view dataName, const char* outcome) {
    return TellNotThePlayers(dataName, outcome, false);
}

bool TellNotAPlayerFolder(std::string_view dataName, const char* outcome) {
    return TellNotThePlayers(dataName, outcome, true);
}

// A link with no target counts as something, since lstat does not follow it.
bool SomethingLiesAt(std::string_view dataName) {
    const auto path = ResolveDataPath(dataName);
    struct stat info {};
    return path && lstat(path->c_str(), &info) == 0;
}

// Writes a temporary file beside the target and renames it into place, so the old content stays
// until the new text is complete; a failure on the way leaves the target as it was. Both names
// share a folder because a rename cannot cross file systems. The process number in the name keeps
// two running copies of the game from writing into one temporary file.
bool WriteWholeFile(const std::string& path, const std::string& text) {
    std::error_code error;
    // An error here is not looked at: if the folder is really missing, opening the temporary file
    // fails just below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    const std::string temporary = path + ".new." + std::to_string(getpid());
    const UnbrokenWrite unbroken;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << text;
        // Pushes the buffered text to the system now, so that a full disk shows in the stream's
        // state before the rename. The stream closes at the end of this block, ahead of the
        // rename.
        out.flush();
        if (!out) {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace platform
