/*
 * Loads small text files in which "[n]" opens entry n and the lines up to the next header are its
 * text, and checks what the table hands back. WriteTable puts the file in a temporary working
 * folder, Load reads it by its bare name, and Lines walks an entry with GetText followed by
 * GetNextLine. The static line rules are checked by themselves as well. The last test covers
 * marks, an ordered list of entry numbers that is saved to a block of bytes and restored from it.
 */
#include "game2/core/text_table.h"

#include "platform/debug_sink.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_files::TempFolder;
using testing_files::WorkingFolder;

// One way to write and read a table: the line end in the file, and the flag handed to the
// TextTable constructor.
struct TableWay {
    const char* name;
    const char* lineEnd;
    bool inMemory;
};
// Other tests pick a way by its index: 0 for CRLF and 2 for LF. The order matters, since the byte
// offset one of them expects depends on the line end.
constexpr TableWay kTableWays[] = {{"CRLF memory", "\r\n", true},
                                   {"CRLF stream", "\r\n", false},
                                   {"LF memory", "\n", true},
                                   {"LF stream", "\n", false}};

class TextTableTest : public ::testing::Test {
protected:
    // Writes the lines as "table.txt" with the way's line ends.
    void WriteTable(const std::vector<std::string>& lines, const TableWay& way) {
        // The last line gets a line end too.
        std::string content;
        for (const std::string& line : lines)
            content += line + way.lineEnd;
        testing_files::WriteFile(folder_.Path() / "table.txt", content);
    }
    // The lines of an entry through GetText and GetNextLine, and the text after the last one.
    static std::vector<std::string> Lines(TextTable& table, std::int32_t entry) {
        // An entry that is absent and one that has no lines both come back as an empty list.
        // Either way the caller's string must be left empty.
        std::vector<std::string> lines;
        MbString line;
        if (!table.GetText(entry, line)) {
            EXPECT_TRUE(line.IsEmpty());
            return lines;
        }
        lines.push_back(line.GetText());
        // GetText opened the entry and gave its first line; each call here gives one more until
        // the entry ends, and the failing call empties the string.
        while (table.GetNextLine(line))
            lines.push_back(line.GetText());
        EXPECT_TRUE(line.IsEmpty());
        return lines;
    }

    // working_ is built from folder_'s path, so folder_ has to be declared first; it is then also
    // destroyed last.
    TempFolder folder_;
    WorkingFolder working_{folder_.Path()};
};

using Strings = std::vector<std::string>;

TEST_F(TextTableTest, EntriesAndTheirLinesInEveryWay) {
    struct Case {
        const char* name;
        Strings file;
        // What Load is to return. It fails for a number that comes twice and for a file without a
        // header.
        bool loads;
        // Entry numbers with the lines expected of them; an empty list stands for an entry that is
        // absent or has no lines.
        std::vector<std::pair<std::int32_t, Strings>> entries;
    };
    const std::string longLine(2000, 'w');
    // What is not a header becomes text: "[12] x" is a line of entry 12, where a second header 12
    // would have failed the load. A number of 19 digits is no header either, so
    // "[0000000000000000003]" falls to entry 2. Numbers from 1024 up are headers outside the
    // table: they end the entry before them and their lines are dropped, as "b" and "c" after
    // "[2000]".
    const Case cases[] = {
        {"entries, comments, blanks",
         {"[3]", "; note", "  hello", "", "world", "[7]", "x"},
         true,
         {{3, {"hello", "world"}}, {7, {"x"}}, {5, {}}}},
        {"an entry twice", {"[3]", "a", "[3]", "b"}, false, {}},
        {"header with blanks and comment",
         {"[ 12 ] ; comment", "t", "[4]\t// c", "u"},
         true,
         {{12, {"t"}}, {4, {"u"}}}},
        {"no header with text behind", {"[12]", "a", "[12] x", "b"}, true, {{12, {"a", "[12] x", "b"}}}},
        {"no header at all", {"text", "; comment"}, false, {}},
        {"18 and 19 digits",
         {"[1]", "a", "[000000000000000002]", "b", "[0000000000000000003]", "c"},
         true,
         {{1, {"a"}}, {2, {"b", "[0000000000000000003]", "c"}}, {3, {}}}},
        {"1023 and 1024",
         {"[1024]", "lost", "[1023]", "last", "[0]", "first"},
         true,
         {{1023, {"last"}}, {0, {"first"}}}},
        {"a header past the table ends the entry",
         {"[5]", "a", "[2000]", "b", "c", "[6]", "d"},
         true,
         {{5, {"a"}}, {6, {"d"}}}},
        {"lines before the first header", {"x", "; c", "[1]", "y"}, true, {{1, {"y"}}}},
        {"comments between lines",
         {"[8]", "\t// c", "  ;c", "one", "", "\t two"},
         true,
         {{8, {"one", "two"}}}},
        {"empty entry", {"[9]", "; nothing", "[10]", "z"}, true, {{9, {}}, {10, {"z"}}}},
        {"a long line read whole", {"[1]", longLine, "after"}, true, {{1, {longLine, "after"}}}},
    };
    for (const TableWay& way : kTableWays)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ": " + c.name);
            WriteTable(c.file, way);
            // A new table for each case, so nothing carries over from the one before.
            TextTable table(way.inMemory);
            ASSERT_EQ(table.Load("table.txt"), c.loads);
            for (const auto& [entry, lines] : c.entries)
                EXPECT_EQ(Lines(table, entry), lines) << entry;
        }
}

