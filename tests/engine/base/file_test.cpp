/*
 * Exercises the file layer through the names the game uses: backslash paths in any letter case,
 * resolved against the test's working folder. The path builders give strings that the open, load,
 * save and delete calls then look up on disk. Results are checked in four places: return values,
 * file contents, the count of open files and the log lines. The selected disc, the DB sub folder,
 * the open count and the log outlive a single call, so tests often take a starting value or empty
 * the log before the step they measure.
 */
#include "engine/base/disc.h"
#include "engine/base/file.h"
#include "engine/base/paths.h"
#include "tests/engine/base/base_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>

namespace {

using base_testing::BaseTest;
using base_testing::Fatal;
using base_testing::Hex;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing_files::ReadFile;
using testing_files::ScopedEnvironment;
using testing_files::WriteFile;

using FileTest = BaseTest;

// One table runs twice, before and after a disc is selected. Folders on the hard disk build the
// same path both times; folders on the disc change only their drive prefix.
TEST_F(FileTest, PathBuilders) {
    // A disc in the first drive makes "d:\" the disc root.
    WriteFile(folder_ / "disc/datas_t2/spf/sphex.spr", "1");
    // The drive list comes from this variable, so it has to be set before TolCD_ScanDrives runs,
    // and it stays set until the test ends.
    ScopedEnvironment drives(platform::kDiscDrivesVariable, folder_ / "disc");
    TolCD_ScanDrives();

    const struct {
        std::function<std::string(std::string_view)> build;
        const char* withDisc;
        const char* withoutDisc;
    } cases[] = {
        {TolFile_GetPath, "n.x", "n.x"},
        {TolFile_GetPathWam, "wam\\n.x", "wam\\n.x"},
        {TolFile_GetPathMusic, "music\\n.x", "music\\n.x"},
        {TolFile_GetPathSpr, "spr\\n.x", "spr\\n.x"},
        {TolFile_GetPathScenar, "scenar\\n.x", "scenar\\n.x"},
        {TolFile_GetPathSprMenu, "spr\\menu\\n.x", "spr\\menu\\n.x"},
        {TolFile_GetPathLoc, "loc\\n.x", "loc\\n.x"},
        {TolFile_GetPathWarp, "d:\\datas_t2\\warp\\n.x", "?:\\datas_t2\\warp\\n.x"},
        {TolFile_GetPathApc, "d:\\datas_t2\\apc\\n.x", "?:\\datas_t2\\apc\\n.x"},
        {TolFile_GetPathApcMusic, "d:\\datas_t2\\apc\\music\\n.x", "?:\\datas_t2\\apc\\music\\n.x"},
        {TolFile_GetPathApcDial, "d:\\datas_t2\\apc\\dial\\n.x", "?:\\datas_t2\\apc\\dial\\n.x"},
        {TolFile_GetPathSpw, "d:\\datas_t2\\spw\\n.x", "?:\\datas_t2\\spw\\n.x"},
        {TolFile_GetPathHnm, "d:\\datas_t2\\hnm\\n.x", "?:\\datas_t2\\hnm\\n.x"},
        {TolFile_GetPath3d, "d:\\datas_t2\\3d\\n.x", "?:\\datas_t2\\3d\\n.x"},
        {TolFile_GetPathSpf, "d:\\datas_t2\\spf\\n.x", "?:\\datas_t2\\spf\\n.x"},
        {TolFile_GetPathDB, "d:\\datas_t2\\3d\\dial\\n.x", "?:\\datas_t2\\3d\\dial\\n.x"},
    };
    // Scanning alone selects nothing: the disc path is still null, and the disc builders put "?:"
    // where the drive letter would go.
    EXPECT_EQ(TolCD_GetDiscPath(), nullptr);
    for (const auto& c : cases)
        EXPECT_EQ(c.build("n.x"), c.withoutDisc);
    // After this the same builders answer with "d:\", so they look up the current disc on each
    // call and don't keep an earlier prefix.
    TolCD_SelectAnyDisc();
    for (const auto& c : cases)
        EXPECT_EQ(c.build("n.x"), c.withDisc);

    // A name longer than any buffer the original builders wrote into.
    const std::string longName(5000, 'a');
    EXPECT_EQ(TolFile_GetPathHnm(longName), "d:\\datas_t2\\hnm\\" + longName);

    // Two digits are a minimum width, not a limit: 9 becomes "09", while 123 is written whole.
    EXPECT_EQ(TolFile_GetPathSave(9, 8), "save\\TOL09_08.SAV");
    EXPECT_EQ(TolFile_GetPathSave(0, 12), "save\\TOL00_12.SAV");
    EXPECT_EQ(TolFile_GetPathSave(123, 4), "save\\TOL123_04.SAV");
}

// No disc is selected here, so the expected paths carry the "?:" prefix.
TEST_F(FileTest, TheDbSubFolderIsCopied) {
    char folder[] = "pz_pirog\\";
    const char* set = TolFile_Set_DB_secondary_path(folder);
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set, "pz_pirog\\");
    folder[0] = 'X'; // the caller's buffer changes or goes away
    EXPECT_EQ(TolFile_GetPathDB("tete.db"), "?:\\datas_t2\\3d\\pz_pirog\\tete.db");
    // Null drops the sub folder that was set, and the builder goes back to "dial".
    EXPECT_EQ(TolFile_Set_DB_secondary_path(nullptr), nullptr);
    EXPECT_EQ(TolFile_GetPathDB("tete.db"), "?:\\datas_t2\\3d\\dial\\tete.db");
}

