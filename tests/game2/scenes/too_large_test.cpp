// Files too large to be what they stand for, sparse where they are large: each refusal by size names the
// file, its size and the largest the game takes (the TGA reader's is in tga_pixels_test.cpp).
#include "game2/scenes/jpeg.h"
#include "game2/scenes/picture.h"
#include "game2/scenes/spr_bank.h"
#include "game2/scenes/spw_anim.h"
#include "platform/debug_sink.h"
#include "platform/file_bounds.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/peak_memory.h"
#include "tools/world2/world2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace too_large {

namespace fs = std::filesystem;

void WriteJpeg(const fs::path& path, int w, int h, std::uintmax_t size = 0) {
    const std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3, 128);
    const std::vector<std::uint8_t> bytes = Velkgen::World2::EncodeJpeg(rgb, w, h, 90);
    testing_files::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    if (size != 0)
        fs::resize_file(path, size);
}

bool LoadJpeg(const char* path) {
    std::vector<std::uint16_t> pixels;
    std::int32_t w = 0, h = 0;
    return Jpeg_LoadPicture(path, true, pixels, w, h);
}

class TooLargeTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder_.Path() / "Data"); }

    testing_files::TempFolder folder_;
    testing_files::WorkingFolder working_{folder_.Path()};
};

TEST_F(TooLargeTest, EachRefusalNamesTheFileItsSizeAndTheLargestTaken) {
    const struct {
        const char* what;
        std::function<void()> write;
        std::function<bool()> read;
        std::string told;
    } rows[] = {
        {"a JPEG picture wider than the game takes", [] { WriteJpeg("Data/wide.jpg", 3000, 8); },
         [] { return LoadJpeg("Data\\wide.jpg"); },
         "Warning: Data\\wide.jpg is 3000 x 8, more than the 2048 x 2048 the game takes: not read\n"},
        {"a page picture larger than its place", [] { WriteJpeg("Data/page.jpg", 80, 60); },
         [] {
             Picture picture;
             return picture.Init(true, 64, 48) && picture.Load("Data\\page.jpg");
         },
         "Warning: picture Data\\page.jpg cannot be read: it is 80 x 60, not the 64 x 48 of its place\n"},
        {"a valid JPEG picture followed by zeros past 2 GB",
         [] { WriteJpeg("Data/long.jpg", 8, 8, 3'000'000'000); }, [] { return LoadJpeg("Data\\long.jpg"); },
         "warning: Data\\long.jpg holds 3000000000 bytes, more than the 67108864 bytes a picture can use: "
         "the game goes on without it\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.write();
        std::string told;
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text) { told += text; });
        const bool read = row.read();
        platform::SetDebugSink(previous);
        EXPECT_FALSE(read);
        EXPECT_EQ(told, row.told);
    }
}

} // namespace too_large

namespace too_large {

// A bank of each kind at 1.5 GB, 2 GB, 4 GB and 4 GB + 1, sparse: named once with its size and its kind's
// bound, never with a size of its own (a 2 GB one's int32 size is -1), left out, and nothing sized by it.
TEST_F(TooLargeTest, EachBankIsNamedOnceAtEverySize) {
    namespace bounds = platform::bounds;
    const struct {
        const platform::FileBound& bound;
        const char* extension;
        std::function<bool(const char*)> load;
    } kinds[] = {
        {bounds::kGameAnimationBank, ".spw", [](const char* name) { return SpwAnim().Load(name, 0, 0, 15); }},
        {bounds::kPackedAnimationBank, ".spz",
         [](const char* name) { return SpwAnim().Load(name, 0, 0, 15); }},
        {bounds::kGameSpriteBank, ".spr", [](const char* name) { return SprBank().Load(name); }},
        {bounds::kGamePicture, ".jpg", [](const char* name) { return LoadJpeg(name); }},
    };
    peak_memory::ResetPeak();
    for (const std::uint64_t size : peak_memory::kHugeSizes) {
        for (const auto& kind : kinds) {
            const std::string name = "Data\\big" + std::to_string(size) + kind.extension;
            SCOPED_TRACE(name);
            const fs::path file = folder_.Path() / ("Data/big" + std::to_string(size) + kind.extension);
            testing_files::WriteFile(file, "");
            fs::resize_file(file, size);
            std::string told;
            const platform::DebugSink previous =
                platform::SetDebugSink([&told](std::string_view text) { told += text; });
            EXPECT_FALSE(kind.load(name.c_str()));
            EXPECT_FALSE(kind.load(name.c_str()));
            platform::SetDebugSink(previous);
            EXPECT_EQ(told, "warning: " + platform::TooLargeWarning(name, size, kind.bound) + "\n");
            fs::remove(file);
        }
    }
    EXPECT_LT(peak_memory::PeakBytes(), 256 * peak_memory::kMegabyte);
}

} // namespace too_large