TEST_F(TextTableTest, GetTextStringAndMissingFiles) {
    WriteTable({"[3]", "hello", "world"}, kTableWays[0]);
    TextTable table;
    // The failed load leaves the object usable: the next one, on the same table, succeeds.
    EXPECT_FALSE(table.Load("missing.txt"));
    // The file was written as "table.txt", so the name is matched without regard to case.
    ASSERT_TRUE(table.Load(MbString("TABLE.TXT")));
    // Gives the first line alone, though the entry has two.
    EXPECT_EQ(table.GetTextString(3), "hello");
    EXPECT_EQ(table.GetTextString(4), "");
    EXPECT_EQ(table.GetTextString(-1), "");
    EXPECT_EQ(table.GetTextString(5000), "");
    MbString line;
    // After lookups that found nothing there is no line to go on with.
    EXPECT_FALSE(table.GetNextLine(line));
    // Reads of another entry in between start that entry over.
    ASSERT_TRUE(table.GetText(3, line));
    EXPECT_TRUE(table.GetNextLine(line));
    EXPECT_EQ(line, "world");
    EXPECT_FALSE(table.GetNextLine(line));
}

// A text asked for that the file lacks, or whose entry holds no line, is named once; numbers outside the
// table and a table that never loaded say nothing.
TEST_F(TextTableTest, ATextTheFileLacksIsNamedOnce) {
    // Entry 3 has a text, while entry 4 has a header but no line that counts.
    WriteTable({"[3]", "hello", "[4]", "; only a comment"}, kTableWays[2]);
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    TextTable unloaded;
    unloaded.GetTextString(7);
    TextTable table;
    ASSERT_TRUE(table.Load("table.txt"));
    // 7 and 4 are told at their first request and silent at the second; 3 has its text, and -1 and
    // 5000 lie outside the table.
    for (const std::int32_t entry : {3, 7, 4, 7, -1, 5000, 4})
        table.GetTextString(entry);
    // Put back before told goes out of scope, as the sink refers to it.
    platform::SetDebugSink(previous);
    EXPECT_EQ(told,
              "Warning: text file table.txt has no text [7]\nWarning: text file table.txt has no text [4]\n");
}

// A byte no text holds (a flipped bit, a binary file in its place) is named with its place, and the table
// loads as it is.
TEST_F(TextTableTest, AByteNoTextHoldsIsNamed) {
    // "[3]" and its CRLF take 5 bytes and "hel" another 3, so the bad byte is at offset 8, counted
    // from 0. The escape ends after 01 because "l" is no hexadecimal digit.
    WriteTable({"[3]", "hel\x01lo", "[4]", "world"}, kTableWays[0]);
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    TextTable table;
    ASSERT_TRUE(table.Load("table.txt"));
    platform::SetDebugSink(previous);
    EXPECT_EQ(told,
              "Warning: text file table.txt cannot be read: byte 0x01 at offset 8 (line 2) is not text\n");
    EXPECT_EQ(table.GetTextString(4), "world");
}

TEST_F(TextTableTest, LineRules) {
    struct Case {
        const char* text;
        bool comment;
        // -1 means no header, which is why "[-1]" and plain text give the same answer.
        std::int64_t header;
    };
    // Blanks may stand around the brackets and the number but not inside the number, and a comment
    // may follow the bracket directly. A single "/" starts no comment, so it spoils the header
    // before it. 18 digits are the most taken, which keeps the value well within 64 bits:
    // 999999999999999999 passes and one more does not.
    const Case cases[] = {
        {"", true, -1},
        {" \t ", true, -1},
        {"  ; x", true, -1},
        {"\t//x", true, -1},
        {"/ x", false, -1},
        {"[1]", false, 1},
        {" [ 42 ]  ", false, 42},
        {"[7];", false, 7},
        {"[7] //", false, 7},
        {"[7] /", false, -1},
        {"[]", false, -1},
        {"[-1]", false, -1},
        {"[1 2]", false, -1},
        {"[12", false, -1},
        {"x[1]", false, -1},
        {"[\t5\t]", false, 5},
        {"[999999999999999999]", false, 999999999999999999},
        {"[1000000000000000000]", false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextTable::IsCommentLine(c.text), c.comment) << c.text;
        EXPECT_EQ(TextTable::ParseEntryHeader(c.text), c.header) << c.text;
    }
}

