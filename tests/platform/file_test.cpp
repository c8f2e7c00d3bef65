/*
 * Drives the platform's file calls and checks each outcome from two sides: the return value with
 * the last system error, and what is then found on disk through the standard library or a plain
 * read. The fixture gives its tests a temporary folder as the working folder, so the bare names
 * they use resolve there. Names given to the calls often differ in case or separator from those on
 * disk, which tests the lookup along with the call itself. Injected failures and the debug sink
 * are state shared across the process, so tests use them up, clear them or put them back. The last
 * test needs no folder and runs its body in a child process.
 */
#include "platform/debug_sink.h"
#include "platform/file.h"
#include "platform/start/standard_descriptors.h"
#include "platform/system_info.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace {

using platform::File;
using platform::FileMode;
using testing_files::ReadFile;
using testing_files::TempFolder;
using testing_files::WorkingFolder;
using testing_files::WriteFile;

class PlatformFileTest : public testing::Test {
protected:
    PlatformFileTest() : work_(folder_.Path()) {}
    // Declared before work_ because members are built in declaration order and work_'s initialiser
    // asks folder_ for its path. Destruction runs the other way, so work_ ends while folder_ is
    // still alive.
    TempFolder folder_;
    WorkingFolder work_;
};

TEST_F(PlatformFileTest, ModesOnMissingAndPresentFiles) {
    const struct {
        FileMode mode;
        bool opensMissing;
        const char* afterWritingOnPresent; // the file "abcd" after writing "XY"
    } cases[] = {
        {FileMode::Read, false, nullptr},      {FileMode::Write, true, "XY"},
        {FileMode::Update, false, "XYcd"},     {FileMode::Append, true, "abcdXY"},
        {FileMode::ReadUpdate, false, "XYcd"}, {FileMode::ReadAppend, true, "abcdXY"},
    };
    // Each mode is tried twice, first on a name that does not exist and then on a file holding
    // "abcd".
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        std::filesystem::remove("f");
        // Cleared first, so that a zero after a successful open cannot be confused with an error
        // left by an earlier case.
        platform::SetLastSystemError(0);
        File missing = File::Open("f", c.mode);
        EXPECT_EQ(missing.IsOpen(), c.opensMissing);
        EXPECT_EQ(platform::GetLastSystemError(), c.opensMissing ? 0 : ENOENT);
        // Assigning an empty File lets go of the handle before the name is removed and written
        // afresh for the second half.
        missing = File();
        std::filesystem::remove("f");

        WriteFile("f", "abcd");
        // Capital F on purpose: the file on disk is "f". If case mattered, Write would create a
        // second file and "f" would still read "abcd" below.
        File present = File::Open("F", c.mode);
        ASSERT_TRUE(present.IsOpen());
        // The read-write modes read through the same descriptor they write with.
        const bool reads =
            c.mode == FileMode::Read || c.mode == FileMode::ReadUpdate || c.mode == FileMode::ReadAppend;
        // Modes that only write must deliver no byte here, while the reading ones deliver exactly
        // one.
        char first = 0;
        EXPECT_EQ(present.Read(&first, 1).bytes, reads ? 1u : 0u);
        // The read has moved the position to 1 in the reading modes. Without going back to 0,
        // ReadUpdate would leave "aXYd" instead of "XYcd". The append modes write at the end in
        // spite of this seek, hence "abcdXY".
        present.Seek(0, 0);
        // Null marks the Read mode, which has nothing to write.
        if (c.afterWritingOnPresent != nullptr) {
            EXPECT_TRUE(present.Write("XY", 2).ok);
            EXPECT_TRUE(present.Close());
            EXPECT_EQ(ReadFile("f"), c.afterWritingOnPresent);
        }
    }
}

TEST_F(PlatformFileTest, FoldersDoNotOpenAsFiles) {
    std::filesystem::create_directory("Save");
    // The lookup finds "Save" for "save", so the error is that of a folder and not ENOENT.
    EXPECT_FALSE(File::Open("save", FileMode::Read).IsOpen());
    EXPECT_EQ(platform::GetLastSystemError(), EISDIR);
}

