// The written world read back before the builder says it wrote it: every file the game loads is read with
// the game's own reader and its load-time checks, so that what the game would refuse, or misread, stops
// the build at the description's line that made it, never at the written file alone.
#pragma once

#include <filesystem>
#include <map>

namespace Velkgen::World2 {

struct ListedWorld;

// Before anything is written: the lines of the descriptions copied into the files the game reads in lines
// of a fixed length (Nelom.def and the variables' files) fit that length; a longer line would be read as
// several. Throws DescriptionError at the line.
void CheckReadLines(const std::filesystem::path& descriptions);

// Before anything is read: a description the builder takes by its name from the descriptions' folder
// itself (Nelom.msg, world.txt ...) that is missing there but lies in a folder of it, or there under its
// name in another case, is named as such: it would not be read. Throws DescriptionError naming that file.
void CheckFixedPlaces(const std::filesystem::path& descriptions);

// The files written into built so far, with when each was written.
using WrittenFiles = std::map<std::filesystem::path, std::filesystem::file_time_type>;
WrittenFiles WrittenSoFar(const std::filesystem::path& built);
// A file an item of world.txt wrote that the builder's own parts wrote again since (a view's faces the
// builder draws itself, say) would be lost without a word: throws DescriptionError at the item's line.
void CheckItemsKept(const std::filesystem::path& descriptions, const ListedWorld& listed,
                    const std::filesystem::path& built, const WrittenFiles& before);

// Reads the world written into built ("install" and "disc") with the game's readers: the texts of
// "Data\Game", the scene files, the fonts and sprite banks, and the disc's movies, sounds and pictures.
// Throws DescriptionError "FILE:LINE: error: ..." at the description's line that made a file the game
// refuses (the item of world.txt, or the description copied), naming the written file and the game's words
// for why; std::runtime_error for a file the builder draws from no description.
void ReadBackWorld(const std::filesystem::path& descriptions, const ListedWorld& listed,
                   const std::filesystem::path& built);

} // namespace Velkgen::World2
