/*
 * Runs a script with the game's own reader outside the game and records what it does as text.
 * RunScript checks and loads the files into the shared variable tables, then steps from the chosen
 * line, carrying out assignments and debug output and merely noting other commands. For the run it
 * replaces the script error hook and the debug sink, and it puts both back at the end. Variables
 * are listed before and after, and the differences close the transcript.
 */
#include "tools/nelom_script/nelom_script.h"

#include "game2/script/dialog_script.h"
#include "game2/script/main_script.h"
#include "game2/script/script.h"
#include "game2/script/script_hooks.h"
#include "game2/script/script_vars.h"
#include "platform/debug_sink.h"
#include "tools/input_bounds.h"

#include <cstdio>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

// The error hook receives nothing but text, so it reaches the current run's strings through these.
// They are set for the stepping and null outside it; WriteError uses them unchecked, and two runs
// cannot overlap.
std::string* g_transcript = nullptr;
std::string* g_errors = nullptr;

// The box's "FILE(LINE): TEXT" into the transcript, and as "FILE:LINE: error: TEXT" into the errors.
bool WriteError(const char* text, const char*) {
    const std::string shown(text);
    // Keeps the text before the first blank line, or all of it when there is none.
    const std::string place = shown.substr(0, shown.find("\n\n"));
    *g_transcript += "error " + place + "\n";
    // The bracket is sought backwards from "): ", so brackets earlier in the path do no harm.
    // "Main.scp(12): bad word" becomes "Main.scp:12: error: bad word". Text without such a place
    // is passed on as it is.
    const std::size_t close = place.find("): "), open = place.rfind('(', close);
    if (close != std::string::npos && open != std::string::npos)
        *g_errors += place.substr(0, open) + ":" + place.substr(open + 1, close - open - 1) +
                     ": error: " + place.substr(close + 3) + "\n";
    else
        *g_errors += place + "\n";
    return true;
}

// Every variable as "name = value", one a line, in table order.
std::vector<std::string> Variables() {
    std::vector<std::string> lines;
    // The order is fixed: system integers, user integers, strings, lists. RunScript compares two
    // of these listings line by line and depends on it.
    for (const IntVarTable* table : {&SystemIntVars(), &UserIntVars()})
        for (std::int32_t i = 0; i < table->GetCount(); ++i)
            lines.push_back(std::string(table->GetName(i)) + " = " + std::to_string(table->GetValue(i)));
    for (std::int32_t i = 0; i < SystemStrVars().GetCount(); ++i)
        lines.push_back(std::string(SystemStrVars().GetName(i)) + " = \"" + SystemStrVars().GetValue(i) +
                        "\"");
    for (std::int32_t i = 0; i < ListVars().GetCount(); ++i) {
        const ListValue& list = ListVars().GetList(i);
        std::string line = std::string(ListVars().GetName(i)) + " = {";
        for (std::int32_t k = 0; k < list.GetCount(); ++k)
            line += (k ? ", \"" : "\"") + std::string(list.GetItem(k)) + "\"";
        lines.push_back(line + "}");
    }
    return lines;
}

// Compares the last seven characters of the file name without regard to case, so "nelomdlg.SCP"
// counts too; folder names have no part in it.
bool IsDialogScript(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    return name.size() >= 7 && strcasecmp(name.c_str() + name.size() - 7, "Dlg.scp") == 0;
}

} // namespace

bool RunScript(const ScriptRunOptions& options, std::string& transcript) {
    std::string errors;
    return RunScript(options, transcript, errors);
}

