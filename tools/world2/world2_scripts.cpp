/*
 * Reads the world's scripts with the game's own tokenizer, faults malformed lines and blocks, and
 * gathers a record of what the lines name, so that those names can be held against the rest of the
 * world. CheckScripts hands each script's text to CheckScript, which follows blocks and open "if"s
 * line by line and at the end stamps the records with their sections. CheckMovies, CheckJumps and
 * CheckFileReferences then go through that list, pick out their own records by folder or scene,
 * and throw at the first one that leads nowhere. While a script is read, the game's global error
 * hook and g_raised are borrowed, so two scripts must not be checked at the same time.
 */
#include "tools/world2/world2_scripts.h"

#include "game2/script/dialog_script.h"
#include "game2/script/main_script.h"
#include "game2/script/script.h"
#include "game2/script/script_hooks.h"
#include "game2/script/script_vars.h"
#include "tools/code_page/code_page.h"
#include "tools/world2/world2_files.h"
#include "tools/world2/world2_list.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace Velkgen::World2 {

namespace {

// The message of the first error the game's reader raised, without its box's file, line and question.
std::string* g_raised = nullptr;

// Stands in for the game's error box while CheckScript runs. It drops what follows the first blank
// line and what precedes the first "): ", so "A(5): bad word" with a question below it becomes
// "bad word"; a text without those marks is kept whole. A later error does not replace the first,
// because the message is stored only while the string is still empty.
bool Raise(const char* text, const char*) {
    if (g_raised != nullptr && g_raised->empty()) {
        std::string shown(text);
        shown = shown.substr(0, shown.find("\n\n"));
        const std::size_t at = shown.find("): ");
        *g_raised = at == std::string::npos ? shown : shown.substr(at + 3);
    }
    return true;
}

// What the line names, in that folder.
ScriptReference Named(const fs::path& description, int line, const std::string& folder,
                      const std::string& file) {
    ScriptReference named;
    named.description = description;
    named.line = line;
    named.folder = folder;
    named.file = file;
    return named;
}

} // namespace

