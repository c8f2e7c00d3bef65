/*
 * Exercises DataFile against real files in a temporary folder: the same content is read as text or
 * binary, from a stream or from memory, and then written, appended and moved to memory. The table
 * of line reads runs each row through a shared reading loop that checks every step against the
 * expected bytes, then compares a compact record of lines and positions. Debug sink, trace sink,
 * allocation failures, mounted discs and the data disc folder live outside the DataFile under
 * test, so a test that sets one puts it back before it ends. The last tests check the text scan
 * and the trace output, which need no folder.
 */
#include "game2/core/data_file.h"

#include "game2/core/trace.h"
#include "platform/debug_sink.h"
#include "platform/disc_drives.h"
#include "platform/memory.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_files::ReadFile;
using testing_files::ScopedEnvironment;
using testing_files::TempFolder;
using testing_files::WorkingFolder;
using testing_files::WriteFile;

class DataFileTest : public ::testing::Test {
protected:
    TempFolder folder_;
    // Must stay declared after folder_: members are built in declaration order and this
    // initializer reads the folder's path. Destruction runs the other way round, so this one ends
    // before the folder does.
    WorkingFolder working_{folder_.Path()};
};

struct Way {
    // Also the key looked up in a row's list of ways, so it must match the spelling used there.
    const char* name;
    std::int32_t flags;
};
// First letter: T with OpenText, B without. Second letter: M with OpenInMemory, S without.
constexpr Way kWays[] = {
    {"TS", DataFile::OpenRead | DataFile::OpenText},
    {"TM", DataFile::OpenRead | DataFile::OpenText | DataFile::OpenInMemory},
    {"BS", DataFile::OpenRead},
    {"BM", DataFile::OpenRead | DataFile::OpenInMemory},
};

// The lines as "line@position" after each, with C escapes for CR and LF.
std::string Shown(const std::string& line, std::int32_t position) {
    std::string shown;
    // Escaping keeps CR and LF visible, since a binary line may hold an LF and a text line a CR:
    // "b", LF, "c" read up to position 7 shows as b\nc@7.
    for (char c : line)
        shown += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    return shown + "@" + std::to_string(position);
}

// Reads every line and checks that each line and its line end are the next bytes of the data read
// (the file, or the memory copy of a text file: CR-LF pairs as LF).
std::string ReadAllLines(DataFile& file, std::int32_t n, bool asString, const std::string& data) {
    // Works by position: the bytes between two Tell() results must be the returned line followed
    // by at most one line end, so nothing is skipped or read twice. The caller passes n == -1 only
    // with asString.
    std::string shown;
    std::int32_t before = file.Tell();
    // ReadLine stores up to n characters and a terminator, hence n + 1. The size of 1 merely keeps
    // the vector from being empty when the string form is used.
    std::vector<char> buffer(n > 0 ? n + 1 : 1);
    for (;;) {
        std::string line;
        if (asString) {
            // A marker that shows what a failed read does to its target: with n == -1 the text
            // comes back empty, with a limit it is left alone. The char buffer form below empties
            // its buffer instead.
            MbString text("unchanged");
            const bool read = file.ReadLine(text, n);
            if (!read) {
                EXPECT_STREQ(text.GetText(), n == -1 ? "" : "unchanged");
                break;
            }
            line = text.GetText();
        } else {
            if (file.ReadLine(buffer.data(), n) == nullptr) {
                EXPECT_STREQ(buffer.data(), "");
                break;
            }
            line = buffer.data();
        }
        const std::int32_t after = file.Tell();
        // The end is reported as soon as the last byte is taken, not after a further read has
        // failed.
        EXPECT_EQ(file.IsEof(), after == std::int32_t(data.size()));
        const std::string taken = data.substr(before, after - before);
        EXPECT_EQ(taken.substr(0, line.size()), line);
        // For "ab" CR LF read from 0 to 4, taken is four bytes, line is "ab" and end is CR LF. The
        // end is empty when the limit cut the line or the data stopped without a line end.
        const std::string end = taken.substr(line.size());
        EXPECT_TRUE(end == "" || end == "\n" || end == "\r" || end == "\r\n") << Shown(end, after);
        shown += (shown.empty() ? "" : " ") + Shown(line, after);
        before = after;
    }
    // The read that failed must not have moved the position.
    EXPECT_EQ(file.Tell(), before);
    EXPECT_TRUE(file.IsEof());
    return shown;
}

