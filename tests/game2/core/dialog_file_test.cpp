/*
 * Checks how a dialogue text file is split into named entries and read back by name. Each test
 * writes a small file into a temporary folder, opens it by a relative name and compares entry
 * count, texts or warnings with fixed answers. Two of the tests also query an object whose file
 * does not exist.
 */
#include "game2/core/dialog_file.h"

#include "platform/debug_sink.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_files::TempFolder;

std::string Join(const std::vector<std::string>& lines, const char* end) {
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

const std::vector<std::string> kLines = {
    "lost line before any header",
    "[Alpha]",
    "; a comment",
    "  A  ",
    "",
    "// another comment",
    "B",
    "[ Empty ]",
    "",
    "A",
    "[VeryLongEntryNameOver15]",
    "long",
    "[alpha]",
    "second alpha",
    "[Last]",
    "end of file",
};

TEST(DialogFileTest, EntriesOverCrLfAndLf) {
    struct Case {
        const char* name;
        const char* text;
    };
    // Lookup ignores case and the first of two equal names wins, so "second alpha" is never
    // returned. Names are cut to 15 characters: the long header is found as "VeryLongEntryNa" but
    // not by its full spelling. The blank line between A and B adds nothing, while the one right
    // under "[ Empty ]" gives a leading "\n".
    const Case cases[] = {
        {"Alpha", "A\nB"},
        {"ALPHA", "A\nB"},
        {"alpha", "A\nB"},
        {"Empty", "\nA"},
        {"VeryLongEntryNa", "long"},
        {"VeryLongEntryNameOver15", ""},
        {"Last", "end of file"},
        {"Missing", ""},
        {"", ""},
    };
    for (const char* end : {"\r\n", "\n"}) {
        TempFolder folder;
        testing_files::WorkingFolder inside(folder.Path());
        testing_files::WriteFile("Nelom.dlg", Join(kLines, end));
        DialogFile file;
        ASSERT_TRUE(file.Open("Nelom.dlg"));
        // The second "[alpha]" counts although no lookup by name reaches it: Alpha, Empty,
        // VeryLongEntryNa, alpha, Last.
        EXPECT_EQ(file.GetCount(), 5);
        EXPECT_STREQ(file.GetName(2), "VeryLongEntryNa");
        for (const Case& c : cases)
            EXPECT_EQ(std::string(file.GetText(c.name).GetText()), c.text)
                << c.name << " with " << (end[0] == '\r' ? "CR-LF" : "LF");
        // The text is read again each time: asking twice gives the same.
        EXPECT_EQ(std::string(file.GetText("alpha").GetText()), "A\nB");
    }
}

// An entry asked for that the file lacks (a goto's, or one past where the file was cut) is named once;
// a file that never opened says nothing.
TEST(DialogFileTest, AnEntryTheFileLacksIsNamedOnce) {
    TempFolder folder;
    testing_files::WorkingFolder inside(folder.Path());
    testing_files::WriteFile("Nelom.dlg", "[HR01]\nHello\n[GU01]\nWho go");
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    DialogFile file;
    ASSERT_TRUE(file.Open("Nelom.dlg"));
    // "gu01" matches GU01, the second GU02 is not reported again, and the empty name gives no
    // warning, which leaves two lines.
    for (const char* name : {"HR01", "GU02", "gu01", "GU02", "HR02", ""})
        file.GetText(name);
    DialogFile missing;
    missing.Open("absent.dlg");
    missing.GetText("HR01");
    // The sink holds a reference to told, so the previous one goes back before told is destroyed.
    platform::SetDebugSink(previous);
    EXPECT_EQ(told, "Warning: dialogue file Nelom.dlg has no entry [GU02]\n"
                    "Warning: dialogue file Nelom.dlg has no entry [HR02]\n");
}

TEST(DialogFileTest, HeaderCountLimitAndMissingFile) {
    for (int headers : {2047, 2048}) {
        TempFolder folder;
        std::string text;
        for (int i = 0; i < headers; ++i)
            text += "[E" + std::to_string(i) + "]\r\nline " + std::to_string(i) + "\r\n";
        testing_files::WorkingFolder inside(folder.Path());
        testing_files::WriteFile("Nelom.dlg", text);
        DialogFile file;
        // One header more than 2047 makes Open return false, yet the count and the entries stay
        // readable.
        EXPECT_EQ(file.Open("Nelom.dlg"), headers == 2047) << headers;
        EXPECT_EQ(file.GetCount(), headers);
        EXPECT_EQ(std::string(file.GetText("E2046").GetText()), "line 2046");
    }
    DialogFile missing;
    EXPECT_FALSE(missing.Open("no such folder/Nelom.dlg"));
    EXPECT_FALSE(missing.Seek("Alpha"));
    EXPECT_TRUE(missing.GetText("Alpha").IsEmpty());
    missing.Close();
}

} // namespace
