#include "tools/staged_world/staged_world.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace Velkgen::Tools {

namespace fs = std::filesystem;

fs::path WorldFolder(const fs::path& out) {
    fs::path target = fs::absolute(out).lexically_normal();
    if (!target.has_filename())
        target = target.parent_path();
    return target;
}

WorldLock::WorldLock(const fs::path& out, bool reading) {
    const fs::path target = WorldFolder(out);
    const fs::path path = target.parent_path() / (target.filename().string() + ".lock");
    fs::create_directories(target.parent_path());
    // The writer that ends removes the file: a lock had on a file no longer at its name is taken again on
    // the one there now.
    for (;;) {
        file_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (file_ < 0)
            throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
        if (::flock(file_, (reading ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0)
            Refuse(target, path);
        struct stat held {
        }, named{};
        if (::fstat(file_, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            break;
        ::close(file_);
    }
    path_ = path;
    reading_ = reading;
    if (reading)
        return;
    const std::string self = std::to_string(::getpid()) + "\n";
    if (::ftruncate(file_, 0) != 0 || ::pwrite(file_, self.data(), self.size(), 0) < 0) {
        // The lock holds without the number; only the words of a second build lack it.
    }
}

void WorldLock::Refuse(const fs::path& target, const fs::path& path) {
    const int why = errno;
    char holder[32] = {};
    const ssize_t got = ::pread(file_, holder, sizeof holder - 1, 0);
    ::close(file_);
    file_ = -1;
    if (why != EWOULDBLOCK)
        throw std::runtime_error("cannot lock " + path.string() + ": " + std::strerror(why));
    std::string process(holder, got > 0 ? static_cast<std::size_t>(got) : 0);
    process = process.substr(0, process.find('\n'));
    // The number a writer leaves; one that is not a running process's is not told.
    if (process.empty() || process.find_first_not_of("0123456789") != std::string::npos ||
        process.size() > 9 || (::kill(static_cast<pid_t>(std::stol(process)), 0) != 0 && errno != EPERM))
        process.clear();
    throw std::runtime_error(
        target.string() +
        (process.empty() ? " is in use by another process" : " is being written by process " + process) +
        " (it holds " + path.string() + "): try again once it ends");
}

WorldLock::~WorldLock() {
    if (file_ < 0)
        return;
    // Removed while held alone, so that no one takes the lock on a file about to go. A reader removes it
    // only when no other holds it and the name is still its file's (a writer may have come and gone).
    struct stat held {
    }, named{};
    if (!reading_ ||
        (::flock(file_, LOCK_EX | LOCK_NB) == 0 && ::fstat(file_, &held) == 0 &&
         ::stat(path_.c_str(), &named) == 0 && held.st_ino == named.st_ino && held.st_dev == named.st_dev))
        ::unlink(path_.c_str());
    ::close(file_);
}

void BuildBeside(const fs::path& out, const std::vector<std::string>& parts,
                 const std::function<void(const fs::path& staged)>& build) {
    const fs::path target = WorldFolder(out);
    const WorldLock lock(target);
    const fs::path staged = target.parent_path() / (target.filename().string() + ".building");
    fs::remove_all(staged);
    fs::create_directories(staged);
    try {
        build(staged);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(staged, ignored);
        throw;
    }
    fs::create_directories(target);
    // Each old part is moved aside before the new one takes its name, so that a part is never missing
    // nor half written; the old ones go with the staging folder.
    const fs::path previous = staged / ".previous";
    fs::create_directories(previous);
    for (const std::string& part : parts) {
        if (fs::exists(fs::symlink_status(target / part)))
            fs::rename(target / part, previous / part);
        if (fs::exists(fs::symlink_status(staged / part)))
            fs::rename(staged / part, target / part);
    }
    fs::remove_all(staged);
}

} // namespace Velkgen::Tools
