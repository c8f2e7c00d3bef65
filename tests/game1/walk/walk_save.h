// The saves the walks through the sample world start from: the world's names looked up in its name
// definitions, and the bytes of the first player's save in a view. Without the test framework, so that
// the damage sweep's walks start from the same saves.
#pragma once

#include "tools/save/save_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace walk_testing {

// A name of the world's names (tools/world1/data/defnames.con): its number, its place among the names
// of its section, and its first parameter (an object's sprite), -1 when the section does not hold it.
struct WorldName {
    int number = -1;
    int first = 0;
};
inline WorldName NameIn(const std::filesystem::path& defnames, const std::string& section,
                        const std::string& name) {
    std::ifstream in(defnames);
    std::string current;
    int place = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.rfind("//", 0) == 0)
            continue;
        if (line.front() == '#') {
            current = line;
            place = 0;
            continue;
        }
        const std::size_t comma = line.find(',');
        if (current == "#" + section + "#" && line.substr(0, comma) == name)
            return {place, comma == std::string::npos ? 0 : std::atoi(line.c_str() + comma + 1)};
        ++place;
    }
    return {};
}

// Where a walk that starts from a save starts: the first player's save (slot 0), which the player page
// loads, in the view of the scene file in the first chapter and world, facing its front face (or the yaw
// given, in radians), level, with the variables and the bag given beside those a new game sets, and the
// puzzles' saved values as a new game has them.
inline constexpr float kFacingTheFrontFace = 1.570796f;
struct SaveStart {
    std::string scene;
    int view = 0;
    std::map<std::string, int> variables;
    std::vector<std::string> bag;
    float yaw = kFacingTheFrontFace;
    // The slot's file (TOL00_<slot>.SAV) and the day of December 2026 it was saved on, at 4:00.
    int slot = 0;
    int day = 14;
};

// In front of the ogham stone as the walk through the mysteries leaves the game: the rod lowered, the rod
// and the knife in the bag, the mandalas laid.
inline SaveStart AtTheOghamStone() {
    return {"Mysteres.wam",
            6,
            {{"NEARW77", 0},
             {"OrdreMandala1", 2},
             {"OrdreMandala2", 4},
             {"OrdreMandala3", 5},
             {"OrdreMandala4", 3},
             {"OrdreMandala5", 1},
             {"OrdreMandala6", 6},
             {"NbMandalaPosed", 6}},
            {"BATON_SOURCE", "COUTEAU_AILILL"}};
}

// The packed save of the start; the names defnames does not hold are added to unknown.
inline std::vector<std::uint8_t> SaveBytes(const SaveStart& start, const std::filesystem::path& defnames,
                                           std::string& unknown) {
    save_tool::SaveValues values;
    values.scene = start.scene;
    values.chapter = 1;
    values.vueId = start.view;
    // 14 December 2026 is a Monday (day of week 1).
    values.saveTime = {2026,
                       12,
                       static_cast<std::uint16_t>(((start.day - 13) % 7 + 7) % 7),
                       static_cast<std::uint16_t>(start.day),
                       4,
                       0,
                       0,
                       0};
    values.yaw = start.yaw;
    values.mayaCells = {"0000000000000000", "0000000000000000", "0000000000000000"};
    values.crane = {'0', '1', '9', '9', '9', '9', '9', 0};
    for (int stroke = 0; stroke < 15; ++stroke)
        values.ogham[static_cast<std::size_t>(stroke)] = static_cast<std::uint8_t>(2 + 4 * stroke);
    values.batonStep = 1;
    std::map<std::string, int> variables = {
        {"MONDE", 1}, {"LIMITEANGLEWARPX", -1}, {"LIMITEANGLEWARPY", 70}, {"NEARW77", 6}};
    for (const auto& [name, value] : start.variables)
        variables[name] = value;
    for (const auto& [name, value] : variables) {
        const WorldName variable = NameIn(defnames, "VARIABLES", name);
        if (variable.number < 0)
            unknown += name + " ";
        else
            values.variables[static_cast<std::size_t>(variable.number)] = value;
    }
    for (const std::string& name : start.bag) {
        const WorldName object = NameIn(defnames, "OBJETS", name);
        if (object.number < 0)
            unknown += name + " ";
        else
            values.objects[static_cast<std::size_t>(values.objectCount++)] = {
                static_cast<std::uint8_t>(object.first), object.number, 1};
    }
    return save_tool::Pack(save_tool::BuildPayload(values));
}

} // namespace walk_testing
