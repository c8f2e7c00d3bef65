// What refers to what in the first game's world: every name, number or file that one description uses
// and another must define, hold or be unique in, as one table the builder walks once the whole world is
// written. docs/world1.md ("What refers to what") tells, row by row, what the game does when one is broken.
#pragma once

#include "tools/world1/world1.h"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Velkgen::World1 {

// The descriptions a world is built from, by their names in the descriptions' folder, and the files the
// built world has.
struct WorldDescriptions {
    std::filesystem::path data;
    // Each scene file the world describes (its name, "Tolvaren.wam") and its description.
    std::vector<std::pair<std::string, std::string>> scenes;
    std::vector<std::string> chapters;
    std::string defnames; // empty when the world installs none
    std::string messages; // empty when the world installs none
    // The dialogues' command texts installed as they are ("comYU.txt"), each with its characters' text
    // beside it ("infoYU.txt").
    std::vector<std::string> dialogueCommands;
    // The modders' dialogue descriptions the item dialogue writes into the world's dialogue files: what they
    // make there is named at their lines.
    std::vector<std::string> dialogueDescriptions;
    // The scene files and chapters the builders of views write from their code: their uses are checked
    // and what they define resolves the descriptions' uses; having no description line, a fault is named
    // by the installed file and its writer ("Enigmes.wam (written by world1_puzzles)").
    WrittenDescriptions writtenByCode;
    // The built world, whose written dialogue files tell which dialogues there are.
    std::filesystem::path built;
    // Whether the world has a file, named relative to it as the descriptions name it, in UTF-8
    // ("install/wam/Annexe.wam"; the world holds it under its name in the game's code page), in any case.
    std::function<bool(const std::string&)> written;
};

// A use found broken: the description's file and line (0 for a description written by code), and what is
// wrong.
struct BrokenReference {
    bool error = true;
    std::string file;
    int line = 0;
    std::string text;
};

class ReferenceIndex;

// A row of the table: the kind of reference, where it is used, where what it names must be, what the game
// does when it is broken, whether the builder refuses it (an error) or only warns of it, and its check.
struct ReferenceKind {
    const char* kind;
    const char* usedIn;
    const char* definedIn;
    const char* whenBroken;
    bool error;
    void (*check)(const ReferenceIndex& world, const ReferenceKind& row,
                  std::vector<BrokenReference>& broken);
};

const std::vector<ReferenceKind>& ReferenceTable();

// Walks every row of the table over the whole world; the broken references in the order of the rows.
// The chapters' names are looked up by the game's own name definitions, which this leaves empty.
// Throws std::runtime_error for a description that cannot be read.
std::vector<BrokenReference> CheckReferences(const WorldDescriptions& world);

// "DATA/FILE:LINE: error: TEXT" (or "warning: "), the form editors jump to; "FILE (written by WRITER): error:
// TEXT" for a description written by code.
std::string Shown(const BrokenReference& broken, const std::filesystem::path& data);

} // namespace Velkgen::World1
