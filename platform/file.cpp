#include "platform/file.h"

#include "platform/paths.h"
#include "platform/system_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

namespace {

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
    }
    return O_RDONLY;
}

template <typename T> T Failed(T result) {
    SetLastSystemError(errno);
    return result;
}

} // namespace

File::~File() {
    if (descriptor_ >= 0)
        close(descriptor_);
}

File::File(File&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0)
            close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

File File::Open(std::string_view dataName, FileMode mode) {
    const auto path = ResolveDataPath(dataName);
    if (!path)
        return File();
    int descriptor;
    do {
        descriptor = open(path->c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return Failed(File());
    File file(descriptor);
    struct stat info {};
    if (fstat(descriptor, &info) != 0)
        return Failed(File());
    if (S_ISDIR(info.st_mode)) {
        SetLastSystemError(EISDIR);
        return File();
    }
    SetLastSystemError(0);
    return file;
}

IoResult File::Read(void* buffer, std::size_t count) {
    IoResult result;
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
    while (result.bytes < count) {
        const ssize_t put = write(descriptor_, bytes + result.bytes, count - result.bytes);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return Failed(result);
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

std::int64_t File::Size() {
    struct stat info {};
    if (fstat(descriptor_, &info) != 0)
        return Failed(std::int64_t{-1});
    SetLastSystemError(0);
    return info.st_size;
}

bool File::Close() {
    const int descriptor = std::exchange(descriptor_, -1);
    // After a failed close the descriptor is gone all the same (EINTR included, on Linux).
    if (close(descriptor) != 0)
        return Failed(false);
    SetLastSystemError(0);
    return true;
}

bool MakeDirectory(std::string_view dataName) {
    const auto path = ResolveDataPath(dataName);
    if (!path)
        return false;
    if (mkdir(path->c_str(), 0777) != 0)
        return Failed(false);
    SetLastSystemError(0);
    return true;
}

bool RemoveFile(std::string_view dataName) {
    const auto path = ResolveDataPath(dataName);
    if (!path)
        return false;
    if (unlink(path->c_str()) != 0)
        return Failed(false);
    SetLastSystemError(0);
    return true;
}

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

} // namespace platform
