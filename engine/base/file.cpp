/*
 * Gives the game its file access through heap-allocated handles over platform::File, with failures
 * sent to the log or to the warning and fatal reports. A handle starts in TolFile_Open, serves the
 * reading, writing, seeking and size calls, and ends in TolFile_Close, which deletes it; an open
 * count follows both. The size checks share one locked table of the names last found larger than
 * their bound, so later callers can ask about a file without opening it. The helpers that take a
 * path, such as TolFile_Load and TolFile_Save, open, work and close within one call.
 */
#include "engine/base/file.h"

#include "engine/base/log.h"
#include "engine/base/report.h"
#include "platform/file.h"
#include "platform/system_info.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <set>
#include <string>

// What a TolFileHandle points to. TolFile_Open allocates it and TolFile_Close deletes it, so a
// handle must not be used after closing, even when the close returned false.
struct TolFileObject {
    platform::File file;
    std::string name; // as opened, for the reports of the readers
};

namespace {

// Handles given out by TolFile_Open less those closed. TolFile_NameWithinLimit uses platform::File
// directly and is not counted.
std::int32_t g_openFiles = 0;

// What the log shows as a file's handle: the system's descriptor, FFFFFFFF when the open failed.
unsigned HandleValue(const platform::File& file) {
    return static_cast<unsigned>(file.Descriptor());
}
// Takes null, giving 0, so that the reports of a bad call can print the handle they were passed.
int HandleNumber(TolFileHandle file) {
    return file != nullptr ? file->file.Descriptor() : 0;
}

std::uintptr_t Address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

// Any unknown mode would become Read here; TolFile_Open refuses such modes before it calls this.
platform::FileMode ModeOf(int mode) {
    switch (mode) {
    case kTolFileWrite:
        return platform::FileMode::Write;
    case kTolFileAppend:
        return platform::FileMode::Update;
    default:
        return platform::FileMode::Read;
    }
}

} // namespace

// Returns null for an unknown mode, a failed open or lack of memory; the count rises only when a
// handle is really returned. Each attempt is logged, and whatever is not a read shows as "W",
// unknown modes included.
TolFileHandle TolFile_Open(std::string_view path, int mode, platform::FileNames names) {
    const std::string name(path);
    const char* kind = mode == kTolFileRead ? "R" : "W";
    if (mode != kTolFileRead && mode != kTolFileWrite && mode != kTolFileAppend) {
        debug_log("TOL OPEN %s (%s) = %X", kind, name.c_str(), 0u);
        return nullptr;
    }
    platform::File file = platform::File::Open(name, ModeOf(mode), names);
    // Appending is done by moving to the end once, here.
    if (file.IsOpen() && mode == kTolFileAppend)
        file.Seek(0, 2);
    debug_log("TOL OPEN %s (%s) = %X", kind, name.c_str(), HandleValue(file));
    if (!file.IsOpen()) {
        debug_log_Last_System_Error("TolFile_Open(%s)", name.c_str());
        return nullptr;
    }
    TolFileHandle handle = new (std::nothrow) TolFileObject{std::move(file), name};
    if (handle == nullptr) {
        TolDebug_Warning("TolFile_Open(%s) : Memory Full", name.c_str());
        return nullptr;
    }
    ++g_openFiles;
    return handle;
}

const char* TolFile_GetName(TolFileHandle file) {
    return file != nullptr ? file->name.c_str() : "";
}

// A seek of 0 bytes from the current position moves nothing and returns where the file stands; -1
// for a null handle.
std::int64_t TolFile_Tell(TolFileHandle file) {
    return file != nullptr ? file->file.Seek(0, 1) : -1;
}

// A count of 0 is a fatal report just like a null handle or buffer, so callers must skip empty
// reads themselves. After a failure the bytes reported by the platform are still returned, so
// compare the result with count.
std::uint32_t TolFile_Read(TolFileHandle file, void* buffer, std::uint32_t count) {
    if (file == nullptr || buffer == nullptr || count == 0) {
        TolDebug_Fatal("TolFile_Read(%d, %" PRIXPTR ", %d)", HandleNumber(file), Address(buffer),
                       static_cast<int>(count));
        return 0;
    }
    const platform::IoResult result = file->file.Read(buffer, count);
    if (!result.ok)
        debug_log_Last_System_Error("TolFile_Read(%d,%" PRIXPTR ",%d)", HandleNumber(file), Address(buffer),
                                    static_cast<int>(count));
    return static_cast<std::uint32_t>(result.bytes);
}

// Same rules as TolFile_Read: no zero counts, and a result below count means that not everything
// was written.
std::uint32_t TolFile_Write(TolFileHandle file, const void* buffer, std::uint32_t count) {
    if (file == nullptr || buffer == nullptr || count == 0) {
        TolDebug_Fatal("TolFile_Write(%d, %" PRIXPTR ", %d)", HandleNumber(file), Address(buffer),
                       static_cast<int>(count));
        return 0;
    }
    const platform::IoResult result = file->file.Write(buffer, count);
    if (!result.ok)
        debug_log_Last_System_Error("TolFile_Write(%d,%" PRIXPTR ",%d)", HandleNumber(file), Address(buffer),
                                    static_cast<int>(count));
    return static_cast<std::uint32_t>(result.bytes);
}

