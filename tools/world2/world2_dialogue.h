// The sample world's talking character: the court, a view where the guard stands with his idle and
// talking animations, the zones that start a conversation with him and a line said over the view, and
// the voices of his lines.
#pragma once

#include <filesystem>

namespace Velkgen::World2 {

// Into the disc's data folder the view's faces ("Warp"), the guard's animations ("Spw") and the voices
// ("Dialog"); the scene file "Court.wa2" is an item of world.txt. Throws std::runtime_error naming a file
// not written.
void WriteDialogueWorld(const std::filesystem::path& data);

} // namespace Velkgen::World2