// Mode 0 reads and needs the file. Mode 1 creates a missing file or empties a present one. Mode 2
// also needs the file, keeps its bytes and writes after them. The file on disk is "Data.BIN" but
// is asked for as "data.bin", so each present case also checks the search without regard to case.
TEST_F(FileTest, OpenModesOnMissingAndPresentFiles) {
    const struct {
        int mode;
        bool present;
        bool opens;
        const char* kind;
    } cases[] = {
        {0, false, false, "R"}, {0, true, true, "R"},   {1, false, true, "W"},
        {1, true, true, "W"},   {2, false, false, "W"}, {2, true, true, "W"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.present ? " present" : " missing"));
        // The removal at the end of the loop names "data.bin" only, so a "Data.BIN" from the
        // previous case can still be here and would turn a missing case into a present one.
        std::filesystem::remove("Data.BIN");
        if (c.present)
            WriteFile("Data.BIN", "abcd");
        // Empties the log so that the lines read after the open belong to that open alone.
        NewLogLines();
        const std::int32_t openBefore = TolFile_GetOpenCount();
        TolFileHandle file = TolFile_Open("data.bin", c.mode);
        const auto lines = NewLogLines();
        ASSERT_FALSE(lines.empty());
        if (!c.opens) {
            EXPECT_EQ(file, nullptr);
            // A failed open logs three lines: the handle shown as FFFFFFFF, the call that failed,
            // and the system's own message.
            EXPECT_THAT(lines, ElementsAre(std::string("TOL OPEN ") + c.kind + " (data.bin) = FFFFFFFF",
                                           "<< TolFile_Open(data.bin) : erreur systeme >> : "
                                           "debug_log_Last_System_Error() :",
                                           "No such file or directory"));
            EXPECT_EQ(TolFile_GetOpenCount(), openBefore);
            continue;
        }
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(lines.size(), 1u);
        // The number after the equals sign differs from run to run, so only its form in capital
        // hex digits is checked.
        EXPECT_THAT(lines[0],
                    testing::MatchesRegex(std::string("TOL OPEN ") + c.kind + " \\(data.bin\\) = [0-9A-F]+"));
        EXPECT_EQ(TolFile_GetOpenCount(), openBefore + 1);
        if (c.mode != 0) {
            EXPECT_EQ(TolFile_Write(file, "XY", 2), 2u);
        }
        EXPECT_TRUE(TolFile_Close(file));
        EXPECT_EQ(TolFile_GetOpenCount(), openBefore);
        // Nothing seeks before the write, so the result shows where each mode starts: "XY" for
        // mode 1, which begins empty, and "abcdXY" for mode 2, which begins at the end.
        const char* expected = c.mode == 0 ? "abcd" : c.mode == 1 ? "XY" : "abcdXY";
        // A new file takes the spelling it was asked for, "data.bin"; a file already there keeps
        // its own, "Data.BIN".
        EXPECT_EQ(ReadFile(c.mode == 1 && !c.present ? "data.bin" : "Data.BIN"), expected);
        std::filesystem::remove("data.bin");
    }
    // An unknown mode is logged as a write with handle 0, not FFFFFFFF, and no system error line
    // follows it.
    EXPECT_EQ(TolFile_Open("x", 3), nullptr);
    EXPECT_EQ(NewLogLines().back(), "TOL OPEN W (x) = 0");
}

