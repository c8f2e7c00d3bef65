#include "tools/world2/world2_scripts.h"

#include "game2/script/dialog_script.h"
#include "game2/script/main_script.h"
#include "game2/script/script.h"
#include "game2/script/script_hooks.h"
#include "tools/code_page/code_page.h"
#include "tools/world2/world2_files.h"

#include <algorithm>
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

void CheckScript(const fs::path& description, const std::string& text, bool dialogue) {
    Script script;
    script.SetCommands(dialogue ? DialogScript::kCommands : MainScript::kCommands);
    std::string raised;
    const ScriptHooks saved = GetScriptHooks();
    GetScriptHooks().askRunTimeError = Raise;
    g_raised = &raised;
    auto fault = [&](int line, const std::string& what) {
        GetScriptHooks() = saved;
        g_raised = nullptr;
        throw std::runtime_error(description.string() + " line " + std::to_string(line) + ": " + what);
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
        case Script::Command:
            break;
        case Script::BlockWord:
            if (is(Script::End)) {
                if (!ifs.empty())
                    fault(number, "\"end\" with the \"if\" of line " + std::to_string(ifs.back()) +
                                      " not closed by \"endif\"");
                inBlock = false;
            } else if (is(Script::If) || is(Script::Elif)) {
                bool then = false;
                for (const std::int32_t code : codes)
                    then = then || code == Script::Code(Script::BlockWord, Script::Then);
                if (!then)
                    fault(number, "\"" + words.front() + "\" without \"then\"");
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
}

void CheckScripts(const fs::path& descriptions) {
    std::vector<fs::path> scripts;
    for (const fs::directory_entry& entry : fs::directory_iterator(descriptions))
        if (entry.is_regular_file() && entry.path().extension() == ".scp")
            scripts.push_back(entry.path());
    std::sort(scripts.begin(), scripts.end());
    for (const fs::path& path : scripts)
        CheckScript(path, Tools::Utf8ToWindows1252(ReadFile(path)), path.filename() == "NelomDlg.scp");
}

} // namespace Velkgen::World2