// Builds the data a text file holds in memory. A CR is dropped only when an LF follows; a lone CR
// stays. The "mixed" content shrinks from 10 bytes to 8 this way.
std::string Translated(const std::string& raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            out += raw[i];
    return out;
}

// The rows pin down what ends a line: in text mode an LF, with a CR before it removed, while a
// lone CR is content; in binary mode a CR, with an LF after it taken too, while a lone LF is
// content. A line end beyond the limit waits for the next read: "abcd" CR LF with n = 4 gives
// "abcd" at 4, then an empty line at 6.
TEST_F(DataFileTest, LinesOfEveryKindOfFileInTheFourWays) {
    const std::string kX50(50, 'x'), kX100(100, 'x'), kX150(150, 'x');
    const struct {
        const char* file;
        std::string content;
        const char* ways;
        // The most characters one ReadLine returns, or -1 for no limit.
        std::int32_t n;
        std::string lines;
    } rows[] = {
        {"crlf", "ab\r\ncd\r\n", "TS BS BM", 4, "ab@4 cd@8"},
        {"crlf", "ab\r\ncd\r\n", "TM", 4, "ab@3 cd@6"},
        {"crlf", "ab\r\ncd\r\n", "TS BS BM", -1, "ab@4 cd@8"},
        {"lf", "ab\ncd\n", "TS TM", 4, "ab@3 cd@6"},
        {"lf", "ab\ncd\n", "BS BM", 4, "ab\\nc@4 d\\n@6"},
        {"lf", "ab\ncd\n", "BS BM", -1, "ab\\ncd\\n@6"},
        {"cr", "ab\rcd\r", "TS TM", 4, "ab\\rc@4 d\\r@6"},
        {"cr", "ab\rcd\r", "TS TM", -1, "ab\\rcd\\r@6"},
        {"cr", "ab\rcd\r", "BS BM", 4, "ab@3 cd@6"},
        {"mixed", "a\r\nb\nc\rd\r\n", "TS", 4, "a@3 b@5 c\\rd@10"},
        {"mixed", "a\r\nb\nc\rd\r\n", "TS", -1, "a@3 b@5 c\\rd@10"},
        {"mixed", "a\r\nb\nc\rd\r\n", "TM", 4, "a@2 b@4 c\\rd@8"},
        {"mixed", "a\r\nb\nc\rd\r\n", "BS BM", 4, "a@3 b\\nc@7 d@10"},
        {"mixed", "a\r\nb\nc\rd\r\n", "BS BM", -1, "a@3 b\\nc@7 d@10"},
        {"no end", "a\r\nb", "TS BS BM", 4, "a@3 b@4"},
        {"no end", "a\r\nb", "TM", 4, "a@2 b@3"},
        {"empty", "", "TS TM BS BM", 4, ""},
        {"empty", "", "TS TM BS BM", -1, ""},
        {"long", "abcdefghij\r\nk", "TS BS BM", 4, "abcd@4 efgh@8 ij@12 k@13"},
        {"long", "abcdefghij\r\nk", "TS BS BM", -1, "abcdefghij@12 k@13"},
        {"long", "abcdefghij\r\nk", "TM", 4, "abcd@4 efgh@8 ij@11 k@12"},
        {"long", "abcdefghij\r\nk", "TM", -1, "abcdefghij@11 k@12"},
        {"exactly n", "abcd\r\n", "TS BS", 4, "abcd@4 @6"},
        {"longer than a read", kX150 + "\r\nz", "TS BS BM", 100, kX100 + "@100 " + kX50 + "@152 z@153"},
        {"longer than a read", kX150 + "\r\nz", "TM", 100, kX100 + "@100 " + kX50 + "@151 z@152"},
        {"longer than a read", kX150 + "\r\nz", "TS BS BM", -1, kX150 + "@152 z@153"},
        {"longer than a read", kX150 + "\r\nz", "TM", -1, kX150 + "@151 z@152"},
    };
    for (const auto& row : rows) {
        WriteFile(folder_.Path() / "lines.txt", row.content);
        for (const Way& way : kWays) {
            // A substring search is enough because the two-letter names are separated by spaces.
            if (std::string(row.ways).find(way.name) == std::string::npos)
                continue;
            // Only text held in memory is translated up front, so its size and positions count
            // folded line ends. A text stream still reports raw file offsets.
            const bool textMemory =
                way.flags == (DataFile::OpenRead | DataFile::OpenText | DataFile::OpenInMemory);
            const std::string data = textMemory ? Translated(row.content) : row.content;
            const std::string what = std::string(row.file) + " " + way.name + " n=" + std::to_string(row.n);
            for (bool asString : {false, true}) {
                // No limit is tried only with the string form, which can grow; a char buffer has a
                // fixed size.
                if (row.n == -1 && !asString)
                    continue;
                // The name differs in case from the file written above, so the open also has to
                // match names regardless of case.
                DataFile file("LINES.TXT", way.flags);
                ASSERT_TRUE(file.IsOpen()) << what;
                EXPECT_EQ(file.IsInMemory(), (way.flags & DataFile::OpenInMemory) != 0);
                EXPECT_EQ(file.GetSize(), std::int32_t(data.size())) << what;
                EXPECT_EQ(ReadAllLines(file, row.n, asString, data), row.lines)
                    << what << (asString ? " string" : "");
            }
        }
    }
}

