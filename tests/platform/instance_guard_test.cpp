/*
 * Checks that a named lock lets one holder at a time through, both between guards in one process
 * and between processes. The lock is a file in a folder under the configuration folder, which the
 * fixture points into a temporary one through the environment. The file outlives the lock: what
 * counts is whether a guard holds it, not whether it exists. Failures to make the file are kept
 * apart from another copy running, and the last system error gives their cause.
 */
#include "platform/instance_guard.h"
#include "platform/system_info.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace {

using platform::InstanceGuard;
using platform::InstanceGuardResult;
using testing_files::ScopedEnvironment;
using testing_files::TempFolder;

class InstanceGuardTest : public testing::Test {
protected:
    // folder_ is declared first and so already exists when its path is used for the variable.
    InstanceGuardTest() : config_("XDG_CONFIG_HOME", folder_ / "config") {}
    TempFolder folder_;
    ScopedEnvironment config_;
};

TEST_F(InstanceGuardTest, OneCopyHoldsTheNameUntilItLetsGo) {
    InstanceGuard first;
    EXPECT_EQ(first.Acquire("Tolvaren 2"), InstanceGuardResult::OnlyCopy);
    EXPECT_TRUE(first.Held());
    // The folder is made; the file is named as given.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder_.Path() / "config/velkgen/Tolvaren 2"));
    EXPECT_EQ(InstanceGuard::LockFilePath("$$Nelom$$"), folder_ / "config/velkgen/$$Nelom$$");

    // A second guard in the same process is refused too, so the lock belongs to the guard and not
    // to the process.
    InstanceGuard second;
    EXPECT_EQ(second.Acquire("Tolvaren 2"), InstanceGuardResult::AnotherCopyRuns);
    EXPECT_FALSE(second.Held());
    // Another name is another program.
    EXPECT_EQ(second.Acquire("$$Nelom$$"), InstanceGuardResult::OnlyCopy);

    // Moving passes the hold on without a gap: the third guard is still refused, and the name is
    // free only once the new owner releases it.
    InstanceGuard moved = std::move(first);
    EXPECT_FALSE(first.Held());
    InstanceGuard third;
    EXPECT_EQ(third.Acquire("Tolvaren 2"), InstanceGuardResult::AnotherCopyRuns);
    moved.Release();
    EXPECT_EQ(third.Acquire("Tolvaren 2"), InstanceGuardResult::OnlyCopy);
    // The file stays for the next copy.
    EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "config/velkgen/Tolvaren 2"));
}

TEST_F(InstanceGuardTest, TheLockGoesWithAKilledProcess) {
    // The child reports through this pipe once it has tried for the lock, so the parent does not
    // compete for it too early.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        InstanceGuard guard;
        const char answer = guard.Acquire("$$Nelom$$") == InstanceGuardResult::OnlyCopy ? 'y' : 'n';
        if (write(ready[1], &answer, 1) != 1)
            _exit(1);
        // The child keeps the guard alive until it is killed, so no destructor or Release gets to
        // run.
        for (;;)
            pause();
    }
    // With the parent's own write end closed, a child that dies early ends the read with 0 bytes
    // instead of leaving it waiting.
    close(ready[1]);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    EXPECT_EQ(answer, 'y');

    InstanceGuard guard;
    EXPECT_EQ(guard.Acquire("$$Nelom$$"), InstanceGuardResult::AnotherCopyRuns);
    kill(child, SIGKILL);
    int status = 0;
    // The signal alone does not mean the process has ended. Waiting for it makes sure its lock is
    // gone before the next attempt.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(guard.Acquire("$$Nelom$$"), InstanceGuardResult::OnlyCopy);
}

TEST_F(InstanceGuardTest, WhatCannotBeMadeIsReportedAsSuch) {
    testing_files::WriteFile(folder_.Path() / "file", "not a folder");
    // The names come first: empty, a dot entry or one with a slash would not name a file directly
    // in the folder, and all give EINVAL. The last two rows use a good name with no usable folder.
    const struct {
        const char* name;
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        int error;
    } cases[] = {
        {"", folder_ / "config", std::nullopt, EINVAL},
        {".", folder_ / "config", std::nullopt, EINVAL},
        {"..", folder_ / "config", std::nullopt, EINVAL},
        {"../escape", folder_ / "config", std::nullopt, EINVAL},
        {"a/b", folder_ / "config", std::nullopt, EINVAL},
        {"Tolvaren 2", std::nullopt, std::nullopt, ENOENT},             // no configuration folder
        {"Tolvaren 2", folder_ / "file/config", std::nullopt, ENOTDIR}, // a folder that cannot be made
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string(" in ") + c.xdg.value_or("(none)"));
        const ScopedEnvironment xdg("XDG_CONFIG_HOME", c.xdg);
        const ScopedEnvironment home("HOME", c.home);
        InstanceGuard guard;
        EXPECT_EQ(guard.Acquire(c.name), InstanceGuardResult::NotCreated);
        EXPECT_FALSE(guard.Held());
        EXPECT_EQ(platform::GetLastSystemError(), c.error);
    }
    // A name holding a NUL character is not cut short.
    InstanceGuard guard;
    // The length is given because a plain C string would end at the NUL and ask for "a", the very
    // file the next line looks for.
    EXPECT_EQ(guard.Acquire(std::string_view("a\0b", 3)), InstanceGuardResult::NotCreated);
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "config/velkgen/a"));
}

// The link's target does not exist, so opening through it would create "elsewhere". The guard
// reports ELOOP instead and the target stays absent.
TEST_F(InstanceGuardTest, ALinkInPlaceOfTheFileIsNotFollowed) {
    std::filesystem::create_directories(folder_.Path() / "config/velkgen");
    std::filesystem::create_symlink(folder_.Path() / "elsewhere",
                                    folder_.Path() / "config/velkgen/Tolvaren 2");
    InstanceGuard guard;
    EXPECT_EQ(guard.Acquire("Tolvaren 2"), InstanceGuardResult::NotCreated);
    EXPECT_EQ(platform::GetLastSystemError(), ELOOP);
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "elsewhere"));
}

} // namespace
