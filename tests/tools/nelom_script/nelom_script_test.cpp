/*
 * Runs small scripts through RunScript and compares the transcript, and in places the list of
 * errors, with the exact text expected. Each test makes a temporary folder its working folder, so
 * scripts are named without a path and the messages show those bare names. The result of RunScript
 * tells only whether the files loaded: a syntax error leaves it true and is reported in the text.
 */
#include "tools/nelom_script/nelom_script.h"

#include "game2/script/main_script.h"

#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testing_files::ReadFile;

// The transcript of the sample script, kept beside this test, from the block of its section.
TEST(NelomScriptTest, TheSampleTranscript) {
    // The folder is used after the working folder has changed, so it has to be an absolute path.
    const std::filesystem::path source = SAMPLE_FOLDER;
    testing_files::TempFolder folder;
    testing_files::WorkingFolder working(folder.Path());
    for (const char* name : {"sample.scp", "sample.var", "sample.def"})
        std::filesystem::copy_file(source / name, folder.Path() / name);
    ScriptRunOptions options;
    options.script = "sample.scp";
    options.varFile = "sample.var";
    options.defFile = "sample.def";
    options.line = 4;
    options.commands = {"warp", "play"};
    std::string transcript;
    ASSERT_TRUE(RunScript(options, transcript));
    EXPECT_EQ(transcript, ReadFile(source / "sample.transcript"));
}

// Every command of the game's view scripts is read as the game reads it; a word that is none is an error,
// named as compilers name a line.
TEST(NelomScriptTest, TheGamesCommandsAreKnown) {
    testing_files::TempFolder folder;
    testing_files::WorkingFolder working(folder.Path());
    std::string script = "begin\n", expected;
    int line = 2;
    for (const char* const* word = MainScript::kCommands; *word != nullptr; ++word) {
        const std::string command = *word;
        // These two go into neither the script nor the expected text, so this test says nothing
        // about them.
        if (command == "set" || command == "debug")
            continue;
        script += "  " + command + " 1\n";
        expected += std::to_string(line++) + ": " + command + " 1\n";
    }
    // Here line is the number of the lock line, so frob stands at line + 1 and choice at line + 2.
    // Both are reported, which shows that reading goes on after an error.
    script += "  lock\n  frob\n  choice \"Yes\"\nend\n";
    expected += std::to_string(line) + ": lock\n";
    testing_files::WriteFile("view.scp", script);
    ScriptRunOptions options;
    options.script = "view.scp";
    std::string transcript, errors;
    ASSERT_TRUE(RunScript(options, transcript, errors));
    EXPECT_EQ(transcript, expected + "error view.scp(" + std::to_string(line + 1) +
                              "): Syntax error\nerror view.scp(" + std::to_string(line + 2) +
                              "): Syntax error\n");
    EXPECT_EQ(errors, "view.scp:" + std::to_string(line + 1) + ": error: Syntax error\nview.scp:" +
                          std::to_string(line + 2) + ": error: Syntax error\n");
    // Words given are commands besides the game's; the dialogue script is read with its own commands.
    options.commands = {"choice", "goto"};
    // The script is the same and only the added commands differ: choice is now accepted and frob
    // is still refused. The errors hold this run's alone, not those of the run before.
    ASSERT_TRUE(RunScript(options, transcript, errors));
    EXPECT_EQ(errors, "view.scp:" + std::to_string(line + 1) + ": error: Syntax error\n");
    EXPECT_NE(transcript.find(std::to_string(line + 2) + ": choice \"Yes\"\n"), std::string::npos)
        << transcript;
    testing_files::WriteFile(
        "NelomDlg.scp",
        "begin\n  choice \"Yes\"\n  music \"a\"\n  lock\n  goto \"GU002\"\n  choice \"No\"\nend\n");
    // Fresh options drop the choice and goto given above, so here the two must be known from the
    // dialogue script's own commands.
    options = ScriptRunOptions{};
    options.script = "NelomDlg.scp";
    ASSERT_TRUE(RunScript(options, transcript, errors));
    EXPECT_EQ(transcript,
              "2: choice \"Yes\"\n3: music \"a\"\nerror NelomDlg.scp(4): Syntax error\n5: goto \"GU002\"\n");
}

TEST(NelomScriptTest, WhatDoesNotLoadIsSaid) {
    testing_files::TempFolder folder;
    testing_files::WorkingFolder working(folder.Path());
    ScriptRunOptions options;
    options.script = "absent.scp";
    std::string transcript;
    EXPECT_FALSE(RunScript(options, transcript));
    EXPECT_EQ(transcript, "cannot read the script absent.scp\n");
    // The script is still absent, yet only the definitions are named, so they are loaded before
    // the script.
    options.defFile = "absent.def";
    EXPECT_FALSE(RunScript(options, transcript));
    EXPECT_EQ(transcript, "cannot load the definitions absent.def\n");
    testing_files::WriteFile("empty.scp", "warp x\n");
    options = ScriptRunOptions{};
    options.script = "empty.scp";
    EXPECT_TRUE(RunScript(options, transcript));
    EXPECT_EQ(transcript, "no \"begin\" from line 1\n");
}

} // namespace
