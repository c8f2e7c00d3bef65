// Runs one block of a script of the second game outside the game and writes what happened: every
// command other than "set" and "debug" with its arguments, every error (answered Yes), the "debug"
// texts, then the variables that changed. The script is read with the game's commands: the dialogue
// script's for a script whose name ends in "Dlg.scp" (NelomDlg.scp), the main script's for any other.
#pragma once

#include <string>
#include <vector>

struct ScriptRunOptions {
    std::string script;
    std::string varFile; // user variables; none when empty
    std::string defFile; // definitions; none when empty
    int line = 1;        // the block is the first "begin" from this line on
    // Further command words, after the game's.
    std::vector<std::string> commands;
};

// The transcript; false, with the reason in it, when the script or the definitions do not load.
bool RunScript(const ScriptRunOptions& options, std::string& transcript);
// The same, with each error met also in errors as "FILE:LINE: error: TEXT", a line each.
bool RunScript(const ScriptRunOptions& options, std::string& transcript, std::string& errors);
