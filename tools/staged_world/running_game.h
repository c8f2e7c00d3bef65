// A game while it plays: a build or an install into what it plays from is refused, naming it. The games
// read their scene files, panoramas, sounds and videos while they play, not all at their start, so a world
// changed under a game would mix the old with the new.
#pragma once

#include <filesystem>
#include <optional>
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

// The copy of the game that holds its single-instance lock: its process, the folder it plays from (its
// current folder) and the folders that stand for its disc drives (VELKGEN_DISC_DRIVES as it was started,
// else the game's settings file).
struct RunningGame {
    pid_t pid = 0;
    std::filesystem::path folder;
    std::vector<std::filesystem::path> discs;
};
std::optional<RunningGame> FindRunningGame(const GameOnDisk& game);

// Throws std::runtime_error naming the running game when it plays from the folder (install), or when the
// folder holds the folder it plays from or a disc it reads (build).
void RefuseWhileTheGamePlaysFrom(const GameOnDisk& game, const std::filesystem::path& folder, bool install);

} // namespace Velkgen::Tools
