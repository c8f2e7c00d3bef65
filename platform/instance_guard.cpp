/*
 * Holds an exclusive flock on a file in the user's configuration folder, so that a second process
 * asking for the same name finds it taken. Acquire opens and locks the file and keeps the
 * descriptor in fd_, the guard's only state; Release, which the destructor and move assignment
 * also use, gives the lock up by closing it. A failed Acquire leaves its error number through
 * SetLastSystemError, and NotCreatedText can turn that number into a warning.
 */
#include "platform/instance_guard.h"

#include "platform/config_folder.h"
#include "platform/debug_sink.h"
#include "platform/system_info.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace platform {

namespace {

bool IsFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

InstanceGuardResult NotCreated(int error) {
    SetLastSystemError(error);
    return InstanceGuardResult::NotCreated;
}

} // namespace

// An fd_ of -1 means nothing is held. The moved-from guard gets it, so its destructor does not
// close the descriptor that now belongs here.
InstanceGuard::InstanceGuard(InstanceGuard&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceGuard& InstanceGuard::operator=(InstanceGuard&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

std::string InstanceGuard::LockFilePath(std::string_view name) {
    const std::string folder = UserConfigFolder();
    if (folder.empty() || !IsFileName(name))
        return {};
    return folder + "/" + std::string(name);
}

std::string InstanceGuard::AnotherCopyRunsLine(std::string_view name) {
    return "error: a copy of the game is running: it holds the lock file " + LockFilePath(name) + "\n";
}

std::string InstanceGuard::NotCreatedText(std::string_view name, int error) {
    if (TellUnusableConfigFolder())
        return {};
    const std::string path = LockFilePath(name);
    // lstat looks at the link itself, where stat would follow it. Folders and links are named
    // directly because the text of the error from open would say less about what is in the way.
    struct stat info {};
    const std::string why = path.empty() ? "no configuration folder"
                            : lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? "it is a folder"
                            : lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)
                                ? "it is a symbolic link"
                                : std::strerror(error);
    return "the lock file " + PrintableText(path.empty() ? std::string(name) : path) + " cannot be made (" +
           why + "): the game runs without it, and another copy of it is not kept from starting";
}

InstanceGuardResult InstanceGuard::Acquire(std::string_view name) {
    // Let go first, since flock counts each open of the file separately: taking the same name
    // again would run into this guard's own lock. A failed call therefore leaves the guard holding
    // nothing.
    Release();
    if (!IsFileName(name))
        return NotCreated(EINVAL);
    const std::string path = LockFilePath(name);
    if (path.empty())
        return NotCreated(ENOENT);
    std::error_code error;
    std::filesystem::create_directories(UserConfigFolder(), error);
    // Not inherited by programs this one starts, and never through a link someone put in its place.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return NotCreated(errno);
    int result = 0;
    // LOCK_NB returns at once when the lock is taken, so only an interruption by a signal is tried
    // again.
    while ((result = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        // Kept before close, which may change errno.
        const int lockError = errno;
        close(fd);
        if (lockError == EWOULDBLOCK)
            return InstanceGuardResult::AnotherCopyRuns;
        return NotCreated(lockError);
    }
    fd_ = fd;
    SetLastSystemError(0);
    return InstanceGuardResult::OnlyCopy;
}

void InstanceGuard::Release() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

} // namespace platform
