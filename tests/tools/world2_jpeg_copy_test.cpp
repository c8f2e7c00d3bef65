// A colour JPEG the second game draws as it stands is copied into the world as it is, unless the game
// would not take a file of its size: then it is written anew from its pixels.
#include "tests/platform/temp_folder.h"
#include "tools/input_bounds.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_picture_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(World2JpegCopy, AJpegTheGameWouldRefuseIsWrittenAnew) {
    testing_files::TempFolder folder;
    const std::vector<std::uint8_t> rgb(32 * 32 * 3, 0x80);
    const std::vector<std::uint8_t> jpeg = Velkgen::World2::EncodeJpeg(rgb, 32, 32);
    testing_files::WriteFile(folder / "small.jpg", std::string(jpeg.begin(), jpeg.end()));
    EXPECT_EQ(Velkgen::World2::PictureJpeg(folder / "small.jpg", 640), jpeg) << "copied as it is";
    // The same picture followed by zeros, one byte past what the game reads of a picture.
    testing_files::WriteFile(folder / "long.jpg", std::string(jpeg.begin(), jpeg.end()));
    fs::resize_file(folder / "long.jpg", Velkgen::Tools::input_bounds::kCopiedPicture.bytes + 1);
    const std::vector<std::uint8_t> anew = Velkgen::World2::PictureJpeg(folder / "long.jpg", 640);
    ASSERT_GE(anew.size(), 3u);
    EXPECT_LT(anew.size(), 64u * 1024);
    EXPECT_EQ(anew[0], 0xFF);
    EXPECT_EQ(anew[1], 0xD8);
}

} // namespace
