// The world's list, "world.txt" in the descriptions: the scene files, the views' faces, the encyclopaedia's
// pages and its pictures, the sounds, the movies and the menus' pictures given by file, one item a line. The
// builder writes each item and checks the ways between the scene files; every fault names the description's
// file and line.
#pragma once

#include "tools/hypertext/hypertext_writer.h"
#include "tools/scene/wam_description.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Velkgen::World2 {

// A scene file as its description gave it.
struct ListedScene {
    std::string file;                  // as the game opens it ("Temple.wa2")
    std::filesystem::path description; // the description it is built from
    std::string bytes;
    std::vector<scene_tool::DescribedRecord> records;
};

// The items of the list, read and checked, and how each is written.
struct ListedWorld {
    std::vector<ListedScene> scenes;
    std::vector<Tools::HyperTextPage> pages;
    std::set<std::string> movies; // the files of "Data\FMV", lower case
    // The pages' description, its text, and the pictures of "Data\Doczone" (lower case).
    std::filesystem::path pagesFile;
    std::string pagesText;
    std::set<std::string> pictures;
    // The codes of the view and viewfiles items, with their lines of world.txt.
    std::vector<std::pair<std::string, int>> views;
    // The line of world.txt of each item by what it writes, lower case: "data\\FOLDER\\FILE" (FOLDER of the
    // install's "Data" for "game" and "spr", else of the disc's) or "the faces of CODE".
    std::map<std::string, int> itemLines;
    // Each item's writer: game is the install's "Data\Game", disc the disc's folder (a menu's picture goes
    // into "Data\Spr" beside game).
    std::vector<std::function<void(const std::filesystem::path& game, const std::filesystem::path& disc)>>
        writers;
    // Warnings at items' lines ("FILE:LINE: warning: ..."): a file read through a link that leads out.
    std::vector<std::string> warnings;
};

// Reads descriptions/world.txt and the descriptions its items name, before anything is written. Throws
// DescriptionError "FILE:LINE: error: ..." on a fault of a description: a word or a value out of its
// range, a file written twice, a scene description velk_wam does not take, a page the pages' reader
// refuses, a picture or sound file it cannot take (named with why). What the items name of each other is
// resolved after (world2_references.h).
ListedWorld ReadWorldList(const std::filesystem::path& descriptions);

// Writes the items: scenes into game ("Data\Game"), faces into the disc's "Data\Warp", pages into game and
// their pictures into the disc's "Data\Doczone".
void WriteListedItems(const ListedWorld& world, const std::filesystem::path& game,
                      const std::filesystem::path& disc);

// The views of the scene's first place, the one the game enters.
std::set<std::int32_t> PlaceViews(const ListedScene& scene);

// A view a script section runs in, and the scene file the game is in there.
struct SectionView {
    const ListedScene* scene;
    std::int32_t id;
    std::string name;
    std::set<std::int32_t> zones; // its click zones' numbers
};
// The views whose names share the section's first six characters (ignoring case), of every scene file.
std::vector<SectionView> SectionViews(const ListedWorld& world, const std::string& section);

// The ways between views: a door (zone of type 1 or 10), a link zone (type 2) and its "lien" record, a
// "lien" record, a destination.
enum class Way { Door, LinkZone, Link, Destination };
// Each way of that kind leads to a view a scene file has: throws naming the scene's description and line.
void CheckWays(const ListedWorld& world, Way way);

// Every "@N(...)" of a page's text has its link N, every link leads to a page other than the first, every
// page it goes to or comes from is a page, and every picture is one of pictures (file names, lower case):
// throws naming the description's line of the page's key.
void CheckPageLinks(const std::filesystem::path& description, const std::string& text,
                    const std::set<std::string>& pictures);

} // namespace Velkgen::World2