// A pipe, a device or a folder where a file should be is told once, naming it, and opens as nothing;
// the pipe never blocks the open, in any mode.
TEST_F(PlatformFileTest, OnlyRegularFilesOpen) {
    std::string told;
    // The sink appends to a local string by reference, so the previous sink is kept here and put
    // back before the string is compared.
    const platform::DebugSink previous = platform::SetDebugSink([&](std::string_view text) { told += text; });
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    std::filesystem::create_symlink("/dev/null", "device");
    std::filesystem::create_directory("folder");
    // The data name goes to File::Open and the host name is the spelling on disk, which the
    // warning must use. A pipe and a device report the same error as a missing file; only a folder
    // has an error of its own.
    const struct {
        const char* dataName;
        const char* hostName;
        const char* what;
        int error;
    } cases[] = {{"PIPE", "pipe", "a pipe", ENOENT},
                 {"Device", "device", "a device", ENOENT},
                 {"folder", "folder", "a folder", EISDIR}};
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostName);
        // Write and Append are included because they would create a missing file: being taken as
        // missing must not lead to anything being made in the pipe's or device's place.
        for (FileMode mode : {FileMode::Read, FileMode::Write, FileMode::Update, FileMode::Append,
                              FileMode::ReadUpdate, FileMode::ReadAppend}) {
            EXPECT_FALSE(File::Open(c.dataName, mode).IsOpen());
            EXPECT_EQ(platform::GetLastSystemError(), c.error);
        }
        // The second way in refuses the same names, and its refusal must not add another warning
        // to the text.
        EXPECT_FALSE(platform::ReadRegularFile(c.hostName, platform::bounds::kSettings).has_value());
        // One line is expected per entry, although each was asked for seven times. The first reads
        // "warning: pipe is a pipe, not a file: taken as missing".
        expected +=
            std::string("warning: ") + c.hostName + " is " + c.what + ", not a file: taken as missing\n";
    }
    // A name that ends with a separator names the folder itself: it does not open, and nothing is told.
    std::filesystem::create_directory("other");
    // Both separators are tried, the backslash of data names and the host's slash. Nothing is
    // added to the expected text for these, so a warning would fail the comparison below.
    EXPECT_FALSE(File::Open("Other\\", FileMode::Read).IsOpen());
    EXPECT_EQ(platform::GetLastSystemError(), EISDIR);
    EXPECT_FALSE(File::Open("other/", FileMode::Read).IsOpen());
    EXPECT_EQ(platform::GetLastSystemError(), EISDIR);
    platform::SetDebugSink(previous);
    // Told once for each, however often it is asked for.
    EXPECT_EQ(told, expected);
    // The same reader does return the contents of a regular file, and an absent one gives an empty
    // optional, not an empty string.
    WriteFile("plain", "bytes");
    EXPECT_EQ(platform::ReadRegularFile("plain", platform::bounds::kSettings), "bytes");
    EXPECT_FALSE(platform::ReadRegularFile("absent", platform::bounds::kSettings).has_value());
}

TEST_F(PlatformFileTest, ReadSeekSizeAndTheLastError) {
    WriteFile("data.bin", "0123456789");
    File file = File::Open("DATA.BIN", FileMode::Read);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 10);
    char buffer[16] = {};
    // Origin 2 counts from the end: 10 - 3 = 7, leaving "789" to read.
    EXPECT_EQ(file.Seek(-3, 2), 7);
    // Sixteen bytes are asked for and three remain. A short read at the end of the file is a
    // success, with the count telling how much came.
    const platform::IoResult tail = file.Read(buffer, sizeof buffer);
    EXPECT_TRUE(tail.ok);
    EXPECT_EQ(tail.bytes, 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");

    // Origin 1 counts from the current position, which is 10 after the read; 10 - 20 lies before
    // the start and is refused.
    EXPECT_EQ(file.Seek(-20, 1), -1);
    EXPECT_EQ(platform::GetLastSystemError(), EINVAL);
    // There is no origin 3, so this fails as well and leaves an error for the next call to clear.
    EXPECT_EQ(file.Seek(0, 3), -1);
    // A seek that succeeds resets the last error to 0.
    EXPECT_EQ(file.Seek(2, 0), 2);
    EXPECT_EQ(platform::GetLastSystemError(), 0);

    const platform::IoResult denied = file.Write("x", 1); // opened for reading only
    EXPECT_FALSE(denied.ok);
    EXPECT_EQ(platform::GetLastSystemError(), EBADF);
}

