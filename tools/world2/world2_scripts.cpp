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

bool Raise(const char* text, const char*) {
    if (g_raised != nullptr && g_raised->empty()) {
        std::string shown(text);
        shown = shown.substr(0, shown.find("\n\n"));
        const std::size_t at = shown.find("): ");
        *g_raised = at == std::string::npos ? shown : shown.substr(at + 3);
    }
    return true;
}

} // namespace

std::vector<ScriptReference> CheckScript(const fs::path& description, const std::string& text,
                                         bool dialogue) {
    std::vector<ScriptReference> references;
    Script script;
    script.SetCommands(dialogue ? DialogScript::kCommands : MainScript::kCommands);
    std::string raised;
    const ScriptHooks saved = GetScriptHooks();
    GetScriptHooks().askRunTimeError = Raise;
    g_raised = &raised;
    auto fault = [&](int line, const std::string& what) {
        GetScriptHooks() = saved;
        g_raised = nullptr;
        throw LineFault(description, line, what);
    };

    // The words of a line that the game knows as no variable, block word, command or operator: a user
    // variable, which the variables' files must declare.
    auto noteVariables = [&](int line, const std::vector<std::int32_t>& codes,
                             const std::vector<std::string>& words) {
        for (std::size_t n = 1; n < codes.size(); ++n)
            if (Script::ClassOf(codes[n]) == Script::Other)
                references.push_back({description, line, {}, {}, {}, 0, false, words[n]});
    };
    // The texts a line compares with, or sets into, the variables the game fills with what the cursor is
    // on ("MOUSE_CLICK", "MOUSE_OVER"): a zone's or an animation's name.
    auto noteClicked = [&](int line, const std::vector<std::int32_t>& codes,
                           const std::vector<std::string>& words) {
        const auto clicked = [](std::int32_t code) {
            return code == Script::Code(Script::SystemString, 1) ||
                   code == Script::Code(Script::SystemString, 2);
        };
        const auto equal = [](std::int32_t code) {
            return code == Script::Code(Script::CompareOp, Script::Equal) ||
                   code == Script::Code(Script::CompareOp, Script::NotEqual);
        };
        for (std::size_t n = 0; n + 2 < codes.size(); ++n) {
            const std::size_t text = clicked(codes[n]) ? n + 2 : clicked(codes[n + 2]) ? n : codes.size();
            if (text < codes.size() && equal(codes[n + 1]) &&
                Script::ClassOf(codes[text]) == Script::StringLiteral && words[text].size() > 2)
                references.push_back({description,
                                      line,
                                      "Clicked",
                                      words[text].substr(1, words[text].find('"', 1) - 1),
                                      {},
                                      0,
                                      false,
                                      {}});
        }
    };
    std::istringstream in(text);
    int number = 0, blockLine = 0;
    bool inBlock = false;
    std::vector<int> ifs; // the lines of the open "if"s
    char token[Script::kTokenBytes];
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() >= Script::kTokenBytes)
            fault(number, "the line is longer than the game reads (" +
                              std::to_string(Script::kTokenBytes - 1) + " bytes)");
        // Every token of the line, as the game cuts them: an unclosed string is raised here.
        std::vector<std::int32_t> codes;
        std::vector<std::string> words;
        for (const char* p = script.NextToken(line.c_str(), token); p != nullptr && token[0] != '\0';
             p = script.NextToken(p, token)) {
            codes.push_back(script.ClassifyToken(token));
            words.emplace_back(token);
            if (Script::ClassOf(codes.back()) == Script::Comment)
                break;
        }
        if (!raised.empty())
            fault(number, raised);
        const std::int32_t first = codes.empty() ? Script::Code(Script::Empty, 0) : codes.front();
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
        switch (Script::ClassOf(first)) {
        case Script::Empty:
        case Script::Comment:
            break;
        case Script::Command: {
            // The arguments as the command reads them: a file's name, or a scene's name and a view.
            const std::string& command = words.front();
            if (command == "set") {
                noteVariables(number, codes, words);
                noteClicked(number, codes, words);
            }
            // The commands that name a character, an object or a zone of the view.
            const bool named = command == "enableclick" || command == "disableclick" ||
                               command == "enableinfo" || command == "disableinfo" || command == "automove";
            if (command != "fmv" && command != "jump" && command != "sound" && command != "music" &&
                command != "dialog" && command != "minute" && command != "sfx" && !named)
                break;
            std::vector<std::string> arguments;
            const char* rest = script.NextToken(line.c_str(), token);
            while (rest != nullptr && (rest = script.NextArgToken(rest, token)) != nullptr &&
                   token[0] != '\0')
                arguments.emplace_back(token);
            auto literal = [](const std::string& word) {
                return word.size() >= 2 && word.front() == '"' ? word.substr(1, word.find('"', 1) - 1)
                                                               : std::string();
            };
            ScriptReference reference{description, number, {}, {}, {}, 0, false, {}};
            if (command == "dialog" && !arguments.empty()) {
                // A bare word is the id as written.
                reference.folder = "Dialog";
                reference.file = literal(arguments[0]).empty() ? arguments[0] : literal(arguments[0]);
                reference.overView = std::find(arguments.begin(), arguments.end(), "off") != arguments.end();
                references.push_back(reference);
                // The one turned to: the first string after the id.
                const auto target =
                    std::find_if(arguments.begin() + 1, arguments.end(),
                                 [&](const std::string& word) { return !literal(word).empty(); });
                if (target != arguments.end())
                    references.push_back({description, number, "Name", literal(*target), {}, 0, false, {}});
            } else if (command == "minute") {
                if (!arguments.empty() &&
                    Script::ClassOf(script.ClassifyToken(arguments[0].c_str())) == Script::Number)
                    references.push_back({description, number, "Minute", arguments[0], {}, 0, false, {}});
            } else if (command == "sfx") {
                if (!arguments.empty() &&
                    Script::ClassOf(script.ClassifyToken(arguments[0].c_str())) == Script::Number)
                    references.push_back({description, number, "Effect", arguments[0], {}, 0, false, {}});
            } else if (named) {
                if (!arguments.empty() && !literal(arguments[0]).empty())
                    references.push_back(
                        {description, number, "Name", literal(arguments[0]), {}, 0, false, {}});
            } else if (command != "jump" && !arguments.empty() && !literal(arguments[0]).empty()) {
                reference.folder = command == "fmv" ? "FMV" : command == "sound" ? "Sound" : "Music";
                reference.file = literal(arguments[0]);
                references.push_back(reference);
            } else if (command == "jump" && arguments.size() >= 2 && !literal(arguments[0]).empty() &&
                       Script::ClassOf(script.ClassifyToken(arguments[1].c_str())) == Script::Number) {
                reference.scene = literal(arguments[0]);
                reference.view = std::stoi(arguments[1]);
                references.push_back(reference);
            }
            break;
        }
        case Script::BlockWord:
            if (is(Script::End)) {
                if (!ifs.empty())
                    fault(number, "\"end\" with the \"if\" at " + description.filename().string() + ":" +
                                      std::to_string(ifs.back()) + " not closed by \"endif\"");
                inBlock = false;
            } else if (is(Script::If) || is(Script::Elif)) {
                bool then = false;
                for (const std::int32_t code : codes)
                    then = then || code == Script::Code(Script::BlockWord, Script::Then);
                if (!then)
                    fault(number, "\"" + words.front() + "\" without \"then\"");
                noteVariables(number, codes, words);
                noteClicked(number, codes, words);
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
    GetScriptHooks() = saved;
    g_raised = nullptr;
    return references;
}

std::vector<ScriptReference> CheckScripts(const fs::path& descriptions) {
    // The game's own variables, so that the words left are the user variables.
    InitSystemVars();
    std::vector<fs::path> scripts;
    for (const fs::directory_entry& entry : fs::directory_iterator(descriptions))
        if (entry.is_regular_file() && entry.path().extension() == ".scp")
            scripts.push_back(entry.path());
    std::sort(scripts.begin(), scripts.end());
    std::vector<ScriptReference> references;
    for (const fs::path& path : scripts) {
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

void CheckMovies(const std::vector<ScriptReference>& references, const ListedWorld& world) {
    std::set<std::string> movies;
    for (const std::string& file : world.movies)
        movies.insert("fmv/" + file);
    CheckFiles(references, {"FMV"}, movies);
}

void CheckJumps(const std::vector<ScriptReference>& references, const ListedWorld& world) {
    for (const ScriptReference& r : references) {
        if (r.scene.empty())
            continue;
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

void CheckFileReferences(const std::vector<ScriptReference>& references, const fs::path& data,
                         const std::string& folder) {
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
