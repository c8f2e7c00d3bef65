// The sample world's menus: the main menu's three page backgrounds and its banks, the list menu's and the
// credits' background and buttons, the menus' messages and the credits text and its names. The archive
// (place 11), whose shelf marks the collected texts and whose stone of the end ends the game with the
// credits, is an item of world.txt.
#pragma once

#include <filesystem>
#include <string>

namespace Velkgen::World2 {

inline constexpr const char* kArchiveScene = "Archive";
inline constexpr int kArchiveView = 110;

// The menus' backgrounds, JPEG pictures of the screen's size in "Data\Spr": the main page, the options,
// the saved games, and the parchment of the list menu and the credits.
// The whole-screen pictures the game draws its screens over: the menus' (their writer draws the first four
// in this order), the encyclopedia's index and page, and the picture shown while a world loads.
inline constexpr const char* kMenuPictures[] = {"SAbg.jpg", "SObg.jpg", "SFbg.jpg", "Mbg.jpg",
                                                "DSbg.jpg", "DFbg.jpg", "Wait.jpg"};
inline constexpr int kMenuPictureWidth = 640, kMenuPictureHeight = 480;

// The menu picture of that name, compared as the game finds files, in the case the game's code gives it;
// empty when no menu draws it.
std::string MenuPictureName(const std::string& name);
// Their names as a reader is told them: "SAbg.jpg, SObg.jpg, SFbg.jpg or Mbg.jpg".
std::string MenuPictureNames();

// The menus' backgrounds and banks into the install tree's "Data\Spr", before the world list's items, whose
// menu pictures given by file replace the drawn ones. Throws std::runtime_error naming a file not written.
void WriteMenuPictures(const std::filesystem::path& descriptions, const std::filesystem::path& install);

// Into the built install tree, after the rest of the world; the texts from the descriptions are added
// to the game's message, collected-text and script files. Throws std::runtime_error naming a file not
// written.
void WriteMenuWorld(const std::filesystem::path& descriptions, const std::filesystem::path& install);

} // namespace Velkgen::World2