bool TolFile_Sync(TolFileHandle file) {
    if (file == nullptr) {
        // Set by hand, as no system call has run: the log line below would otherwise show the
        // error of some earlier call.
        platform::SetLastSystemError(EBADF);
        debug_log_Last_System_Error("TolFile_Sync(%d)", 0);
        return false;
    }
    if (file->file.Sync())
        return true;
    debug_log_Last_System_Error("TolFile_Sync(%d)", HandleNumber(file));
    return false;
}

bool TolFile_Close(TolFileHandle file) {
    if (file == nullptr) {
        platform::SetLastSystemError(EBADF);
        debug_log_Last_System_Error("TolFile_Close(%d)", 0);
        return false;
    }
    // Read before closing because the object is gone by the time a failure is logged.
    const int number = HandleNumber(file);
    const bool closed = file->file.Close();
    delete file;
    // The system has let go of the file even when it reports a failure.
    --g_openFiles;
    if (!closed) {
        debug_log_Last_System_Error("TolFile_Close(%d)", number);
        return false;
    }
    return true;
}

// True means failure here, the reverse of the calls around it. A null handle fails too, with the
// error set but nothing logged.
bool TolFile_Seek(TolFileHandle file, std::int32_t offset, int origin) {
    if (file == nullptr) {
        platform::SetLastSystemError(EBADF);
        return true;
    }
    return file->file.Seek(offset, origin) < 0;
}

// Gives 0 for a null handle or an unknown size, so 0 does not prove an empty file. Above
// 4294967295 bytes the low 32 bits remain: 4294967306 comes back as 10. The key of the warning has
// the same form as in SizeWithinLimit; keep the two alike, or one file is told twice.
std::uint32_t TolFile_GetSize(TolFileHandle file) {
    if (file == nullptr)
        return 0;
    const std::int64_t size = file->file.Size();
    if (size > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
        // A reader that takes the file for the size's low 32 bits: named here, once, unless its bound
        // has named it.
        if (TolDebug_FirstDamageOf(file->name + "\nlimit\n" + std::to_string(size)))
            TolDebug_OwnWarning("%s holds %" PRId64 " bytes, more than the %" PRIu32
                                " the game reads of a file: it is taken for %" PRIu32 " bytes",
                                file->name.c_str(), size, std::numeric_limits<std::uint32_t>::max(),
                                static_cast<std::uint32_t>(size));
    }
    return size < 0 ? 0 : static_cast<std::uint32_t>(size);
}

// Keeps an unknown size apart from an empty file: -1 for a null handle, 0 only for a size of 0.
std::int64_t TolFile_GetSize64(TolFileHandle file) {
    return file == nullptr ? -1 : file->file.Size();
}

namespace {

std::mutex& TooLargeLock() {
    static std::mutex lock;
    return lock;
}
// The transparent std::less<> lets a string_view be looked up without building a string. Touch the
// set only with TooLargeLock held.
std::set<std::string, std::less<>>& TooLargeNames() {
    static std::set<std::string, std::less<>> names;
    return names;
}

// The bound's check of a file of that name and size, told once for each file.
bool SizeWithinLimit(const std::string& name, std::int64_t size, const platform::FileBound& bound) {
    // The bound is inclusive: with 1000 bytes allowed, 1000 passes and 1001 does not. A negative
    // size, one that could not be found, passes, and is tested first because the cast would make
    // it huge.
    const bool within = size < 0 || static_cast<std::uint64_t>(size) <= bound.bytes;
    {
        // The last check of each name: a file made smaller since is read again, and its faults told.
        const std::lock_guard<std::mutex> held(TooLargeLock());
        if (within)
            TooLargeNames().erase(name);
        else
            TooLargeNames().insert(name);
    }
    // The lock is already released, so the reporting below runs without it.
    if (within)
        return true;
    // Told again where the game cannot go on without a file it went on without before.
    if (TolDebug_FirstDamageOf(name + "\nlimit\n" + std::to_string(size) +
                               (platform::NeededHere(bound) ? "\nneeded" : "")))
        TolDebug_OwnWarning("%s",
                            platform::TooLargeWarning(name, static_cast<std::uint64_t>(size), bound).c_str());
    return false;
}

} // namespace

bool TolFile_WithinLimit(TolFileHandle file, const platform::FileBound& bound) {
    return file != nullptr && SizeWithinLimit(file->name, file->file.Size(), bound);
}

bool TolFile_WithinLimit(TolFileHandle file, std::uint64_t limit, const char* what) {
    return TolFile_WithinLimit(file, platform::FileBound{limit, what});
}