TEST_F(PlatformFileTest, FoldersAreMadeAndFilesRemovedByDataName) {
    std::filesystem::create_directory("Save");
    // Differs from the existing folder only in case, so it counts as already there instead of
    // becoming a second folder.
    EXPECT_FALSE(platform::MakeDirectory("SAVE"));
    EXPECT_EQ(platform::GetLastSystemError(), EEXIST);
    // The part that exists takes its spelling from the disk ("Save"), while the new part keeps the
    // one it was given ("Sub").
    EXPECT_TRUE(platform::MakeDirectory("save\\Sub"));
    EXPECT_TRUE(std::filesystem::is_directory("Save/Sub"));

    WriteFile("Save/TOL09_08.SAV", "s");
    EXPECT_TRUE(platform::RemoveFile("save\\tol09_08.sav"));
    EXPECT_FALSE(std::filesystem::exists("Save/TOL09_08.SAV"));
    EXPECT_FALSE(platform::RemoveFile("save\\tol09_08.sav"));
    EXPECT_EQ(platform::GetLastSystemError(), ENOENT);
    // A name that climbs out of the working folder is refused with EACCES, even though no such
    // file exists there, so the refusal differs from plain absence.
    EXPECT_FALSE(platform::RemoveFile("..\\x"));
    EXPECT_EQ(platform::GetLastSystemError(), EACCES);
}

} // namespace

namespace {

TEST_F(PlatformFileTest, RenameReplacesTheTargetInOneStep) {
    WriteFile("a.tmp", "new");
    WriteFile("b.dat", "old");
    // Both names are matched without regard to case, so the existing "b.dat" is replaced and no
    // "B.DAT" appears beside it.
    EXPECT_TRUE(platform::RenameFile("A.TMP", "B.DAT"));
    EXPECT_EQ(ReadFile("b.dat"), "new");
    EXPECT_FALSE(std::filesystem::exists("a.tmp"));
    // The source has already moved away, so the second rename finds nothing.
    EXPECT_FALSE(platform::RenameFile("a.tmp", "c.dat"));
    EXPECT_EQ(platform::GetLastSystemError(), ENOENT);
    EXPECT_TRUE(platform::RenameFile("b.dat", "c.dat")); // a new name is created as written
    EXPECT_EQ(ReadFile("c.dat"), "new");
}

TEST_F(PlatformFileTest, InjectedFailuresHitTheCallsAskedFor) {
    using platform::FileCall;
    WriteFile("data.bin", "0123456789");
    WriteFile("other.bin", "abcdefghij");
    char buffer[10];

    // The numbers are how many calls fail and how many are let through first; the text limits the
    // failure to names containing it. With 1 and 1, the first open of "data.bin" succeeds, the
    // second fails and the third succeeds again. Opening "other.bin" uses up neither number.
    platform::InjectFileFailure(FileCall::Open, ENOSPC, 1, 1, "data");
    EXPECT_TRUE(File::Open("other.bin", FileMode::Read).IsOpen()); // another name
    EXPECT_TRUE(File::Open("data.bin", FileMode::Read).IsOpen());  // the one let through
    EXPECT_FALSE(File::Open("data.bin", FileMode::Read).IsOpen());
    EXPECT_EQ(platform::GetLastSystemError(), ENOSPC);
    EXPECT_TRUE(File::Open("data.bin", FileMode::Read).IsOpen()); // spent

    platform::InjectFileFailure(FileCall::Read, EIO, 1, 1);
    File in = File::Open("data.bin", FileMode::Read);
    EXPECT_TRUE(in.Read(buffer, 4).ok);
    const platform::IoResult failed = in.Read(buffer, 4);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.bytes, 0u);
    EXPECT_EQ(platform::GetLastSystemError(), EIO);
    // The position is still 4 after the failed read, so all six remaining bytes arrive. Had the
    // failure advanced it by 4, only two would be left.
    EXPECT_EQ(in.Read(buffer, 6).bytes, 6u); // the failed read moved nothing