// False means that a file was refused or could not be loaded, with the reason in the transcript
// and the errors empty. A run that reports script errors, or finds no such line or no "begin",
// still returns true.
bool RunScript(const ScriptRunOptions& options, std::string& transcript, std::string& errors) {
    transcript.clear();
    errors.clear();
    // A file past the game's bound for its kind is refused here, before the game's reader would name it
    // in the game's words.
    namespace bounds = Velkgen::Tools::input_bounds;
    const std::pair<const std::string*, const Velkgen::Tools::InputBound*> files[] = {
        {&options.varFile, &bounds::kVariables},
        {&options.defFile, &bounds::kDefinitions},
        {&options.script, &bounds::kScript}};
    for (const auto& [file, bound] : files) {
        try {
            if (!file->empty())
                Velkgen::Tools::CheckBoundedFile(*file, *bound);
        } catch (const Velkgen::Tools::InputTooLarge& e) {
            // Too large a file is the one failure that stops here. Others fall to the handler
            // below, which lets the loading go on and report them.
            transcript = std::string("nelom_script: ") + e.what() + "\n";
            return false;
        } catch (const std::runtime_error&) {
            // The game's reader names what stands there.
        }
    }
    // The tables are shared by all runs in the process, so they are set up anew. Without a
    // variable file the user's integers are cleared, or the values of an earlier run would remain.
    InitSystemVars();
    if (options.varFile.empty())
        UserIntVars().Clear();
    else
        UserIntVars().Load(options.varFile.c_str());
    if (!options.defFile.empty() && !Definitions().Load(options.defFile.c_str())) {
        transcript = "cannot load the definitions " + options.defFile + "\n";
        return false;
    }

    // The game's own command table, so that the script is read as the game reads it: the dialogue
    // script's for a script named as it is (NelomDlg.scp), the main script's for any other.
    std::vector<const char*> commands;
    for (const char* const* word = IsDialogScript(options.script) ? DialogScript::kCommands
                                                                  : MainScript::kCommands;
         *word != nullptr; ++word)
        commands.push_back(*word);
    // Extra words go behind the game's table, so that its indices stay the same. The pointers lead
    // into options.commands, which must stay unchanged during the run.
    for (const std::string& word : options.commands)
        commands.push_back(word.c_str());
    commands.push_back(nullptr);
    Script script;
    // Handed over once the list is complete with its closing null; adding a word later could move
    // the array.
    script.SetCommands(commands.data());
    if (!script.LoadText(options.script.c_str())) {
        transcript = "cannot read the script " + options.script + "\n";
        return false;
    }

    // Taken before the change and written back whole at the end. The early returns all lie above,
    // so none leaves the replaced hook behind.
    const ScriptHooks saved = GetScriptHooks();
    GetScriptHooks().askRunTimeError = WriteError;
    // The script's errors are told in the transcript and the errors: the game's log line of each is not
    // told a second time.
    platform::DebugSink outer;
    // SetDebugSink returns the earlier sink, which is known only after the lambda is made; hence
    // the capture by reference. As outer is a local, the sink has to be replaced again before the
    // function returns.
    outer = platform::SetDebugSink([&outer](std::string_view text, platform::DebugKind kind) {
        if (text.starts_with("Warning: script error: "))
            return;
        if (outer)
            outer(text, kind);
        else if (kind == platform::DebugKind::Warning)
            std::fwrite(text.data(), 1, text.size(), stderr);
    });
    g_transcript = &transcript;
    g_errors = &errors;
    // Listed after the files are loaded, so their values do not count as changes.
    const std::vector<std::string> before = Variables();
    if (!script.GotoLine(options.line)) {
        transcript += "no line " + std::to_string(options.line) + "\n";
    } else {
        const char* p = script.FindBegin(script.GetPosition());
        if (p == nullptr)
            transcript += "no \"begin\" from line " + std::to_string(options.line) + "\n";
        std::int32_t command = -1;
        char arguments[Script::kTokenBytes];
        while (p != nullptr) {
            // A null result ends the loop at its next test, so the command that came with it is
            // still handled. A negative command ends it at once.
            p = script.Step(p, command, arguments);
            if (command < 0)
                break;
            const std::string line = std::to_string(script.GetCurrentLine());
            // Indices 0 and 1 are taken as assignment and debug output, so either command table
            // must begin with those two.
            if (command == 0) {
                script.DoSet(arguments);
            } else if (command == 1) {
                char text[Script::kTokenBytes];
                script.FormatDebug(arguments, text);
                transcript += line + ": " + text + "\n";
            } else {
                // Noted, not carried out: the line shows number, word and arguments, such as "12:
                // goto 40", and the run goes on with the next command.
                transcript += line + ": " + commands[std::size_t(command)] +
                              (arguments[0] != '\0' ? " " : "") + arguments + "\n";
                // The dialogue's "goto" ends its run.
                if (commands[std::size_t(command)] == std::string_view("goto") &&
                    IsDialogScript(options.script))
                    break;
            }
        }
    }
    const std::vector<std::string> after = Variables();
    // Lines are paired by index, so the run may change values but must not add variables. A
    // changed one is shown with its new value, such as "changed score = 5".
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i])
            transcript += "changed " + after[i] + "\n";
    // Puts the earlier sink back, or none if there was none, while the captured local still
    // exists.
    platform::SetDebugSink(outer);
    GetScriptHooks() = saved;
    g_transcript = nullptr;
    g_errors = nullptr;
    return true;
}
