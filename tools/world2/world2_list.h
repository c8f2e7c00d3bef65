// The world's list, "world.txt" in the descriptions: the scene files, the views' faces, the encyclopaedia's
// pages and its pictures, one item a line. The builder writes each item and checks the ways between the
// scene files; every fault names the description's file and line.
#pragma once

#include "tools/scene/wam_description.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Velkgen::World2 {

// A scene file as its description gave it.
struct ListedScene {
    std::string file;                  // as the game opens it ("Temple.wa2")
    std::filesystem::path description; // the description it was built from
    std::vector<scene_tool::DescribedRecord> records;
};

// What the list wrote, for the checks that follow the build.
struct ListedWorld {
    std::vector<ListedScene> scenes;
    std::vector<std::string> pages; // the encyclopaedia's page keys
};

// Writes every item of descriptions/world.txt: scenes into game ("Data\Game"), faces into the disc's
// "Data\Warp", pages into game and their pictures into the disc's "Data\Doczone". Throws
// std::runtime_error "<file> line N: ..." on a fault of a description.
ListedWorld WriteListedItems(const std::filesystem::path& descriptions, const std::filesystem::path& game,
                             const std::filesystem::path& disc);

// A door (zone of type 1 or 10), a link (zone of type 2 and its "lien" record) or a destination that leads
// to a view no scene file has: throws naming the scene's description and line.
void CheckWays(const ListedWorld& world);

// Every "@N(...)" of a page's text has its link N, and every link leads to a page: throws naming the
// description's line of the page.
void CheckPageLinks(const std::filesystem::path& description, const std::string& text);

} // namespace Velkgen::World2