TEST_F(DataFileTest, MemoryFiles) {
    WriteFile(folder_.Path() / "m.bin", "0123456789");
    DataFile file("m.bin", DataFile::OpenRead | DataFile::OpenInMemory);
    ASSERT_TRUE(file.IsInMemory());
    // The second argument is the origin: 0 the start, 1 the current position, 2 the end. In memory
    // a target must lie on an existing byte, here 0 to 9. Thus the end itself, 10, is refused, as
    // are 3 - 4 and 8 + 2, and a refused seek returns -1 and leaves the position alone.
    EXPECT_EQ(file.Seek(3, 0), 3);
    EXPECT_EQ(file.Seek(0, 2), -1);
    EXPECT_EQ(file.Tell(), 3);
    EXPECT_EQ(file.Seek(-4, 1), -1);
    EXPECT_EQ(file.Seek(1, 3), -1);
    EXPECT_EQ(file.Tell(), 3);
    EXPECT_EQ(file.Seek(9, 0), 9);
    EXPECT_EQ(file.Seek(-2, 2), 8);
    EXPECT_EQ(file.Seek(2, 1), -1);
    EXPECT_EQ(file.Seek(1, 1), 9);
    char bytes[8] = {};
    // One byte is left after position 9, so a request for 8 returns 1, and the next returns 0.
    EXPECT_EQ(file.Read(bytes, 8), 1);
    EXPECT_TRUE(file.IsEof());
    EXPECT_EQ(file.Read(bytes, 8), 0);
    EXPECT_EQ(file.Write("x", 1), 0);
    EXPECT_EQ(file.Printf("x"), 0);
    // Already in memory counts as success.
    EXPECT_TRUE(file.LoadIntoMemory());

    // Memory and writing together are refused, and the file is left closed.
    EXPECT_FALSE(file.Open("m.bin", DataFile::OpenWrite | DataFile::OpenInMemory));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Open("missing", DataFile::OpenRead | DataFile::OpenInMemory));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadFile(folder_.Path() / "m.bin"), "0123456789");

    // Moved to memory later, the position stays; in text mode it stays inside the shorter data.
    WriteFile(folder_.Path() / "t.txt", "a\r\nb\r\nc\r\n");
    ASSERT_TRUE(file.Open("t.txt", DataFile::OpenRead | DataFile::OpenText));
    MbString line;
    EXPECT_TRUE(file.ReadLine(line, -1));
    // A raw offset: "a", CR and LF have been taken.
    EXPECT_EQ(file.Tell(), 3);
    EXPECT_TRUE(file.LoadIntoMemory());
    EXPECT_TRUE(file.IsInMemory());
    EXPECT_EQ(file.GetSize(), 6);
    // The offset is kept as a number, not mapped to the same character: 3 stood before "b" in the
    // raw bytes and stands after it in the folded ones.
    EXPECT_EQ(file.Tell(), 3);
    EXPECT_TRUE(file.Open("t.txt", DataFile::OpenRead | DataFile::OpenText | DataFile::OpenAppend));
    EXPECT_EQ(file.Tell(), 9);
    EXPECT_TRUE(file.IsEof());
    EXPECT_TRUE(file.LoadIntoMemory());
    // The raw end, 9, lies past the 6 folded bytes, so the position is brought back to the new
    // end.
    EXPECT_EQ(file.Tell(), 6);
    EXPECT_TRUE(file.IsEof());
    EXPECT_FALSE(file.ReadLine(line, -1));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsInMemory());
}