// Makes one pass over the text. Every line is cut into tokens and searched for a section header,
// but only lines between "begin" and "end" give references. The dialogue flag chooses the command
// table, which decides what words count as commands. Faults are thrown at the first one found, so
// a returned list means the whole text was walked.
std::vector<ScriptReference> CheckScript(const fs::path& description, const std::string& text,
                                         bool dialogue) {
    std::vector<ScriptReference> references;
    Script script;
    script.SetCommands(dialogue ? DialogScript::kCommands : MainScript::kCommands);
    std::string raised;
    // A copy, not a reference: the next line changes the global hooks, and this copy is what puts
    // them back, both in fault and at the normal end.
    const ScriptHooks saved = GetScriptHooks();
    GetScriptHooks().askRunTimeError = Raise;
    g_raised = &raised;
    // Faults in this function go through here rather than throwing directly, since the hook must
    // be restored and g_raised must stop pointing at the local string before the stack unwinds.
    auto fault = [&](int line, const std::string& what) {
        GetScriptHooks() = saved;
        g_raised = nullptr;
        throw LineFault(description, line, what);
    };

    // The words of a line that the game knows as no variable, block word, command or operator: a user
    // variable, which the variables' files must declare.
    auto noteVariables = [&](int line, const std::vector<std::int32_t>& codes,
                             const std::vector<std::string>& words) {
        // Starts at 1 because word 0 is the command or block word itself. The record has an empty
        // folder and file; its variable field alone tells what it is.
        for (std::size_t n = 1; n < codes.size(); ++n)
            if (Script::ClassOf(codes[n]) == Script::Other)
                references.emplace_back(Named(description, line, {}, {})).variable = words[n];
    };
    // The names a "set", "if" or "elif" line gives, clause by clause: beside HAND or INVENT an object's,
    // beside MOUSE_CLICK or MOUSE_OVER what the view holds under the cursor.
    auto noteObjects = [&](int line, const std::vector<std::int32_t>& codes,
                           const std::vector<std::string>& words) {
        const char* folder = nullptr;
        std::vector<std::string> literals;
        // Runs one step past the last word, with an empty code standing in, so that the last
        // clause is flushed by the same branch that "and" and "or" use. For example, if HAND =
        // "KEY" and MOUSE_CLICK = "DOOR" then gives KEY under "Object" at the "and" and DOOR under
        // "Clicked" at the end.
        for (std::size_t n = 1; n <= codes.size(); ++n) {
            const std::int32_t code = n < codes.size() ? codes[n] : Script::Code(Script::Empty, 0);
            if (code == Script::Code(Script::LogicOp, Script::And) ||
                code == Script::Code(Script::LogicOp, Script::Or) || n == codes.size()) {
                // Literals wait until the clause ends because the word that gives their folder may
                // stand on either side of them. A clause with no such word has a null folder, and
                // its strings are dropped.
                for (const std::string& name : literals)
                    if (folder != nullptr && !name.empty())
                        references.push_back(Named(description, line, folder, name));
                folder = nullptr;
                literals.clear();
            } else if (code == Script::Code(Script::SystemString, 0) ||
                       code == Script::Code(Script::ListVar, 0)) {
                folder = "Object";
            } else if (Script::ClassOf(code) == Script::SystemString) {
                // Must come after the test above: system string 0 is of this class too and would
                // otherwise be filed as "Clicked".
                folder = "Clicked";
            } else if (Script::ClassOf(code) == Script::StringLiteral) {
                // Takes the text between the quotes: for "KEY" the closing quote is at 4, so three
                // characters from position 1 are kept.
                literals.push_back(words[n].substr(1, words[n].find('"', 1) - 1));
            }
        }
    };
    std::vector<std::pair<int, std::string>> sections; // each header's line and name
    std::istringstream in(text);
    int number = 0, blockLine = 0;
    bool inBlock = false;
    std::vector<int> ifs; // the lines of the open "if"s
    char token[Script::kTokenBytes];
    for (std::string line; std::getline(in, line);) {
        ++number;
        // getline leaves the carriage return of a CRLF line in place; it is removed so that it
        // counts neither towards the length nor as part of the last word.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Checked before any token is cut, since the tokens are copied into a buffer of
        // kTokenBytes and need room for the terminating zero. The last length allowed is therefore
        // kTokenBytes - 1.
        if (line.size() >= Script::kTokenBytes)
            fault(number, "the line is longer than the game reads (" +
                              std::to_string(Script::kTokenBytes - 1) + " bytes)");
        // Every token of the line, as the game cuts them: an unclosed string is raised here.
        std::vector<std::int32_t> codes;
        std::vector<std::string> words;
        // The loop ends on a null pointer or an empty token, and after a comment, whose token is
        // still stored. Nothing behind a comment mark is therefore taken for a variable, an object
        // or a "then".
        for (const char* p = script.NextToken(line.c_str(), token); p != nullptr && token[0] != '\0';
             p = script.NextToken(p, token)) {
            codes.push_back(script.ClassifyToken(token));
            words.emplace_back(token);
            if (Script::ClassOf(codes.back()) == Script::Comment)
                break;
        }
        // Looked at once the line is cut, so the message carries this line's number. This happens
        // before the block test, so an error raised outside a block is a fault as well.
        if (!raised.empty())
            fault(number, raised);
        // The section a line belongs to, as the game indexes them: any line with a "[" and a "]" after it.
        const std::size_t open = line.find('[');
        if (open != std::string::npos && line.find(']', open + 1) != std::string::npos)
            sections.emplace_back(number, line.substr(open + 1, line.find(']', open + 1) - open - 1));
        const std::int32_t first = codes.empty() ? Script::Code(Script::Empty, 0) : codes.front();
        // Outside a block only "begin" matters; other lines are passed over without a syntax
        // check. The line of "begin" is kept so that a block still open at the end of the text can
        // be reported where it starts.
        if (!inBlock) {
            if (first == Script::Code(Script::BlockWord, Script::Begin)) {
                inBlock = true;
                blockLine = number;
            }
            continue;
        }
        const auto is = [&](Script::BlockWords word) {
            return first == Script::Code(Script::BlockWord, word);
        };
        // Only the class of the first word decides what a line is. A line in a block that starts
        // with, say, a number or an unknown word reaches the default case and is a fault.
        switch (Script::ClassOf(first)) {
        case Script::Empty:
        case Script::Comment:
            break;
        case Script::Command: {
            // The arguments as the command reads them: a file's name, or a scene's name and a view.
            const std::string& command = words.front();
            if (command == "set") {
                noteVariables(number, codes, words);
                noteObjects(number, codes, words);
            }
            // The commands that name a character, an object or a zone of the view.
            const bool named = command == "enableclick" || command == "disableclick" ||
                               command == "enableinfo" || command == "disableinfo" || command == "automove";
            const bool animation = command == "showspw" || command == "hidespw" || command == "showspr";
            // Commands outside this list leave here with nothing more noted, "set" among them,
            // whose names were taken above. A new command that names something needs an entry here
            // as well as a branch below.
            if (command != "fmv" && command != "jump" && command != "sound" && command != "music" &&
                command != "dialog" && command != "minute" && command != "puzzle" && command != "sfx" &&
                command != "choice" && command != "goto" && !named && !animation)
                break;
            std::vector<std::string> arguments;
            // Steps over the command word, then reads on with the argument cutter instead of the
            // general one. The token buffer is overwritten here, which does no harm because words
            // holds copies.
            const char* rest = script.NextToken(line.c_str(), token);
            while (rest != nullptr && (rest = script.NextArgToken(rest, token)) != nullptr &&
                   token[0] != '\0')
                arguments.emplace_back(token);
            // Gives an empty string for a word that is not quoted, so the branches below use
            // emptiness as the test for "not a literal". A name held in a variable thus gives no
            // file reference, as its value is not known here.
            auto literal = [](const std::string& word) {
                return word.size() >= 2 && word.front() == '"' ? word.substr(1, word.find('"', 1) - 1)
                                                               : std::string();
            };
            ScriptReference reference = Named(description, number, {}, {});
            if (command == "dialog" && !arguments.empty()) {
                // A bare word is the id as written.
                reference.folder = "Dialog";
                reference.file = literal(arguments[0]).empty() ? arguments[0] : literal(arguments[0]);
                reference.overView = std::find(arguments.begin(), arguments.end(), "off") != arguments.end();
                // The one turned to: the first string after the id.
                const auto target =
                    std::find_if(arguments.begin() + 1, arguments.end(),
                                 [&](const std::string& word) { return !literal(word).empty(); });
                if (target != arguments.end())
                    reference.target = literal(*target);
                // The numbers after the id: the animations at rest and talking, 1 and 2 when not given.
                std::int32_t* numbers[] = {&reference.idle, &reference.talking};
                // Fills idle with the first number and talking with the second, wherever they
                // stand after the id; further numbers are ignored. With 3 and 4 given, idle is 3
                // and talking 4; with only 3, talking keeps its default.
                std::size_t given = 0;
                for (std::size_t n = 1; n < arguments.size() && given < 2; ++n)
                    if (Script::ClassOf(script.ClassifyToken(arguments[n].c_str())) == Script::Number)
                        *numbers[given++] = std::atoi(arguments[n].c_str());
                references.push_back(reference);
                // The character turned to gets a second record under "Name", so that it can be
                // resolved like the names of "enableclick" and its kind, apart from the dialogue
                // id.
                if (target != arguments.end())
                    references.push_back(Named(description, number, "Name", literal(*target)));
            } else if (command == "choice" || command == "goto") {
                // The dialogue script's reply or next line: a string's text, any other word as written.
                if (!arguments.empty())
                    references.push_back(
                        Named(description, number, "Dialog",
                              literal(arguments[0]).empty() ? arguments[0] : literal(arguments[0])));
            } else if (command == "minute") {
                // Only a number written out is noted; a variable in its place is left to the game.
                if (!arguments.empty() &&
                    Script::ClassOf(script.ClassifyToken(arguments[0].c_str())) == Script::Number)
                    references.push_back(Named(description, number, "Minute", arguments[0]));
            } else if (command == "puzzle" || command == "sfx") {
                if (!arguments.empty() &&
                    Script::ClassOf(script.ClassifyToken(arguments[0].c_str())) == Script::Number) {
                    reference.folder = command == "puzzle" ? "Puzzle" : "Effect";
                    reference.file = arguments[0];
                    // The file field keeps the number as written, for messages, while this one
                    // takes the value from the word's code.
                    reference.number = Script::IndexOf(script.ClassifyToken(arguments[0].c_str()));
                    references.push_back(reference);
                }
            } else if (animation) {
                // An animation's name and its number (0, any, when none is given); a sprite bank's name.
                if (!arguments.empty() && !literal(arguments[0]).empty()) {
                    reference.folder = command == "showspr" ? "Spr" : "Spw";
                    reference.file = literal(arguments[0]);
                    // Only "showspw" looks for a number, and the first one found wins; for the
                    // other two commands the field keeps its default.
                    for (std::size_t n = 1; n < arguments.size() && command == "showspw"; ++n)
                        if (Script::ClassOf(script.ClassifyToken(arguments[n].c_str())) == Script::Number) {
                            reference.number = std::stoi(arguments[n]);
                            break;
                        }
                    references.push_back(reference);
                }
            } else if (named) {
                if (!arguments.empty() && !literal(arguments[0]).empty())
                    references.push_back(Named(description, number, "Name", literal(arguments[0])));
                // "automove" with a number turns to the view's click zone of that number.
                if (command == "automove" && !arguments.empty() &&
                    Script::ClassOf(script.ClassifyToken(arguments[0].c_str())) == Script::Number) {
                    reference.folder = "Zone";
                    reference.file = arguments[0];
                    reference.number = Script::IndexOf(script.ClassifyToken(arguments[0].c_str()));
                    references.push_back(reference);
                }
            } else if (command != "jump" && !arguments.empty() && !literal(arguments[0]).empty()) {
                // Only "fmv", "sound" and "music" can get this far, as the other listed commands
                // have branches above and "jump" is excluded by the condition.
                reference.folder = command == "fmv" ? "FMV" : command == "sound" ? "Sound" : "Music";
                reference.file = literal(arguments[0]);
                references.push_back(reference);
            } else if (command == "jump" && arguments.size() >= 2 && !literal(arguments[0]).empty() &&
                       Script::ClassOf(script.ClassifyToken(arguments[1].c_str())) == Script::Number) {
                // The folder stays empty for a jump to a named scene; CheckJumps recognises the
                // record by its scene. A jump whose view is a variable matches neither this branch
                // nor the next and is not recorded.
                reference.scene = literal(arguments[0]);
                reference.view = std::stoi(arguments[1]);
                references.push_back(reference);
            } else if (command == "jump" && !arguments.empty() &&
                       Script::ClassOf(script.ClassifyToken(arguments[0].c_str())) == Script::Number) {
                // Without a scene the view is one of the scene file the game is in.
                reference.folder = "View";
                reference.view = Script::IndexOf(script.ClassifyToken(arguments[0].c_str()));
                references.push_back(reference);
            }
            break;
        }
        case Script::BlockWord:
            if (is(Script::End)) {
                // An "if" cannot reach past its block. The innermost open one is named, and since
                // "end" passes only with the list empty, the next block starts without leftovers.
                if (!ifs.empty())
                    fault(number, "\"end\" with the \"if\" at " + description.filename().string() + ":" +
                                      std::to_string(ifs.back()) + " not closed by \"endif\"");
                inBlock = false;
            } else if (is(Script::If) || is(Script::Elif)) {
                bool then = false;
                // Searches the whole line, not just its last word, because a comment may follow
                // "then".
                for (const std::int32_t code : codes)
                    then = then || code == Script::Code(Script::BlockWord, Script::Then);
                if (!then)
                    fault(number, "\"" + words.front() + "\" without \"then\"");
                noteVariables(number, codes, words);
                noteObjects(number, codes, words);
                if (is(Script::If))
                    ifs.push_back(number);
                else if (ifs.empty())
                    fault(number, "\"elif\" without \"if\"");
            } else if (is(Script::Else)) {
                if (ifs.empty())
                    fault(number, "\"else\" without \"if\"");
            } else if (is(Script::Endif)) {
                if (ifs.empty())
                    fault(number, "\"endif\" without \"if\"");
                // Closes the innermost "if"; "elif" and "else" only need one to be open and leave
                // the list as it is.
                ifs.pop_back();
            }
            break;
        default:
            fault(number, "\"" + words.front() +
                              "\" is not a command, a block word or a comment: the game stops here with "
                              "\"Syntax error\"");
        }
    }
    if (inBlock)
        fault(blockLine, "the block has no \"end\"");
    for (ScriptReference& r : references)
        for (const auto& [line, name] : sections)
            if (line <= r.line)
                r.section = name;
    // The normal way out must undo the same two things as fault: g_raised points at a local string
    // that is gone after the return.
    GetScriptHooks() = saved;
    g_raised = nullptr;
    return references;
}

