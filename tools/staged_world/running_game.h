// A game while it plays: a build or an install into what it plays from is refused, naming it. The games
// read their scene files, panoramas, sounds and videos while they play, not all at their start, so a world
// changed under a game would mix the old with the new.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Velkgen::Tools {

// What a game is known by on disk: its program's name, the name of its single-instance lock (a file of the
// user's configuration folder) and its own folder there, which holds its settings file.
struct GameOnDisk {
    std::string program;
    std::string lock;
    std::string configuration;
};

// A copy of the game while it plays: its process, the folder it plays from (its current folder) and the
// folders that stand for its disc drives (VELKGEN_DISC_DRIVES as it was started, else the settings file of
// the configuration folder it was started with).
struct RunningGame {
    pid_t pid = 0;
    std::filesystem::path folder;
    std::vector<std::filesystem::path> discs;
};
// Every copy that plays: the one that holds the single-instance lock of this user's configuration folder,
// and every process of the game's program (by its program file or its first word) whatever configuration
// folder it took.
std::vector<RunningGame> FindRunningGames(const GameOnDisk& game);

// Throws std::runtime_error naming a running game when it plays from the folder (install), or when the
// folder holds the folder it plays from, a disc it reads or a file it has open (build).
void RefuseWhileTheGamePlaysFrom(const GameOnDisk& game, const std::filesystem::path& folder, bool install);

} // namespace Velkgen::Tools