// A file past what a 32-bit size can say (a face of 2 GB: a picture followed by zeros, as a sparse file
// here) is refused by every reader; it is named with its size and the largest the game reads, once.
TEST_F(DataFileTest, AFileTooLargeToReadIsNamedWithItsSize) {
    WriteFile(folder_.Path() / "big.jpg", std::string("\xFF\xD8\xFF\xE0", 4));
    // 1 << 31 is 2147483648, one more than a signed 32-bit size can hold. The shift is done in
    // uintmax_t because the value does not fit an int either.
    std::filesystem::resize_file(folder_.Path() / "big.jpg", std::uintmax_t{1} << 31);
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        DataFile file;
        // Refusal may take either form: the open fails, or it succeeds and the size reads -1.
        if (file.Open("big.jpg", way.flags)) {
            EXPECT_EQ(file.GetSize(), -1);
        }
    }
    // The sink holds a reference to told, so it must be replaced before told goes out of scope.
    // Nothing in the loop returns early, so this line is reached.
    platform::SetDebugSink(previous);
    // Served from memory, it is past the most a file read whole can hold as well: named once all the same.
    EXPECT_EQ(told, "Warning: big.jpg holds 2147483648 bytes, more than the 2147483647 the game reads of a "
                    "file: it is not read\n");
}

TEST_F(DataFileTest, ClosedFile) {
    DataFile file;
    char buffer[8] = "x";
    MbString line("x"), path("x");
    EXPECT_FALSE(file.IsOpen());
    // A closed file counts as being at its end, so a loop that reads until the end stops at once.
    EXPECT_TRUE(file.IsEof());
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.GetSize(), -1);
    EXPECT_EQ(file.Read(buffer, 4), 0);
    EXPECT_EQ(file.ReadLine(buffer, 4), nullptr);
    EXPECT_FALSE(file.ReadLine(line, -1));
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_EQ(file.Write("x", 1), 0);
    EXPECT_EQ(file.Printf("%d", 1), 0);
    EXPECT_FALSE(file.GetPath(path));
    EXPECT_FALSE(file.LoadIntoMemory());
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Open(nullptr, DataFile::OpenRead));
    // Reading and writing without OpenAppend does not create a missing file; with OpenAppend it
    // does, as WritingModes shows.
    EXPECT_FALSE(file.Open("missing", DataFile::OpenRead | DataFile::OpenWrite));
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(DataFileTest, DataDiscRetry) {
    TempFolder disc;
    WriteFile(disc.Path() / "DATA" / "nelom.msg", "from the disc\r\n");
    WriteFile(folder_.Path() / "Data" / "here.msg", "here\r\n");
    // Held by pointer so that the variable can be undone before the closing mount at the end of
    // the test, rather than at the end of the scope.
    auto drives = std::make_unique<ScopedEnvironment>(platform::kDiscDrivesVariable, disc.Path().string());
    platform::MountDiscDrives();
    SetDataDiscFolder("d:\\");

    DataFile file;
    MbString path, line;
    ASSERT_TRUE(file.Open("Data\\Nelom.msg", DataFile::OpenRead | DataFile::OpenText));
    EXPECT_TRUE(file.GetPath(path));
    // The path is the disc folder joined to the name as it was asked for, not as spelled on the
    // disc. A file found in the working folder keeps its name without a prefix.
    EXPECT_STREQ(path.GetText(), "d:\\Data\\Nelom.msg");
    EXPECT_TRUE(file.ReadLine(line, -1));
    EXPECT_STREQ(line.GetText(), "from the disc");
    ASSERT_TRUE(file.Open("Data\\Here.msg", DataFile::OpenRead));
    EXPECT_TRUE(file.GetPath(path));
    EXPECT_STREQ(path.GetText(), "Data\\Here.msg");
    EXPECT_FALSE(file.Open("Data\\None.msg", DataFile::OpenRead));
    EXPECT_FALSE(file.GetPath(path));

    // A path of any length is kept whole.
    std::string deep, deepOnDisk;
    // Thirty folders of 10 characters and an 8-character file name make 308, more than the 260 of
    // the Windows MAX_PATH. The same path is built twice, with backslashes for the game and
    // slashes for the disk.
    for (int i = 0; i < 30; ++i) {
        deep += "folder" + std::to_string(100 + i) + "\\";
        deepOnDisk += "folder" + std::to_string(100 + i) + "/";
    }
    deep += "file.txt";
    WriteFile(disc.Path() / (deepOnDisk + "file.txt"), "x");
    ASSERT_TRUE(file.Open(deep.c_str(), DataFile::OpenRead));
    EXPECT_TRUE(file.GetPath(path));
    EXPECT_EQ(std::string(path.GetText()), "d:\\" + deep);

    SetDataDiscFolder("");
    EXPECT_FALSE(file.Open("Data\\Nelom.msg", DataFile::OpenRead));
    // The variable goes first, then the drives are mounted again without it, so later tests do not
    // see this disc.
    drives.reset();
    platform::MountDiscDrives();
}

