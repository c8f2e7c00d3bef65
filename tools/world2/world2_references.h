// What refers to what in the second world: every name, number or file one description uses that another
// must define, hold or be unique in, one row a kind. The builder resolves every row over the whole world;
// docs/world2.md ("What refers to what") lists the same rows, with what the game does when one is broken.
#pragma once

#include "tools/world2/world2_list.h"
#include "tools/world2/world2_scripts.h"

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace Velkgen::World2 {

// What the rows read: the descriptions, the world's list, what the scripts name, and once the world is
// written the disc's "Data".
struct ReferenceWorld {
    std::filesystem::path descriptions;
    const ListedWorld& listed;
    const std::vector<ScriptReference>& scripts;
    std::filesystem::path data;
    // The installed "Data\Game", once written.
    std::filesystem::path game;
    // Takes a warning, "FILE:LINE: warning: TEXT".
    std::function<void(const std::string&)> warn;
};

struct ReferenceKind {
    const char* kind;    // what is named
    const char* used;    // where it is named
    const char* defined; // where it must be
    const char* game;    // what the game does when it is not there
    bool warning;        // the game allows it on purpose: a warning with the reason, else an error
    bool written;        // resolved against the files written (the disc), else against the descriptions
    // Throws DescriptionError "FILE:LINE: error: ..." at the first fault; warns through the world.
    void (*resolve)(const ReferenceWorld& world);
};

// The rows, in the order the builder walks them.
std::span<const ReferenceKind> ReferenceKinds();

// Resolves the rows of the stage: before the world is written (written false) or after.
void ResolveReferences(const ReferenceWorld& world, bool written);

} // namespace Velkgen::World2