TEST_F(TextTableTest, MarksAndTheMarksBlock) {
    std::vector<std::string> lines;
    for (int i = 0; i < 1024; ++i) {
        lines.push_back("[" + std::to_string(i) + "]");
        lines.push_back("text " + std::to_string(i));
    }
    lines.erase(lines.begin() + 8, lines.begin() + 10); // no entry 4
    WriteTable(lines, kTableWays[0]);
    TextTable table;
    // Marks to set while loading; -1 ends the list.
    const std::int32_t initial[] = {7, 1023, -1};
    ASSERT_TRUE(table.Load("table.txt", initial));
    EXPECT_TRUE(table.IsMarked(7));
    EXPECT_TRUE(table.IsMarked(1023));
    std::vector<std::int32_t> marks;
    ASSERT_TRUE(table.GetMarks(marks));
    // Marks given at load answer IsMarked but are not in the list GetMarks returns, which here is
    // the closing -1 alone.
    EXPECT_EQ(marks, (std::vector<std::int32_t>{-1}));

    // A number without an entry in the file is refused like one outside the table.
    EXPECT_FALSE(table.Mark(4));
    EXPECT_FALSE(table.Mark(1024));
    EXPECT_FALSE(table.Mark(-1));
    EXPECT_TRUE(table.Mark(9));
    EXPECT_TRUE(table.Mark(5));
    // Marking again succeeds but adds nothing: below, 9 is listed once, at its first place.
    EXPECT_TRUE(table.Mark(9));
    table.GetMarks(marks);
    EXPECT_EQ(marks, (std::vector<std::int32_t>{9, 5, -1}));
    // Four bytes for the count and four for each mark: 4 + 2 * 4 = 12. The closing -1 is not
    // stored.
    EXPECT_EQ(table.GetMarksSaveSize(), 12);
    std::vector<std::uint8_t> block;
    ASSERT_TRUE(table.SaveMarks(block));
    // The count, then the numbers in the order they were marked, each as 32 bits with the low byte
    // first.
    EXPECT_EQ(block, (std::vector<std::uint8_t>{2, 0, 0, 0, 9, 0, 0, 0, 5, 0, 0, 0}));

    table.ClearMarks();
    table.GetMarks(marks);
    EXPECT_EQ(marks, (std::vector<std::int32_t>{-1}));
    EXPECT_FALSE(table.IsMarked(9));
    ASSERT_TRUE(table.RestoreMarks(block.data(), 12));
    EXPECT_TRUE(table.IsMarked(9));
    EXPECT_TRUE(table.IsMarked(5));
    // 7 was marked at load and is not in the block, so it is no longer marked.
    EXPECT_FALSE(table.IsMarked(7));
    table.GetMarks(marks);
    EXPECT_EQ(marks, (std::vector<std::int32_t>{9, 5, -1}));

    // Refused blocks change nothing: every cut length, a count of 1025, numbers -1 and 1024.
    const auto refused = [&](const std::vector<std::uint8_t>& bad, std::int32_t length) {
        EXPECT_FALSE(table.RestoreMarks(bad.data(), length)) << length;
        std::vector<std::int32_t> after;
        table.GetMarks(after);
        EXPECT_EQ(after, (std::vector<std::int32_t>{9, 5, -1}));
        EXPECT_TRUE(table.IsMarked(9));
    };
    for (std::int32_t length = 0; length < 12; ++length)
        refused(block, length);
    // One byte too many is refused as well: the length must be exactly what the count calls for.
    std::vector<std::uint8_t> longer = block;
    longer.push_back(0);
    refused(longer, 13);
    // The length agrees with the count here, so the count itself is what is out of range. 1025 is
    // 0x0401, stored as the bytes 1 and 4.
    std::vector<std::uint8_t> many(4 + 4 * 1025, 0);
    many[0] = 1025 & 0xff;
    many[1] = 1025 >> 8;
    refused(many, static_cast<std::int32_t>(many.size()));
    refused({1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}, 8);
    // The bytes 0, 4, 0, 0 make 1024, the first number past the table.
    refused({1, 0, 0, 0, 0, 4, 0, 0}, 8);
    refused({0xff, 0xff, 0xff, 0xff}, 4);
    EXPECT_FALSE(table.RestoreMarks(nullptr, 4));

    // A full list of 1024 and an empty one come back.
    std::vector<std::uint8_t> full(4 + 4 * 1024, 0);
    // The count 1024 is 0x0400, so its second byte is 4 and the others stay 0.
    full[1] = 4;
    for (int i = 0; i < 1024; ++i) {
        full[4 + 4 * i] = static_cast<std::uint8_t>(i & 0xff);
        full[5 + 4 * i] = static_cast<std::uint8_t>(i >> 8);
    }
    // The block holds every number from 0 to 1023, so also 4, which has no entry in this file:
    // unlike Mark, restoring takes it, and the size below counts it.
    ASSERT_TRUE(table.RestoreMarks(full.data(), static_cast<std::int32_t>(full.size())));
    EXPECT_EQ(table.GetMarksSaveSize(), 4100);
    ASSERT_TRUE(table.RestoreMarks(std::vector<std::uint8_t>(4, 0).data(), 4));
    EXPECT_EQ(table.GetMarksSaveSize(), 4);

    // A mark list at load with 1024 in it fails the load.
    TextTable other;
    const std::int32_t past[] = {3, 1024, -1};
    EXPECT_FALSE(other.Load("table.txt", past));
}

} // namespace
