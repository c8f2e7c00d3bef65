#include "platform/instance_guard.h"

#include "platform/config_folder.h"
#include "platform/system_info.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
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

InstanceGuardResult InstanceGuard::Acquire(std::string_view name) {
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
    while ((result = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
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
