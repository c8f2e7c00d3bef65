/*
 * Checks the text log from its header at start to the report at the end of a run. Lines go through
 * debug_log or debug_print into one file, and the tests read back either the whole text or only
 * the lines added since they last looked. The end report draws on the memory and file layers, so
 * some tests allocate blocks and open files to move its counts. debug_maininit starts the log
 * afresh and also resets those counts.
 */
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/base/memory.h"
#include "tests/engine/base/base_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

using base_testing::BaseTest;
using testing::ElementsAre;
using testing::MatchesRegex;

// The date and time are fixed, which only works because the tests run with a set clock; the quit
// time test expects the same moment.
constexpr const char* kHeader = "****** Tolvaren2.Log - 12/25/24 - 09:05:07 ****************";

using LogTest = BaseTest;

// The lines logged first must be gone afterwards, leaving the header and one empty line.
TEST_F(LogTest, StartingTruncatesAnOldLogToItsHeader) {
    debug_log("line one");
    debug_log("line two");
    debug_log("line three");
    debug_maininit();
    EXPECT_EQ(LogText(), std::string(kHeader) + "\n\n");
    EXPECT_EQ(debug_log_path(), "tolvaren2.log");
}

// A folder in the log's place is the player's: named once, left as it is, and the game writes no log.
TEST_F(LogTest, AFolderInItsPlaceIsNamedOnceAndKept) {
    // The log is a plain file at this point and has to go before a folder can take its name.
    std::filesystem::remove(folder_.Path() / kTolLogFile);
    std::filesystem::create_directory(folder_.Path() / kTolLogFile);
    TakeStream();
    debug_maininit();
    debug_log("a line");
    // The second start finds the same folder and must stay silent, so the stream below holds a
    // single warning.
    debug_maininit();
    EXPECT_EQ(TakeStream(), "warning: tolvaren2.log is a folder, not a file: the game goes on without it and "
                            "leaves it as it is\n");
    EXPECT_TRUE(std::filesystem::is_directory(folder_.Path() / kTolLogFile));
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path() / kTolLogFile));
    std::filesystem::remove(folder_.Path() / kTolLogFile);
    // With the folder gone, starting again brings the log back; the earlier failure does not
    // switch it off for good.
    debug_maininit();
    EXPECT_EQ(debug_log_path(), "tolvaren2.log");
}

TEST_F(LogTest, OneLinePerCallWrittenAsItStands) {
    debug_log("count %d, %s", 3, "three");
    // Text passed through "%s" is not formatted a second time, so its percent signs come out
    // unchanged. An empty text still gives a line of its own.
    debug_log("%s", "50% done, %d %s %n");
    debug_log("%s", "");
    debug_print("%s", "100% sure %d");
    EXPECT_THAT(NewLogLines(), ElementsAre("count 3, three", "50% done, %d %s %n", "", "100% sure %d"));
    // Only debug_print goes to the debug output stream.
    EXPECT_EQ(TakeStream(), "100% sure %d\n");
}

TEST_F(LogTest, TheLogIsUtf8) {
    debug_check_all("x");
    const std::string text = LogText();
    // The accented letter is the two bytes C3 A9. The literal is split after them because the next
    // letter, e, is also a hex digit and would be read as part of the escape.
    EXPECT_NE(text.find("Nombre d'allocations non lib\xC3\xA9r\xC3\xA9"
                        "es : "),
              std::string::npos);
    EXPECT_NE(text.find("Nombre fichiers non ferm\xC3\xA9s : "), std::string::npos);
}

TEST_F(LogTest, SystemErrorsAreLoggedOnlyWhenThereIsOne) {
    // With the last error at 0 the report writes nothing, not even its label.
    platform::SetLastSystemError(0);
    debug_log_Last_System_Error("label %d", 1);
    EXPECT_TRUE(NewLogLines().empty());

    platform::SetLastSystemError(ENOENT);
    debug_log("a line between the error and its report"); // must not clear the error
    debug_log_Last_System_Error("TolFile_Open(%s)", "x.hnm");
    EXPECT_THAT(NewLogLines(),
                ElementsAre("a line between the error and its report",
                            "<< TolFile_Open(x.hnm) : erreur systeme >> : debug_log_Last_System_Error() :",
                            "No such file or directory"));
    // Reporting an error does not clear it, so the test does so itself before the next one.
    EXPECT_EQ(platform::GetLastSystemError(), ENOENT);
    platform::SetLastSystemError(0);
}

TEST_F(LogTest, EndReportOfACleanRun) {
    void* a = mem_alloc(100, "a");
    void* b = mem_calloc(37, "b");
    TolFileHandle file = TolFile_Open("report.txt", kTolFileWrite);
    mem_free(a, "a");
    mem_free(b, "b");
    TolFile_Close(file);
    NewLogLines();

    debug_check_all("OnTerminate");
    const auto lines = NewLogLines();
    // The 16 lines are six of heading, memory counts and heap state, seven on system memory, and
    // three for the open files.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "----- debug_check_all (OnTerminate) ----");
    EXPECT_EQ(lines[2], "Nombre d'allocations non libérées : 0");
    EXPECT_EQ(lines[3], "Taille non libérée : 0");
    EXPECT_THAT(lines[4], MatchesRegex("Taille maxi des allocs : [0-9]+"));
    EXPECT_EQ(lines[5], "Heap Ckeck = -2 : Heap appears to be consistent");
    const char* labels[] = {"percent of memory in use    ", "bytes of physical memory    ",
                            "free physical memory bytes  ", "bytes of paging file        ",
                            "free bytes of paging file   ", "user bytes of address space ",
                            "free user bytes             "};
    // Each label is 28 characters wide and its number is padded on the left, to at least 40
    // characters in all. The values depend on the machine, so only their form is checked.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(lines[6 + i].rfind(labels[i], 0), 0u) << lines[6 + i];
        EXPECT_THAT(lines[6 + i].substr(28), MatchesRegex(" *[0-9]+")) << lines[6 + i];
        EXPECT_GE(lines[6 + i].size(), 40u);
    }
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 13, lines.end()),
                ElementsAre("", "Nombre fichiers non fermés : 0", ""));
}

TEST_F(LogTest, TheEndReportCountsWhatIsLeft) {
    void* kept = mem_alloc(64, "kept");
    TolFileHandle file = TolFile_Open("open.txt", kTolFileWrite);
    debug_check_all("leak");
    const std::string text = LogText();
    // The line end in the searched text matters: without it, a count of 10 would match as well.
    EXPECT_NE(text.find("Nombre d'allocations non libérées : 1\n"), std::string::npos);
    EXPECT_NE(text.find("Nombre fichiers non fermés : 1\n"), std::string::npos);
    mem_free(kept, "kept");
    TolFile_Close(file);
}

// Starting clears the counts even while a block and a file are still held. Both are released after
// that reset, so debug_maininit runs once more to leave the counts at their starting values.
TEST_F(LogTest, StartingResetsTheCounts) {
    void* kept = mem_alloc(64, "kept");
    TolFileHandle file = TolFile_Open("open.txt", kTolFileWrite);
    debug_maininit();
    EXPECT_EQ(mem_GetCounters().allocations, 0);
    EXPECT_EQ(TolFile_GetOpenCount(), 0);
    mem_free(kept, "kept");
    TolFile_Close(file);
    debug_maininit();
}

TEST_F(LogTest, QuitTime) {
    debug_log_quit_time();
    // Month and day, an underscore, then hour, minute and second, each in two digits.
    EXPECT_THAT(NewLogLines(), ElementsAre("Quit at: 1225_090507"));
}

} // namespace