// Gathers the references of every ".scp" file directly in the folder, without going into
// subfolders. The first script with a fault ends the walk.
std::vector<ScriptReference> CheckScripts(const fs::path& descriptions) {
    // The game's own variables, so that the words left are the user variables.
    InitSystemVars();
    std::vector<fs::path> scripts;
    for (const fs::directory_entry& entry : fs::directory_iterator(descriptions))
        if (entry.is_regular_file() && entry.path().extension() == ".scp")
            scripts.push_back(entry.path());
    // A directory iterator gives no fixed order; sorting makes the list, and which fault is met
    // first, the same on every run.
    std::sort(scripts.begin(), scripts.end());
    std::vector<ScriptReference> references;
    for (const fs::path& path : scripts) {
        // The text is converted before the check because line lengths are counted in bytes: an
        // accented letter takes two in UTF-8 and one in Windows-1252. Only the script of this one
        // file name is read with the dialogue commands.
        const std::vector<ScriptReference> named =
            CheckScript(path, Tools::Utf8ToWindows1252(ReadFile(path)), path.filename() == "NelomDlg.scp");
        references.insert(references.end(), named.begin(), named.end());
    }
    return references;
}

namespace {

[[noreturn]] void Fault(const ScriptReference& r, const std::string& what) {
    throw LineFault(r.description, r.line, what);
}

// The references to files of those folders, against the files written ("folder/name.ext", lower case).
void CheckFiles(const std::vector<ScriptReference>& references, const std::set<std::string>& folders,
                const std::set<std::string>& written) {
    // One of the two forms is enough, so the sound "Bell" passes with either "sound/bell.apc" or
    // "sound/bell.wav". The wanted name is lowered here but the set is not, so callers must fill
    // it in lower case.
    for (const ScriptReference& r : references) {
        if (folders.count(r.folder) == 0)
            continue;
        const bool movie = r.folder == "FMV";
        const char* first = movie ? ".hns" : ".apc";
        const char* second = movie ? ".hnm" : ".wav";
        if (written.count(Lower(r.folder + "/" + r.file + first)) == 0 &&
            written.count(Lower(r.folder + "/" + r.file + second)) == 0)
            Fault(r, std::string(movie                 ? "the movie "
                                 : r.folder == "Sound" ? "the sound "
                                                       : "the music ") +
                         r.file + " (Data\\" + r.folder + "\\" + r.file + first + " or " + second +
                         ") is not written");
    }
}

} // namespace