TEST_F(DataFileTest, WritingModes) {
    DataFile file;
    ASSERT_TRUE(file.Open("w.txt", DataFile::OpenWrite | DataFile::OpenText));
    // The results count the characters handed in, not the bytes stored: two calls return 3 each,
    // yet each LF gains a CR in text mode, so the position is 8.
    EXPECT_EQ(file.Write("a\nb", 3), 3);
    EXPECT_EQ(file.Printf("%d\n", 12), 3);
    EXPECT_EQ(file.Tell(), 8);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(folder_.Path() / "w.txt"), "a\r\nb12\r\n");

    ASSERT_TRUE(file.Open("w.txt", DataFile::OpenWrite | DataFile::OpenAppend));
    // Opened without OpenText this time, so the LF is stored as it is.
    EXPECT_EQ(file.Write("c\n", 2), 2);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(folder_.Path() / "w.txt"), "a\r\nb12\r\nc\n");

    // Reading with append stands at the end.
    ASSERT_TRUE(file.Open("w.txt", DataFile::OpenRead | DataFile::OpenAppend));
    EXPECT_EQ(file.Tell(), 10);
    EXPECT_EQ(file.Write("x", 1), 0);

    // Reading and appending creates the file and reads it.
    ASSERT_TRUE(file.Open("new.txt", DataFile::OpenRead | DataFile::OpenWrite | DataFile::OpenAppend |
                                         DataFile::OpenText));
    EXPECT_EQ(file.Printf("first\nsecond\n"), 13);
    // Writing has left the position at the end, so it must go back to the start before the lines
    // can be read.
    EXPECT_EQ(file.Seek(0, 0), 0);
    MbString line;
    EXPECT_TRUE(file.ReadLine(line, -1));
    EXPECT_STREQ(line.GetText(), "first");
    EXPECT_TRUE(file.ReadLine(line, 100));
    EXPECT_STREQ(line.GetText(), "second");
    EXPECT_FALSE(file.ReadLine(line, 100));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(folder_.Path() / "new.txt"), "first\r\nsecond\r\n");

    // Reading and writing in place.
    ASSERT_TRUE(file.Open("new.txt", DataFile::OpenRead | DataFile::OpenWrite));
    EXPECT_EQ(file.Seek(2, 0), 2);
    // Opening for reading and writing keeps the old content: only bytes 2 and 3 change.
    EXPECT_EQ(file.Write("RS", 2), 2);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(folder_.Path() / "new.txt"), "fiRSt\r\nsecond\r\n");
}