    platform::InjectFileFailure(FileCall::Write, ENOSPC);
    File out = File::Open("out.bin", FileMode::Write);
    const platform::IoResult half = out.Write("abcdefgh", 8);
    // An injected write failure is a partial one: half of the eight bytes reach the file before
    // the error is reported, as on a disk that fills up.
    EXPECT_FALSE(half.ok);
    EXPECT_EQ(half.bytes, 4u);
    out.Close();
    EXPECT_EQ(ReadFile("out.bin"), "abcd");

    platform::InjectFileFailure(FileCall::Rename, EXDEV);
    EXPECT_FALSE(platform::RenameFile("out.bin", "x.bin"));
    EXPECT_EQ(platform::GetLastSystemError(), EXDEV);
    EXPECT_TRUE(std::filesystem::exists("out.bin"));

    // Five failures are pending when they are cleared, so the open succeeds only if clearing drops
    // them all.
    platform::InjectFileFailure(FileCall::Open, EIO, 5);
    platform::ClearFileFailures();
    EXPECT_TRUE(File::Open("data.bin", FileMode::Read).IsOpen());
}

TEST_F(PlatformFileTest, SyncWritesTheFileAndInjectedSyncAndCloseFailuresReport) {
    using platform::FileCall;
    File out = File::Open("synced.bin", FileMode::Write);
    ASSERT_TRUE(out.Write("abcd", 4).ok);
    EXPECT_TRUE(out.Sync());
    EXPECT_EQ(platform::GetLastSystemError(), 0);
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(ReadFile("synced.bin"), "abcd");

    platform::InjectFileFailure(FileCall::Sync, EIO, 1, 0, "synced");
    // Update keeps the contents, which lets the last check find "abcd" still there after the
    // failed sync and close.
    File again = File::Open("synced.bin", FileMode::Update);
    EXPECT_FALSE(again.Sync());
    EXPECT_EQ(platform::GetLastSystemError(), EIO);
    EXPECT_TRUE(again.Sync()); // spent

    platform::InjectFileFailure(FileCall::Close, ENOSPC, 1, 0, "synced");
    EXPECT_FALSE(again.Close());
    EXPECT_EQ(platform::GetLastSystemError(), ENOSPC);
    EXPECT_FALSE(again.IsOpen()); // closed all the same
    EXPECT_EQ(ReadFile("synced.bin"), "abcd");
}

// A program started with descriptors closed has them on /dev/null before its first file, which then never
// takes their numbers. (The sanitizers' own start does as much before the program's: this is the release
// build's case.)
TEST(StandardDescriptorsDeathTest, ClosedOnesAreOpenedOnDevNull) {
    // The body runs in a child process, so closing 0 and 2 leaves the test's own descriptors
    // alone. open() hands out the lowest free number, so a result above 2 shows that 0, 1 and 2
    // are all taken. readlink() adds no terminator: the zeroed buffer and the byte held back
    // supply it. The child reports through its exit status, 0 when everything held.
    EXPECT_EXIT(
        {
            close(0);
            close(2);
            platform::OpenStandardDescriptors();
            char target[64] = {};
            const bool onNull = readlink("/proc/self/fd/2", target, sizeof target - 1) > 0 &&
                                std::string(target) == "/dev/null" && fcntl(0, F_GETFD) != -1;
            const int file = open("/proc/self/status", O_RDONLY);
            _exit(onNull && file > 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
