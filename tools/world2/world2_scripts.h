// The scripts' check at build time: the game's own script reader (its tokens, its words and its block
// rules) run over each script description, so that a fault the game would find only when the view runs
// stops the build, naming the description's file and line rather than the installed, joined file's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Velkgen::World2 {

struct ListedWorld;

// What a line of a script names that the build must write or another description define: a movie
// ("fmv"), a sound ("sound"), a music ("music"), another scene file's view ("jump" with a scene), a
// dialogue line ("dialog"), a character's, object's or zone's name, an inventory object, or a user variable
// (a word of a "set", "if" or "elif" line that is no word the game knows).
struct ScriptReference {
    std::filesystem::path description;
    int line = 0;
    // Of the disc's "Data": "FMV", "Sound", "Music" or "Dialog"; "Minute" for a collected text's number
    // ("minute"); "Name" for the name of a character, an object or a zone (enableclick, disableclick,
    // enableinfo, disableinfo, automove, a dialog's target); "Object" for an inventory object's name (a
    // string beside HAND or INVENT); "Clicked" for a string beside MOUSE_CLICK or MOUSE_OVER; "Spw" for a
    // view animation's ("showspw", "hidespw"); "Spr" for a sprite bank of "Data\Spr" ("showspr"); "Puzzle"
    // for a puzzle's number ("puzzle"); "Effect" for a view effect's ("sfx"); "View" for a view of the
    // section's own scene file ("jump" without a scene); "Zone" for a click zone's number of the section's
    // view ("automove" with a number).
    std::string folder;
    std::string file; // without its extension; the line's id for "Dialog"
    std::string scene;
    std::int32_t view = 0;
    bool overView = false; // a line said over the view ("dialog ... off")
    std::string target;    // the one a dialogue turns to ("dialog" with a name), empty when none
    // The speaker's animations at rest and talking in a conversation ("dialog" without "off").
    std::int32_t idle = 1, talking = 2;
    std::string variable;
    std::int32_t number = 0; // an animation's ("showspw"), 0 when none is given; a puzzle's, an effect's,
                             // a zone's
    std::string section;     // the name of the section the line belongs to (empty before the first)
};

// The script, the game's text of a description (Windows-1252), read with the dialogue scripts' commands
// (dialogue) or the main script's. Inside each "begin"-"end" block every line starts with a command, a
// block word or a comment, "if" and "elif" have their "then", "else", "elif" and "endif" follow an "if",
// every "if" is closed before "end", and no text runs on unclosed. Throws DescriptionError
// "<description>:N: error: ..." at the first fault.
// Returns what its lines name.
std::vector<ScriptReference> CheckScript(const std::filesystem::path& description, const std::string& text,
                                         bool dialogue);

// Every ".scp" description of the folder: "NelomDlg.scp" with the dialogue scripts' commands, the others
// with the main script's.
std::vector<ScriptReference> CheckScripts(const std::filesystem::path& descriptions);

// Each scene's view that a script names is a view of the scene file world.txt writes, and a view named
// without a scene one of the scene file of the section's views: throws naming the script's description and
// line.
void CheckJumps(const std::vector<ScriptReference>& references, const ListedWorld& world);
// Each movie named is one of world.txt's movies (NAME.hns or NAME.hnm, as the game looks for them).
void CheckMovies(const std::vector<ScriptReference>& references, const ListedWorld& world);
// Each sound or music named is in data (the disc's "Data" as built): a sound in "Sound" (or "Dialog") and
// a music in "Music" (folder) as NAME.apc or NAME.wav, as the game looks for them.
void CheckFileReferences(const std::vector<ScriptReference>& references, const std::filesystem::path& data,
                         const std::string& folder);

} // namespace Velkgen::World2
