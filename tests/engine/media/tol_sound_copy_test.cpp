// The copy of music files from the data disc to the hard disk: lists, files already there, and every
// failure leaving nothing under a music's own name.
#include "tests/engine/media/sound_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

using sound_testing::SoundTest;
using sound_testing::WriteBytes;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Tallies how often the copy calls each hook, and holds the free space that the disk hook reports.
// The default of 1 << 40 bytes lets the space check pass unless a test lowers it.
struct Screens {
    int waits = 0, steps = 0, stops = 0, diskFull = 0, diskError = 0, flips = 0;
    std::uint64_t freeSpace = 1ull << 40;
};
// Global because the hooks below capture nothing and still need somewhere to count.
Screens g_screens;

class CopyTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        // The tally outlives each fixture, so without this reset the exact counts would include
        // calls from an earlier test.
        g_screens = Screens();
        TolSoundHooks hooks;
        hooks.startPleaseWait = [] { ++g_screens.waits; };
        hooks.menuContinue = [] { ++g_screens.steps; };
        hooks.menuStop = [] { ++g_screens.stops; };
        hooks.startDiskFull = [] { ++g_screens.diskFull; };
        hooks.startDiskError = [] { ++g_screens.diskError; };
        hooks.flip = [] { ++g_screens.flips; };
        hooks.freeDiskSpace = [] { return g_screens.freeSpace; };
        TolSound_SetHooks(hooks);
        // Music 3 is larger than one copy chunk.
        Music(3, 0x40000 + 1000);
        Music(12, 5000);
    }
    // Puts a music and its marks on the disc. The bytes depend on the number, so two musics
    // swapped by the copy would not compare equal: the first byte is 3 for music 3 and 12 for
    // music 12.
    void Music(int number, std::size_t size) {
        char name[16];
        std::snprintf(name, sizeof name, "muzik%02d", number);
        std::vector<std::uint8_t> apc(size);
        for (std::size_t i = 0; i < size; ++i)
            apc[i] = static_cast<std::uint8_t>(i * 7 + number);
        WriteBytes(DiscMusic(std::string(name) + ".apc"), apc);
        WriteBytes(DiscMusic(std::string(name) + ".spp"),
                   std::vector<std::uint8_t>(112, static_cast<std::uint8_t>(number)));
    }
    // The files of the hard disk's music folder.
    std::vector<std::string> OnHardDisk() const {
        // A missing folder gives an empty list, since the iterator would throw on it. The sort is
        // needed because directory order is unspecified and the tests compare whole lists.
        std::vector<std::string> names;
        if (std::filesystem::exists(HardDiskMusic("")))
            for (const auto& entry : std::filesystem::directory_iterator(HardDiskMusic("")))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool SameAsDisc(const std::string& name) const {
        return testing_files::ReadFile(HardDiskMusic(name)) == testing_files::ReadFile(DiscMusic(name));
    }
};

TEST_F(CopyTest, AListCopiesEachMusicWithItsMarks) {
    EXPECT_TRUE(CopyMusikToDrive("(3,12)"));
    EXPECT_THAT(OnHardDisk(), ElementsAre("muzik03.apc", "muzik03.spp", "muzik12.apc", "muzik12.spp"));
    for (const char* name : {"muzik03.apc", "muzik03.spp", "muzik12.apc", "muzik12.spp"})
        EXPECT_TRUE(SameAsDisc(name)) << name;
    EXPECT_EQ(g_screens.waits, 1);
    EXPECT_EQ(g_screens.stops, 1);
    // Music 3 holds 262144 + 1000 bytes, hence two chunks. With music 12 that makes three chunks,
    // each a read and a write: 6 steps. Copying the marks adds none.
    EXPECT_EQ(g_screens.steps,
              2 * 3); // music 3 in two chunks, music 12 in one: a step after each read and write
    EXPECT_EQ(g_screens.flips, g_screens.steps);
    EXPECT_THAT(Warnings(), IsEmpty());
}

// What counts as already there is an .apc that is not empty; its content is not compared with the
// disc. The list here has no parentheses and ends in a newline, and both are accepted.
TEST_F(CopyTest, MusicsAlreadyThereAreSkipped) {
    WriteBytes(HardDiskMusic("muzik03.apc"), {1, 2, 3});
    WriteBytes(HardDiskMusic("muzik12.apc"), {}); // empty: copied again
    EXPECT_TRUE(CopyMusikToDrive("3,12\n"));
    EXPECT_EQ(testing_files::ReadFile(HardDiskMusic("muzik03.apc")), std::string("\1\2\3"));
    // The .apc alone decides: a skipped music does not get its absent marks fetched.
    EXPECT_FALSE(std::filesystem::exists(HardDiskMusic("muzik03.spp")));
    EXPECT_TRUE(SameAsDisc("muzik12.apc"));
    EXPECT_TRUE(SameAsDisc("muzik12.spp"));
}