// A zero count, a null handle or a null buffer makes a read or write return 0 and report a fatal
// error that quotes its arguments. The fixture counts the quit and lets the test go on.
TEST_F(FileTest, BadReadAndWriteArgumentsAreFatal) {
    WriteFile("f", "abcd");
    TolFileHandle file = TolFile_Open("f", kTolFileRead);
    char buffer[4];
    // The fatal messages show the descriptor in decimal, and the open line has it in hex. Cutting
    // off the fixed prefix and parsing base 16 gives the number, so "A" in the log is expected as
    // 10.
    const int fd =
        std::stoi(NewLogLines().back().substr(std::string("TOL OPEN R (f) = ").size()), nullptr, 16);
    const struct {
        std::function<std::uint32_t()> call;
        std::string message;
    } cases[] = {
        {[&] { return TolFile_Read(file, buffer, 0); },
         "TolFile_Read(" + std::to_string(fd) + ", " + Hex(buffer) + ", 0)"},
        {[&] { return TolFile_Read(nullptr, buffer, 4); }, "TolFile_Read(0, " + Hex(buffer) + ", 4)"},
        {[&] { return TolFile_Read(file, nullptr, 4); }, "TolFile_Read(" + std::to_string(fd) + ", 0, 4)"},
        {[&] { return TolFile_Write(file, buffer, 0); },
         "TolFile_Write(" + std::to_string(fd) + ", " + Hex(buffer) + ", 0)"},
        {[&] { return TolFile_Write(nullptr, buffer, 4); }, "TolFile_Write(0, " + Hex(buffer) + ", 4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const int quits = Fatal().quits;
        EXPECT_EQ(c.call(), 0u);
        EXPECT_EQ(Fatal().quits, quits + 1);
        EXPECT_THAT(NewLogLines(), testing::Contains("<<< ERREUR : " + c.message + " >>>"));
    }
    // The zero-count paths of whole-file loads and saves reach the same reports.
    EXPECT_TRUE(TolFile_Load("f", buffer, 0));
    // The load returned true because zero of zero bytes is not a short read, yet the read inside
    // it was still reported. The load opens its own handle, so only the start of the message is
    // compared.
    EXPECT_THAT(NewLogLines(), testing::Contains(testing::StartsWith("<<< ERREUR : TolFile_Read(")));
    EXPECT_TRUE(TolFile_Save("g", buffer, 0));
    EXPECT_THAT(NewLogLines(), testing::Contains(testing::StartsWith("<<< ERREUR : TolFile_Write(")));
    TolFile_Close(file);
}

// Covers one handle for writing and one for reading. TolFile_Seek returns true when it fails, so
// EXPECT_FALSE on a seek means it worked.
TEST_F(FileTest, ReadWriteSeekAndSize) {
    TolFileHandle out = TolFile_Open("Seek.bin", kTolFileWrite);
    EXPECT_EQ(TolFile_Write(out, "0123456789", 10), 10u);
    EXPECT_EQ(TolFile_GetSize(out), 10u);
    EXPECT_FALSE(TolFile_Seek(out, 0, 0));
    // Writing after a seek to the start replaces bytes without cutting the file: "0123456789"
    // becomes "ab23456789".
    EXPECT_EQ(TolFile_Write(out, "ab", 2), 2u);
    EXPECT_TRUE(TolFile_Close(out));
    EXPECT_EQ(ReadFile("Seek.bin"), "ab23456789");

    TolFileHandle in = TolFile_Open("SEEK.BIN", kTolFileRead);
    char buffer[8] = {};
    // The rows share one file position, so their order matters. In "ab23456789" the first read
    // ends at 2; two further on is 4, giving "45". Three before the end is 7, giving "78" and
    // leaving 9. The seek by -100 fails and keeps 9, so one byte, "9", is left. Seeking to 20,
    // past the end, succeeds but reads nothing, and the two failures after it stay there.
    const struct {
        std::int32_t offset;
        int origin;
        bool fails;
        const char* then; // the next two bytes read
    } seeks[] = {
        {0, 0, false, "ab"}, {2, 1, false, "45"}, {-3, 2, false, "78"}, {-100, 1, true, "9"},
        {4, 0, false, "45"}, {20, 0, false, ""},  {0, 7, true, ""},     {-1, 0, true, ""},
    };
    for (const auto& s : seeks) {
        SCOPED_TRACE(testing::Message() << s.offset << " from " << s.origin);
        EXPECT_EQ(TolFile_Seek(in, s.offset, s.origin), s.fails);
        const std::uint32_t got = TolFile_Read(in, buffer, 2);
        // The string is cut to the count returned, since the buffer still holds bytes from earlier
        // rows when a read comes up short.
        EXPECT_EQ(std::string(buffer, got), s.then);
    }
    // A null handle makes seek, size and close return their failure values without a fatal error,
    // unlike read and write.
    EXPECT_TRUE(TolFile_Seek(nullptr, 0, 0));
    EXPECT_EQ(TolFile_GetSize(nullptr), 0u);
    EXPECT_TRUE(TolFile_Close(in));
    EXPECT_FALSE(TolFile_Close(nullptr));
    EXPECT_EQ(Fatal().quits, 0);
}

// Asking by name leaves no file open. A missing file has size 0, the same answer an empty one
// would give, and a folder does not count as an existing file.
TEST_F(FileTest, SizeByNameAndExists) {
    WriteFile("Sized.dat", std::string(300, 'z'));
    std::filesystem::create_directory("Folder");
    EXPECT_EQ(TolFile_GetSizeByName("SIZED.DAT"), 300u);
    EXPECT_EQ(TolFile_GetSizeByName("missing.dat"), 0u);
    EXPECT_TRUE(TolFile_Exists("sized.dat"));
    EXPECT_FALSE(TolFile_Exists("missing.dat"));
    EXPECT_FALSE(TolFile_Exists("folder"));
    EXPECT_EQ(TolFile_GetOpenCount(), 0);
}

TEST_F(FileTest, LoadAndSave) {
    const std::string data = "the whole file";
    ASSERT_TRUE(TolFile_Save("Whole.txt", data.data(), static_cast<std::uint32_t>(data.size())));
    EXPECT_EQ(ReadFile("Whole.txt"), data);

    std::string loaded(data.size(), '?');
    EXPECT_TRUE(TolFile_Load("WHOLE.TXT", loaded.data(), static_cast<std::uint32_t>(loaded.size())));
    EXPECT_EQ(loaded, data);

    // A short file: the rest is zero-filled, a warning names the file, and the load fails.
    NewLogLines();
    // The file has 14 bytes, so the last 6 of these 20 must turn from '?' into zeros; the filler
    // shows that the load wrote them.
    std::string longer(20, '?');
    EXPECT_FALSE(TolFile_Load("whole.txt", longer.data(), 20));
    EXPECT_EQ(longer, data + std::string(6, '\0'));
    EXPECT_THAT(NewLogLines(),
                testing::Contains("<<< erreur : TolFile_Load(whole.txt) : short read, 14 of 20 bytes >>>"));
    EXPECT_THAT(TakeStream(), HasSubstr("warning: TolFile_Load(whole.txt) : short read, 14 of 20 bytes\n"));

    EXPECT_FALSE(TolFile_Load("missing.txt", longer.data(), 20));
    // Saving does not create the folders on the way to the file, so this fails.
    EXPECT_FALSE(TolFile_Save("no\\such\\folder.txt", data.data(), 4));
    // The failed loads and saves above must also give back their handles.
    EXPECT_EQ(TolFile_GetOpenCount(), 0);
    EXPECT_EQ(Fatal().quits, 0);
}

TEST_F(FileTest, FoldersAndDeletion) {
    EXPECT_EQ(TolFile_MakeDir("save"), 0);
    // The folder exists as "save", and a name that differs only in case counts as the same one.
    EXPECT_EQ(TolFile_MakeDir("SAVE"), -1);
    EXPECT_TRUE(std::filesystem::is_directory("save"));
    const std::string name = TolFile_GetPathSave(9, 8);
    ASSERT_TRUE(TolFile_Save(name, "s", 1));
    EXPECT_TRUE(std::filesystem::exists("save/TOL09_08.SAV"));
    EXPECT_TRUE(TolFile_Delete("Save\\tol09_08.sav"));
    // The second delete finds nothing, which shows that the first removed the file despite the
    // different spelling.
    EXPECT_FALSE(TolFile_Delete("Save\\tol09_08.sav"));
    EXPECT_FALSE(std::filesystem::exists("save/TOL09_08.SAV"));
}

TEST_F(FileTest, DataNamesFindFilesWithoutRegardToCase) {
    WriteFile("datas_t2/warp/x.hnm", "HNM6");
    char head[4];
    EXPECT_TRUE(TolFile_Exists("DATAS_T2\\Warp\\X.HNM"));
    EXPECT_TRUE(TolFile_Load("DATAS_T2\\Warp\\X.HNM", head, 4));
    // The four bytes have no terminator, so the length is given.
    EXPECT_EQ(std::string(head, 4), "HNM6");
}

// Names are resolved from the working folder, which is "work" for this test; the file one level
// above it must not be found by climbing through a folder, by climbing directly or from a leading
// backslash.
TEST_F(FileTest, NamesOutsideTheDataFoldersDoNotOpen) {
    WriteFile(folder_ / "work/wam/x.wam", "w");
    WriteFile(folder_ / "secret.txt", "s");
    testing_files::WorkingFolder inside(folder_ / "work");
    for (const char* name : {"wam\\..\\..\\secret.txt", "..\\secret.txt", "\\secret.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(TolFile_Exists(name));
    }
    // Going up is allowed as long as the name ends inside the working folder.
    EXPECT_TRUE(TolFile_Exists("wam\\..\\wam\\x.wam"));
}

// The "?:" prefix goes through the ordinary open and fails there, but the system message is "No
// such device" rather than the one for a missing file.
TEST_F(FileTest, WithoutADiscDiscPathsFailAndAreLogged) {
    ASSERT_EQ(TolCD_GetDiscPath(), nullptr);
    NewLogLines();
    EXPECT_EQ(TolFile_Open(TolFile_GetPathWarp("x.hnm"), kTolFileRead), nullptr);
    EXPECT_THAT(NewLogLines(), ElementsAre("TOL OPEN R (?:\\datas_t2\\warp\\x.hnm) = FFFFFFFF",
                                           "<< TolFile_Open(?:\\datas_t2\\warp\\x.hnm) : erreur systeme >> : "
                                           "debug_log_Last_System_Error() :",
                                           "No such device"));
}

} // namespace