// Answers from the last check made under exactly this spelling of the path; the file itself is not
// looked at.
bool TolFile_ToldTooLarge(std::string_view path) {
    const std::lock_guard<std::mutex> held(TooLargeLock());
    return TooLargeNames().contains(path);
}

bool TolFile_TellNeeded(std::string_view path, const platform::FileBound& bound) {
    if (!TolFile_ToldTooLarge(path))
        return false;
    // A named local, so that it lasts through the check below. That check's result is dropped:
    // true only means the name was listed on entry.
    const platform::NeededFiles needed;
    TolFile_NameWithinLimit(path, bound);
    return true;
}

// A file that cannot be opened counts as within the limit and leaves the table as it was, so true
// does not mean that it exists.
bool TolFile_NameWithinLimit(std::string_view path, const platform::FileBound& bound) {
    const std::string name(path);
    platform::File file = platform::File::Open(name, ModeOf(kTolFileRead), platform::FileNames::Data);
    return !file.IsOpen() || SizeWithinLimit(name, file.Size(), bound);
}

std::uint32_t TolFile_GetSizeByName(std::string_view path) {
    TolFileHandle file = TolFile_Open(path, kTolFileRead);
    if (file == nullptr)
        return 0;
    const std::uint32_t size = TolFile_GetSize(file);
    TolFile_Close(file);
    return size;
}

// Tests by opening for reading, so a file that is there but cannot be read counts as absent.
bool TolFile_Exists(std::string_view path) {
    TolFileHandle file = TolFile_Open(path, kTolFileRead);
    if (file == nullptr)
        return false;
    TolFile_Close(file);
    return true;
}

bool TolFile_CheckNeeded(std::string_view path, const char* who) {
    TolFileHandle file = TolFile_Open(path, kTolFileRead);
    std::string why;
    if (file == nullptr) {
        const int error = platform::GetLastSystemError();
        why = error == ENOENT || error == 0 ? "missing" : platform::SystemErrorText(error);
    } else {
        // The whole size: the low 32 bits of one past 4 GB are not what it holds.
        const bool empty = TolFile_GetSize64(file) == 0;
        TolFile_Close(file);
        if (!empty)
            return true;
        why = "empty";
    }
    // Keyed by path and reason: a file first missing and later empty is told twice, but a repeated
    // reason only once. The result is false every time.
    static std::set<std::string> told;
    if (told.insert(std::string(path) + '\n' + why).second)
        TolDebug_OwnWarning("%s(%.*s) : %s", who, static_cast<int>(path.size()), path.data(), why.c_str());
    return false;
}

// Reads the first count bytes; a longer file is no error. If the open fails the buffer is left
// untouched, while a short read zeroes the rest: with 60 of 100 bytes read, bytes 60 to 99 are
// cleared.
bool TolFile_Load(std::string_view path, void* buffer, std::uint32_t count) {
    TolFileHandle file = TolFile_Open(path, kTolFileRead);
    if (file == nullptr)
        return false;
    const std::uint32_t got = TolFile_Read(file, buffer, count);
    const bool closed = TolFile_Close(file);
    if (got < count) {
        // What the file did not hold must not be read as data.
        if (buffer != nullptr)
            std::memset(static_cast<unsigned char*>(buffer) + got, 0, count - got);
        const std::string name(path);
        TolDebug_OwnWarning("TolFile_Load(%s) : short read, %u of %u bytes", name.c_str(), got, count);
        return false;
    }
    return closed;
}

// True needs both the full count written and a clean close. After a short write the incomplete
// file stays under its name.
bool TolFile_Save(std::string_view path, const void* buffer, std::uint32_t count) {
    TolFileHandle file = TolFile_Open(path, kTolFileWrite);
    if (file == nullptr)
        return false;
    const std::uint32_t put = TolFile_Write(file, buffer, count);
    const bool closed = TolFile_Close(file);
    if (put < count) {
        const std::string name(path);
        TolDebug_OwnWarning("TolFile_Save(%s) : short write, %u of %u bytes", name.c_str(), put, count);
        return false;
    }
    return closed;
}

int TolFile_MakeDir(std::string_view path) {
    return platform::MakeDirectory(path) ? 0 : -1;
}

bool TolFile_Delete(std::string_view path) {
    return platform::RemoveFile(path);
}

bool TolFile_Rename(std::string_view from, std::string_view to) {
    if (platform::RenameFile(from, to))
        return true;
    const std::string a(from), b(to);
    debug_log_Last_System_Error("TolFile_Rename(%s, %s)", a.c_str(), b.c_str());
    return false;
}

std::int32_t TolFile_GetOpenCount() {
    return g_openFiles;
}

// Resets the number alone and closes nothing; closing a handle opened earlier still subtracts one.
void TolFile_ResetOpenCount() {
    g_openFiles = 0;
}
