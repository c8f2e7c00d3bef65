// The scripts' check at build time: the game's own script reader (its tokens, its words and its block
// rules) run over each script description, so that a fault the game would find only when the view runs
// stops the build, naming the description's file and line rather than the installed, joined file's.
#pragma once

#include <filesystem>
#include <string>

namespace Velkgen::World2 {

// The script, the game's text of a description (Windows-1252), read with the dialogue scripts' commands
// (dialogue) or the main script's. Inside each "begin"-"end" block every line starts with a command, a
// block word or a comment, "if" and "elif" have their "then", "else", "elif" and "endif" follow an "if",
// every "if" is closed before "end", and no text runs on unclosed. Throws std::runtime_error
// "<description> line N: ..." at the first fault.
void CheckScript(const std::filesystem::path& description, const std::string& text, bool dialogue);

// Every ".scp" description of the folder: "NelomDlg.scp" with the dialogue scripts' commands, the others
// with the main script's.
void CheckScripts(const std::filesystem::path& descriptions);

} // namespace Velkgen::World2