TEST_F(CopyTest, ItemsThatAreNotNumbersAreLeftOut) {
    // "3a" is dropped whole rather than read as 3, and the rest of the list is still copied. A bad
    // item leaves the result true; only the null list below gives false.
    EXPECT_TRUE(CopyMusikToDrive("3a,12"));
    EXPECT_THAT(OnHardDisk(), ElementsAre("muzik12.apc", "muzik12.spp"));
    EXPECT_THAT(Warnings(), ElementsAre("Erreur CopyMusikToDrive(char*): paramètre incorrect."));
    EXPECT_FALSE(CopyMusikToDrive(nullptr));
    EXPECT_TRUE(CopyMusikToDrive("../x,12"));
    EXPECT_THAT(OnHardDisk(), ElementsAre("muzik12.apc", "muzik12.spp"));
}

TEST_F(CopyTest, AMusicWithoutMarksOrWithEmptyMarksCopies) {
    // Missing marks and empty marks differ: the first give one warning and no .spp, the second an
    // empty .spp and no warning. The music is copied in both cases.
    std::filesystem::remove(DiscMusic("muzik12.spp"));
    WriteBytes(DiscMusic("muzik03.spp"), {});
    EXPECT_TRUE(CopyMusikToDrive("3,12"));
    EXPECT_THAT(OnHardDisk(), ElementsAre("muzik03.apc", "muzik03.spp", "muzik12.apc"));
    EXPECT_EQ(std::filesystem::file_size(HardDiskMusic("muzik03.spp")), 0u);
    EXPECT_THAT(Warnings(), ElementsAre(HasSubstr("impossible d'ouvrir le fichier")));
    EXPECT_THAT(Fatals(), IsEmpty());
}

TEST_F(CopyTest, FailuresLeaveNothingUnderTheFinalNames) {
    using platform::FileCall;
    // The after values follow the order of calls for music 3. Reads and writes run first chunk,
    // second chunk, marks, so 0, 1 and 2 pick them in turn. Renames run marks first, then music,
    // so the .apc appears only once its marks are in place.
    const struct {
        const char* name;
        std::uint64_t freeSpace;
        FileCall call;
        int after; // calls of that kind that go through first
        const char* warning;
        int diskFull, diskError;
    } cases[] = {
        {"short of space", 100, FileCall::Open, 1000, "espace disk insufisant pour copier la musique", 1, 0},
        {"first read", 1ull << 40, FileCall::Read, 0, "erreure de lecture du fichier", 0, 1},
        {"second chunk read", 1ull << 40, FileCall::Read, 1, "erreure de lecture du fichier", 0, 1},
        {"marks read", 1ull << 40, FileCall::Read, 2, "erreure de lecture du fichier", 0, 1},
        {"first write", 1ull << 40, FileCall::Write, 0, "erreure d'écriture du fichier", 0, 1},
        {"marks write", 1ull << 40, FileCall::Write, 2, "erreure d'écriture du fichier", 0, 1},
        {"marks rename", 1ull << 40, FileCall::Rename, 0, "impossible de renommer le fichier", 0, 1},
        {"music rename", 1ull << 40, FileCall::Rename, 1, "impossible de renommer le fichier", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The retry of the previous case left music 3 complete. Kept, it would be skipped and the
        // injected failure would not be met.
        std::filesystem::remove_all(HardDiskMusic(""));
        std::filesystem::create_directories(HardDiskMusic(""));
        g_screens = Screens();
        g_screens.freeSpace = c.freeSpace;
        // The space case needs no failing file call: it passes zeros here and relies on the 100
        // bytes of free space alone.
        platform::InjectFileFailure(c.call, c.call == FileCall::Open ? 0 : EIO,
                                    c.call == FileCall::Open ? 0 : 1, c.after, "muzik");
        // The first failure ends the whole list. Music 12 is not tried after music 3 fails, which
        // is why one warning and one stop are expected and no muzik12 file may remain.
        EXPECT_FALSE(CopyMusikToDrive("3,12"));
        platform::ClearFileFailures();
        EXPECT_THAT(Warnings(), ElementsAre(HasSubstr(c.warning)));
        EXPECT_EQ(g_screens.diskFull, c.diskFull);
        EXPECT_EQ(g_screens.diskError, c.diskError);
        EXPECT_EQ(g_screens.stops, 1);
        // The marks may stay when only the music failed to take its name: the music is copied again.
        for (const std::string& name : OnHardDisk())
            EXPECT_EQ(name, "muzik03.spp");
        // And the next copy puts everything in place.
        g_screens.freeSpace = 1ull << 40;
        // Works even when the marks stayed behind, because only a present .apc makes the copy skip
        // a music.
        EXPECT_TRUE(CopyMusikToDrive("3"));
        EXPECT_THAT(Warnings(), IsEmpty());
        EXPECT_TRUE(SameAsDisc("muzik03.apc"));
        EXPECT_TRUE(SameAsDisc("muzik03.spp"));
    }
}

// Deleting takes the .apc and the .spp together. As with copying, a bad item is warned about and
// passed over with a true result, while a null list returns false.
TEST_F(CopyTest, DeletingMusicsFromTheHardDisk) {
    EXPECT_TRUE(CopyMusikToDrive("3,12"));
    EXPECT_TRUE(DeleteMusikOnDrive("(3,x)"));
    EXPECT_THAT(OnHardDisk(), ElementsAre("muzik12.apc", "muzik12.spp"));
    EXPECT_THAT(Warnings(), ElementsAre("Erreur DeleteMusikOnDrive(char*): paramètre incorrect."));
    EXPECT_FALSE(DeleteMusikOnDrive(nullptr));
}

} // namespace
