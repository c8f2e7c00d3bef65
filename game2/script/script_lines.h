// The line file of a joined script ("<script>.lines"): the builder joins the modder's script descriptions
// into one script and notes, a line a description, where each landed:
//     JOINED DESCRIPTION FIRST COUNT SUM
// the joined script's line at which the description's line FIRST lands, the run's COUNT lines, and SUM, a
// check of the description's name, FIRST, COUNT and the run's lines (8 hexadecimal digits), so that the
// game uses a line file only with the script it was written for. Lines outside every run are blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ScriptLinesRun {
    std::int32_t first = 0; // the joined script's line
    std::int32_t count = 0;
    std::string description;
    std::int32_t line = 0; // the description's line at first
};

// The lines of a text as the game counts them: CR, LF, CR LF and LF CR each end one; a last line without
// its end counts; the text ends at its first NUL.
std::int32_t ScriptLines_Count(std::string_view text);

// The SUM of a run: its description's name, FIRST, COUNT and the first COUNT lines of text.
std::uint32_t ScriptLines_Sum(std::string_view description, std::int32_t first, std::int32_t count,
                              std::string_view text);

// The entry of the line file for a description joined at line `joined` (all its lines, FIRST 1), with
// its line end.
std::string ScriptLines_Entry(std::string_view description, std::int32_t joined, std::string_view text);

// The runs of a line file checked against the joined script's text. False, with why in words, for a file
// that does not fit the script: one that does not read as the lines above, names a description twice or
// as a path, whose runs overlap, pass the script's end or leave a line that is not blank in no run, or
// whose sums are not the script's.
bool ScriptLines_Read(std::string_view file, std::string_view script, std::vector<ScriptLinesRun>& runs,
                      std::string& why);
