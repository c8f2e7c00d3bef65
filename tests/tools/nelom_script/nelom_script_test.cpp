#include "tools/nelom_script/nelom_script.h"

#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testing_files::ReadFile;

// The transcript of the sample script, kept beside this test, from the block of its section.
TEST(NelomScriptTest, TheSampleTranscript) {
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

TEST(NelomScriptTest, WhatDoesNotLoadIsSaid) {
    testing_files::TempFolder folder;
    testing_files::WorkingFolder working(folder.Path());
    ScriptRunOptions options;
    options.script = "absent.scp";
    std::string transcript;
    EXPECT_FALSE(RunScript(options, transcript));
    EXPECT_EQ(transcript, "cannot read the script absent.scp\n");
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
