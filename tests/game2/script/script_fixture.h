// What the script tests share: the game's tables set up afresh, and a box that records what it shows and
// answers from a list (Yes when the list is empty).
#pragma once

#include "game2/script/script.h"
#include "game2/script/script_hooks.h"
#include "game2/script/script_vars.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace script_testing {

struct Box {
    std::string text;
    std::string caption;
};

inline std::vector<Box>& Boxes() {
    static std::vector<Box> boxes;
    return boxes;
}

inline std::deque<bool>& Answers() {
    static std::deque<bool> answers;
    return answers;
}

// Commands reached and errors shown, in order.
inline std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

// "line: text" of a box's text "name(line): text\n\nContinue anyway?".
inline std::string ErrorOf(const std::string& text) {
    const auto open = text.find('(');
    const auto close = text.find("): ");
    const auto end = text.find("\n\n");
    return text.substr(open + 1, close - open - 1) + ": " + text.substr(close + 3, end - close - 3);
}

inline bool RecordBox(const char* text, const char* caption) {
    Boxes().push_back({text, caption});
    Events().push_back("error " + ErrorOf(text));
    if (Answers().empty())
        return true;
    const bool yes = Answers().front();
    Answers().pop_front();
    return yes;
}

// The error messages shown, as "line: text" (the box's text between "(" and "\n\n").
inline std::vector<std::string> Errors() {
    std::vector<std::string> errors;
    for (const Box& box : Boxes())
        errors.push_back(ErrorOf(box.text));
    return errors;
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSystemVars();
        UserIntVars().InitNames(kUserNames);
        Definitions().Clear();
        Boxes().clear();
        Answers().clear();
        Events().clear();
        GetScriptHooks() = DefaultScriptHooks();
        GetScriptHooks().askRunTimeError = RecordBox;
    }
    void TearDown() override {
        GetScriptHooks() = DefaultScriptHooks();
        UserIntVars().Clear();
    }

    // Loads the text as "Nelom.scp" and runs the block from the line as a caller would: "set" carried out,
    // every other command recorded in Events() as "line: word arguments".
    void Run(Script& script, const std::string& text, std::int32_t line = 1) {
        testing_files::WriteFile("Nelom.scp", text);
        ASSERT_TRUE(script.LoadText("Nelom.scp"));
        script.GotoLine(line);
        const char* p = script.FindBegin(script.GetPosition());
        std::int32_t command;
        char arguments[Script::kTokenBytes];
        while ((p = script.Step(p, command, arguments)), command >= 0) {
            if (command == 0)
                script.DoSet(arguments);
            else
                Events().push_back(std::to_string(script.GetCurrentLine()) + ": " + kCommands[command] + " " +
                                   arguments);
            if (p == nullptr)
                break;
        }
    }

    static constexpr const char* kCommands[] = {"set", "debug", "warp", nullptr};
    static constexpr const char* kUserNames[] = {"A", "B", "C", "V", "Score", nullptr};

    testing_files::TempFolder folder_;
    testing_files::WorkingFolder working_{folder_.Path()};
};

} // namespace script_testing
