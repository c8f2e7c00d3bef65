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

// What a line of a script names that the build must write: a movie ("fmv"), a sound ("sound"), a music
// ("music") or another scene file's view ("jump" with a scene).
struct ScriptReference {
    std::filesystem::path description;
    int line = 0;
    std::string folder; // of the disc's "Data": "FMV", "Sound" or "Music"
    std::string file;   // without its extension
    std::string scene;
    std::int32_t view = 0;
};

// The script, the game's text of a description (Windows-1252), read with the dialogue scripts' commands
// (dialogue) or the main script's. Inside each "begin"-"end" block every line starts with a command, a
// block word or a comment, "if" and "elif" have their "then", "else", "elif" and "endif" follow an "if",
// every "if" is closed before "end", and no text runs on unclosed. Throws std::runtime_error
// "<description> line N: ..." at the first fault.
// Returns what its lines name.
std::vector<ScriptReference> CheckScript(const std::filesystem::path& description, const std::string& text,
                                         bool dialogue);

// Every ".scp" description of the folder: "NelomDlg.scp" with the dialogue scripts' commands, the others
// with the main script's.
std::vector<ScriptReference> CheckScripts(const std::filesystem::path& descriptions);

// Each scene's view that a script names is a view of the scene file world.txt writes, and each movie one
// of its movies (NAME.hns or NAME.hnm, as the game looks for them): throws naming the script's description
// and line.
void CheckListedReferences(const std::vector<ScriptReference>& references, const ListedWorld& world);
// Each sound and music named is in data (the disc's "Data" as built): a sound in "Sound" and a music in
// "Music" as NAME.apc or NAME.wav, as the game looks for them.
void CheckFileReferences(const std::vector<ScriptReference>& references, const std::filesystem::path& data);

} // namespace Velkgen::World2
