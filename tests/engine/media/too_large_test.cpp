// Sound, music and mark files too large for what they stand for, sparse so that they cost no disk: each is
// named once with its size and the largest the game takes, the game goes on without it, and nothing is
// sized by it (the process's peak memory stays far below the file).
#include "engine/base/memory.h"
#include "engine/base/paths.h"
#include "engine/media/tol_sound_internal.h"
#include "tests/engine/media/sound_fixture.h"
#include "tests/support/peak_memory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using sound_testing::SoundTest;
using sound_testing::WriteBytes;
using testing::ElementsAre;

// 2 GB, 4 GB (whose low 32 bits are 0) and 4 GB + 1 (whose low 32 bits are 1).
constexpr std::uint64_t kSizes[] = {std::uint64_t{1} << 31, std::uint64_t{1} << 32,
                                    (std::uint64_t{1} << 32) + 1};

// A file that starts as a good APC file and runs on in zeros to size bytes.
void WriteHuge(const std::filesystem::path& path, std::uint64_t size) {
    WriteBytes(path, apc_test::Encode(apc_test::Sine(22050, 2, 1000, 440, 5000)));
    std::filesystem::resize_file(path, size);
}

std::string Told(const std::string& name, std::uint64_t size, std::uint64_t limit, const char* what) {
    return name + " holds " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) +
           " bytes " + what + " can use: the game goes on without it";
}

class TooLargeTest : public SoundTest {};

TEST_F(TooLargeTest, EachFileIsNamedWithItsSizeAndTheGameGoesOnWithoutIt) {
    // A music long enough to play (its first fill is 512 KB of PCM), for the mark files beside it.
    const auto music = apc_test::Encode(apc_test::Sine(22050, 2, 140000, 311, 7000));
    const std::uint64_t musicMarks = TolMuzik_LargestSpp(music.size());
    const auto small = apc_test::Encode(apc_test::Sine(22050, 1, 1000, 311, 7000));
    const std::uint64_t smallMarks = TolMuzik_LargestSpp(small.size());
    peak_memory::ResetPeak();
    for (std::size_t i = 0; i < std::size(kSizes); ++i) {
        const std::uint64_t size = kSizes[i];
        const std::string n = std::to_string(i);
        const struct {
            const char* kind;
            std::function<void()> write;
            std::function<void()> play;
            std::string told;
        } rows[] = {
            {"a sound", [&] { WriteHuge(DiscApc("big" + n + ".apc"), size); },
             [&] {
                 EXPECT_EQ(TolSound_load(("big" + n + ".apc").c_str(), nullptr), -1);
                 EXPECT_EQ(TolSound_GetEntry(0)->data, nullptr);
             },
             Told(TolFile_GetPathApc("big" + n + ".apc"), size, kApcLargestWholeFile, "a sound")},
            {"a music", [&] { WriteHuge(HardDiskMusic("muzik1" + n + ".apc"), size); },
             [&] {
                 TolMuzik_Start(("muzik1" + n + ".apc").c_str());
                 TolMuzik_continue();
                 EXPECT_EQ(TolMuzik_GetState(), kTolMuzikIdle);
             },
             Told(TolFile_GetPathMusic("muzik1" + n + ".apc"), size, kTolMuzikLargestFile, "a music")},
            {"the marks of a music",
             [&] {
                 WriteBytes(HardDiskMusic("muzik2" + n + ".apc"), music);
                 WriteHuge(HardDiskMusic("muzik2" + n + ".spp"), size);
             },
             [&] {
                 TolMuzik_Start(("muzik2" + n + ".apc").c_str());
                 TolMuzik_continue();
                 EXPECT_EQ(TolMuzik_GetState(), kTolMuzikPlay);
                 EXPECT_EQ(TolMuzik_GetMarkCount(), 0);
                 TolMuzik_Close();
             },
             Told(TolFile_GetPathMusic("muzik2" + n + ".SPP"), size, musicMarks, "the marks of this music")},
            {"a music copied from the disc", [&] { WriteHuge(DiscMusic("muzik3" + n + ".apc"), size); },
             [&] {
                 EXPECT_TRUE(CopyMusikToDrive(("3" + n).c_str()));
                 EXPECT_FALSE(std::filesystem::exists(HardDiskMusic("muzik3" + n + ".apc")));
             },
             Told(TolFile_GetPathApcMusic("muzik3" + n + ".apc"), size, kTolMuzikLargestFile, "a music")},
            {"the marks of a music copied from the disc",
             [&] {
                 WriteBytes(DiscMusic("muzik4" + n + ".apc"), small);
                 WriteHuge(DiscMusic("muzik4" + n + ".spp"), size);
             },
             [&] {
                 EXPECT_TRUE(CopyMusikToDrive(("4" + n).c_str()));
                 EXPECT_TRUE(std::filesystem::exists(HardDiskMusic("muzik4" + n + ".apc")));
                 EXPECT_FALSE(std::filesystem::exists(HardDiskMusic("muzik4" + n + ".spp")));
             },
             Told(TolFile_GetPathApcMusic("muzik4" + n + ".spp"), size, smallMarks,
                  "the marks of this music")},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.kind) + " of " + std::to_string(size) + " bytes");
            row.write();
            row.play();
            row.play(); // named once
            EXPECT_THAT(Warnings(), ElementsAre(row.told));
            EXPECT_THAT(Fatals(), testing::IsEmpty());
        }
    }
    EXPECT_LT(mem_GetCounters().peak, 256 * peak_memory::kMegabyte);
    EXPECT_LT(peak_memory::PeakBytes(), 256 * peak_memory::kMegabyte);
}

} // namespace
