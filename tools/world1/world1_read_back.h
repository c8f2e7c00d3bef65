// A built world read back as the first game reads it: each file of a kind the game has a reader for is
// read by that reader (scene files, sounds and voices, a music's marks, videos and panoramas, the views'
// faces, sprite banks and view animations, the menus' texts and pictures, the messages) and its load-time
// checks, and what the game would refuse or warn of is told, so that the builder refuses it at the line of
// the description that wrote the file.
#pragma once

#include <filesystem>
#include <string>

namespace Velkgen::World1 {

// What the game says of the file (a name relative to the world as written, in the game's code page,
// "disc1/datas_t2/apc/son.apc"), its report quoted, the file's name in it shown in UTF-8; empty when it
// takes the file or has no reader for its kind.
std::string GameReadFault(const std::filesystem::path& world, const std::string& name);

} // namespace Velkgen::World1