// Works from the list of movies, not from the disc, so it can run before anything is written. The
// listed names go in as they stand and must already be lower case, with their extension.
void CheckMovies(const std::vector<ScriptReference>& references, const ListedWorld& world) {
    std::set<std::string> movies;
    for (const std::string& file : world.movies)
        movies.insert("fmv/" + file);
    CheckFiles(references, {"FMV"}, movies);
}

// Resolves both kinds of jump: those by view alone through the section the line stands in, and
// those by scene through the scene file's name. Records of other kinds have an empty scene and are
// skipped.
void CheckJumps(const std::vector<ScriptReference>& references, const ListedWorld& world) {
    for (const ScriptReference& r : references) {
        if (r.folder == "View") {
            // A section of no view is told by its own row.
            const std::vector<SectionView> views = SectionViews(world, r.section);
            // A section may belong to several views; the jump passes if the scene of at least one
            // of them has the view. The test for an empty list also protects the front() used in
            // the message.
            if (!views.empty() && std::none_of(views.begin(), views.end(), [&](const SectionView& v) {
                    return PlaceViews(*v.scene).count(r.view) != 0;
                }))
                Fault(r, "the jump leads to view " + std::to_string(r.view) + ", which " +
                             views.front().scene->file + ", the scene file of [" + r.section +
                             "], does not have");
            continue;
        }
        if (r.scene.empty())
            continue;
        // A scene name without a dot gets the extension, so "Harbour" is looked up as
        // "harbour.wa2"; one with a dot is taken as written. Both sides are lowered, so case does
        // not matter.
        const std::string file = Lower(r.scene.find('.') == std::string::npos ? r.scene + ".wa2" : r.scene);
        const auto scene = std::find_if(world.scenes.begin(), world.scenes.end(),
                                        [&](const ListedScene& s) { return Lower(s.file) == file; });
        if (scene == world.scenes.end())
            Fault(r, "the jump leads to the scene file " + r.scene + ", which no scene item writes");
        if (PlaceViews(*scene).count(r.view) == 0)
            Fault(r, "the jump leads to view " + std::to_string(r.view) + ", which " + scene->file +
                         " does not have");
    }
}

// Needs the folder to be filled already, as it compares the references with the files found under
// data. It looks at one folder a call, and references to others are ignored.
void CheckFileReferences(const std::vector<ScriptReference>& references, const fs::path& data,
                         const std::string& folder) {
    // Files from "Dialog" are entered under "sound/" too, so a voice satisfies a "Sound" reference
    // without CheckFiles having to know of a second folder.
    std::set<std::string> written;
    for (const std::string& file : FolderFiles(data / folder))
        written.insert(Lower(folder + "/") + file);
    // The game looks for a sound that "Sound" lacks among the voices.
    if (folder == "Sound")
        for (const std::string& file : FolderFiles(data / "Dialog"))
            written.insert("sound/" + file);
    CheckFiles(references, {folder}, written);
}

} // namespace Velkgen::World2
