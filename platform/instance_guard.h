// The single-instance guard: a lock file of a given name in the user's configuration folder, held with an
// exclusive flock while the guard lives. Every copy of a program that the user starts asks for the same
// name; the lock goes with the process, however it ends, so a copy that was killed never blocks the next.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The exit code of a game that ends because another copy of it runs.
inline constexpr int kAnotherCopyExitCode = 3;

enum class InstanceGuardResult {
    OnlyCopy,        // the lock is held: no other copy runs
    AnotherCopyRuns, // another process holds the lock
    NotCreated,      // the lock file could not be made or locked (the last system error says why)
};

class InstanceGuard {
public:
    InstanceGuard() = default;
    ~InstanceGuard() { Release(); }
    InstanceGuard(InstanceGuard&& other) noexcept;
    InstanceGuard& operator=(InstanceGuard&& other) noexcept;
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // Takes the lock file of the name, making the configuration folder when it is missing; a lock held
    // before is let go first. The name is one file name: empty, ".", ".." or a name holding '/' or a NUL
    // is not made (EINVAL).
    InstanceGuardResult Acquire(std::string_view name);
    // Lets the lock go; the file stays for the next copy.
    void Release();
    bool Held() const { return fd_ >= 0; }

    // Where the lock file of the name lies; empty without a configuration folder or for a name that is
    // not made.
    static std::string LockFilePath(std::string_view name);
    // The line a copy whose lock could not be made writes on stderr (the error as Acquire left it), after
    // "warning: ": the lock file and why, and that the game runs without it. Empty when the configuration
    // folder was named as unusable: that said it.
    static std::string NotCreatedText(std::string_view name, int error);
    // The line a copy that ends for another one writes on stderr: that a copy runs and which lock file
    // it holds.
    static std::string AnotherCopyRunsLine(std::string_view name);

private:
    int fd_ = -1;
};

} // namespace platform
