// A game while a test looks for it, in a process group of its own, started in the game's folder with its
// discs named as a player names them: holding its single-instance lock (taken by flock(1)), or a program
// named as the game is, started with a configuration folder of its own and holding no lock of the test's.
#pragma once

#include "platform/instance_guard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_files {

class PlayingGame {
public:
    PlayingGame(const std::string& lockName, const std::filesystem::path& folder, const std::string& discs) {
        const std::string lock = platform::InstanceGuard::LockFilePath(lockName);
        std::filesystem::create_directories(std::filesystem::path(lock).parent_path());
        Start("cd '" + folder.string() + "' && VELKGEN_DISC_DRIVES='" + discs + "' exec flock -x -o '" +
              lock + "' sh -c 'echo ready; exec sleep 600'");
    }
    // The program sleep(1) copied into bin under the game's program name, started with the configuration
    // folder given (its settings there), and holding the file open when one is given.
    PlayingGame(const std::filesystem::path& bin, const std::string& program,
                const std::filesystem::path& folder, const std::string& discs,
                const std::filesystem::path& configuration, const std::filesystem::path& open = {}) {
        std::filesystem::create_directories(bin);
        std::filesystem::copy_file("/bin/sleep", bin / program,
                                   std::filesystem::copy_options::overwrite_existing);
        Start("cd '" + folder.string() + "' && echo ready && " +
              (open.empty() ? std::string() : "exec 3<'" + open.string() + "' && ") + "XDG_CONFIG_HOME='" +
              configuration.string() + "' VELKGEN_DISC_DRIVES='" + discs + "' exec '" +
              (bin / program).string() + "' 600");
        // Once it runs as the game's program, it can be found.
        for (int wait = 0; wait < 500; ++wait) {
            std::error_code error;
            if (std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/exe", error).filename() ==
                program)
                break;
            ::usleep(10000);
        }
    }
    ~PlayingGame() {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t Pid() const { return pid_; }

private:
    void Start(const std::string& command) {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()),
                        nullptr};
        EXPECT_EQ(posix_spawnp(&pid_, "sh", &actions, &attributes, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(out[1]);
        // Once it says so, it holds the lock.
        char ready[6] = {};
        EXPECT_EQ(::read(out[0], ready, 5), 5);
        ::close(out[0]);
    }

    pid_t pid_ = -1;
};

} // namespace testing_files