TEST_F(DataFileTest, PrintfOfAnyLengthAndOutOfMemory) {
    DataFile file("p.txt", DataFile::OpenWrite);
    const std::string text(10000, 'p');
    // 10000 + 10000 + 1 characters, so no fixed-size buffer may cut the result.
    EXPECT_EQ(file.Printf("%s%s%c", text.c_str(), text.c_str(), '!'), 20001);
    platform::FailNextAllocations(1);
    // With no memory the call returns 0 and writes nothing; the file compared below has no trace
    // of "lost".
    EXPECT_EQ(file.Printf("%s", "lost"), 0);
    // Clears any failure still pending, so that it cannot strike an unrelated allocation.
    platform::FailNextAllocations(0);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(folder_.Path() / "p.txt"), text + text + "!");

    platform::FailNextAllocations(1);
    EXPECT_FALSE(file.Open("p.txt", DataFile::OpenRead | DataFile::OpenInMemory));
    platform::FailNextAllocations(0);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(DataFileTest, StreamReadsInBlocks) {
    std::string big;
    while (big.size() < (1 << 20))
        big += "line " + std::to_string(big.size()) + " of the message file\r\n";
    WriteFile(folder_.Path() / "big.txt", big);
    DataFile file("big.txt", DataFile::OpenRead | DataFile::OpenText);
    // The counter runs on across files, so only the difference is used; it is taken after the open
    // to count the reading alone.
    const std::uint64_t before = platform::StreamSystemReads();
    char buffer[257];
    int lines = 0;
    while (file.ReadLine(buffer, 256) != nullptr)
        ++lines;
    const std::uint64_t reads = platform::StreamSystemReads() - before;
    EXPECT_GT(lines, 20000);
    // The file is just over 1 MiB, which is about 256 reads of 4096 bytes. The limit of 300 leaves
    // a little room, while a system read per line would need over 20000.
    EXPECT_LE(reads, 300u) << "lines " << lines;
}

// A text file's first byte that no text holds is told with its offset and line; line ends of any of the
// four kinds count once.
TEST(DataFileText, TheFirstByteThatIsNoTextIsTold) {
    const struct {
        // A std::string, so that zero bytes can be part of the content and are counted in its
        // size.
        std::string bytes;
        const char* told; // "" for text
    } cases[] = {
        {"[Village]\r\n:init\r\n\tset A = 1\r\n\x1a", ""},
        {"caf\xe9 \"\xab\xbb\"\n", ""},
        {std::string(4, '\0'), "byte 0x00 at offset 0 (line 1) is not text"},
        {"a\r\nb\n\rc\rd\ne\x01", "byte 0x01 at offset 11 (line 5) is not text"},
        {"a\n\nb\x7f\x1b", "byte 0x1B at offset 5 (line 3) is not text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string told;
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text, platform::DebugKind) { told += text; });
        const bool text =
            DataFile_CheckText("script", "Data\\Game\\Nelom.scp", c.bytes.data(), c.bytes.size());
        platform::SetDebugSink(previous);
        EXPECT_EQ(text, *c.told == '\0');
        EXPECT_EQ(told, *c.told == '\0'
                            ? std::string()
                            : std::string("Warning: script Data\\Game\\Nelom.scp cannot be read: ") + c.told +
                                  "\n");
    }
}

// Gives the trace sink, a lambda that captures nothing, a list to write to. The list is never
// cleared, so a second test using it would also find the messages of the first.
std::vector<std::string>& Traced() {
    static std::vector<std::string> messages;
    return messages;
}

TEST(Trace, WritesNothingUnlessATestListens) {
    Trace("Impossible d'ouvrir le fichier %s\n", "font01.vkf");
    SetTraceSink([](const char* message) { Traced().push_back(message); });
    Trace("Impossible d'ouvrir le fichier %s\n", "font01.vkf");
    Trace("%d", 7);
    SetTraceSink(nullptr);
    Trace("unheard");
    // Only the two messages sent while the sink was set are here, already formatted, and with no
    // line end added to "7".
    EXPECT_EQ(Traced(), (std::vector<std::string>{"Impossible d'ouvrir le fichier font01.vkf\n", "7"}));
}

} // namespace
