// The second game while it plays: a build or an install into what it plays from is refused, naming it.
// The game reads its scene files, scripts' sections, panoramas, animations, sounds and movies while it
// plays, not all at its start, so a world changed under it would mix the old with the new.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Velkgen::World2 {

// The copy of the game that holds its single-instance lock: its process, the folder it plays from (its
// current folder, which the game makes its program's own at start) and the folders that stand for its
// disc drives (VELKGEN_DISC_DRIVES as it was started, else the game's settings file).
struct RunningGame {
    pid_t pid = 0;
    std::filesystem::path folder;
    std::vector<std::filesystem::path> discs;
};
std::optional<RunningGame> FindRunningGame();

// Throws std::runtime_error naming the running game when it plays from the folder (install) or reads its
// disc from inside it (build, whose folder holds the disc).
void RefuseWhileTheGamePlaysFrom(const std::filesystem::path& folder, bool install);

} // namespace Velkgen::World2
