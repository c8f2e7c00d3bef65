// The spider web's actors as scene databases, for the sample world, the benchmark and the tests: the
// description text (tools/db/db_description.h) of each of the eleven files, made of boxes and spheres
// with animations, and the one-colour textures they name. The 3D layer keeps one mesh, material and node
// per name across every database, so each file names its own with its stem.
//
// Y points down; an actor stands on its origin. The spiders walk along +x (their heading turns them):
// walking files move their legs over 12 frames, standing ones breathe, the large spider's threat raises
// its front legs over 16 frames, and the sword's blow knocks it on its back over 40 frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace araig_tool {

// The eleven files, in the order the puzzle loads them.
inline constexpr const char* kActorDbFiles[11] = {
    "PARmar.DB", "PARstby.DB", "chenille.DB", "sauterelle.DB", "ARmar.DB",     "ARstby.DB",
    "ARmen.DB",  "ARtoil.DB",  "crane.DB",    "bouclier.DB",   "macahuitl.db",
};

struct ActorTexture {
    std::string name;  // "xxx.tga"
    std::uint32_t rgb; // 0xRRGGBB
};

// The description of one of the files above; empty for another name.
std::string ActorDbDescription(const std::string& file);
// Every texture the descriptions name.
std::vector<ActorTexture> ActorTextures();

} // namespace araig_tool
