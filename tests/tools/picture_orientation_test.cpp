// A photo stored turned (its EXIF orientation) is read as image viewers show it: the same pixels
// ImageMagick's -auto-orient gives, for the eight orientations, in a JPEG's APP1 block and a PNG's eXIf
// chunk. A damaged block leaves the picture as stored.
#include "tests/platform/temp_folder.h"
#include "tools/picture_file/picture_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Velkgen::HnmTool::RgbPicture;
using Velkgen::Tools::ReadPictureFile;

// ImageMagick's names of the orientations 1 to 8.
constexpr std::array<const char*, 8> kOrientNames = {"TopLeft", "TopRight", "BottomRight", "BottomLeft",
                                                     "LeftTop", "RightTop", "RightBottom", "LeftBottom"};

std::string Le16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string Le32(std::uint32_t v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}
std::string Be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// A TIFF header and one directory of one entry: tag, type, count and value as given.
std::string Tiff(unsigned value, unsigned type = 3, std::uint32_t count = 1, unsigned tag = 0x0112) {
    return std::string("II*\0", 4) + Le32(8) + Le16(1) + Le16(tag) + Le16(type) + Le32(count) + Le16(value) +
           Le16(0) + Le32(0);
}

// The JPEG with the block as its first segment.
std::string WithExif(const std::string& jpeg, const std::string& tiff) {
    const std::string block = std::string("Exif\0\0", 6) + tiff;
    const std::size_t length = block.size() + 2;
    return jpeg.substr(0, 2) + "\xFF\xE1" + static_cast<char>(length >> 8) +
           static_cast<char>(length & 0xFF) + block + jpeg.substr(2);
}

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The PNG with an eXIf chunk after its header chunk.
std::string WithExifChunk(const std::string& png, const std::string& tiff) {
    const std::string chunk = "eXIf" + tiff;
    constexpr std::size_t kAfterHeader = 8 + 25;
    return png.substr(0, kAfterHeader) + Be32(static_cast<std::uint32_t>(tiff.size())) + chunk +
           Be32(Crc32(chunk)) + png.substr(kAfterHeader);
}

// A binary PPM as ImageMagick writes it with -depth 8.
RgbPicture ReadPpm(const fs::path& path) {
    std::istringstream in(testing_files::ReadFile(path));
    std::string mark;
    int width = 0, height = 0, top = 0;
    in >> mark >> width >> height >> top;
    in.get();
    RgbPicture picture(width, height);
    in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
    EXPECT_TRUE(mark == "P6" && top == 255 && in) << path;
    return picture;
}

// Equal sizes, and each value within tolerance (two JPEG decoders may round apart).
void ExpectSame(const RgbPicture& read, const RgbPicture& oracle, int tolerance) {
    ASSERT_EQ(read.width, oracle.width);
    ASSERT_EQ(read.height, oracle.height);
    for (std::size_t i = 0; i < read.rgb.size(); ++i)
        ASSERT_LE(std::abs(read.rgb[i] - oracle.rgb[i]), tolerance) << "value " << i;
}

class PictureOrientation : public testing::Test {
protected:
    void SetUp() override {
        // Five by three, each corner its own colour: every turn and mirror gives another picture.
        ASSERT_EQ(
            Magick("convert -size 5x3 xc:gray50 -fill blue -draw 'point 0,0' -fill lime -draw 'point 4,0' "
                   "-fill red -draw 'point 4,2' -fill white -draw 'point 1,2' -depth 8 base.png && "
                   "convert base.png -quality 100 -sampling-factor 1x1 base.jpg"),
            0);
        jpeg_ = testing_files::ReadFile(root_ / "base.jpg");
        png_ = testing_files::ReadFile(root_ / "base.png");
    }

    int Magick(const std::string& command) const {
        return std::system(("cd '" + root_.string() + "' && (" + command + ") > magick.txt 2>&1").c_str());
    }

    testing_files::TempFolder folder_;
    fs::path root_ = folder_.Path();
    std::string jpeg_, png_;
};

TEST_F(PictureOrientation, TurnsAsImageMagicksAutoOrient) {
    std::string oracles;
    for (int o = 1; o <= 8; ++o) {
        const std::string n = std::to_string(o);
        testing_files::WriteFile(root_ / ("turned" + n + ".jpg"), WithExif(jpeg_, Tiff(o)));
        testing_files::WriteFile(root_ / ("turned" + n + ".png"), WithExifChunk(png_, Tiff(o)));
        // ImageMagick reads a JPEG's orientation; a PNG's it is told.
        oracles += (o == 1 ? "" : " && ") + std::string("convert turned") + n +
                   ".jpg -auto-orient -depth 8 jpeg" + n + ".ppm && convert base.png -orient " +
                   kOrientNames[o - 1] + " -auto-orient -depth 8 png" + n + ".ppm";
    }
    ASSERT_EQ(Magick(oracles), 0) << testing_files::ReadFile(root_ / "magick.txt");
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE("orientation " + std::to_string(o));
        const std::string n = std::to_string(o);
        bool colourJpeg = true;
        ExpectSame(ReadPictureFile(root_ / ("turned" + n + ".jpg"), Velkgen::Tools::kLargestPictureSide,
                                   &colourJpeg),
                   ReadPpm(root_ / ("jpeg" + n + ".ppm")), 2);
        // A turned JPEG's own bytes would show it as stored.
        EXPECT_EQ(colourJpeg, o == 1);
        ExpectSame(ReadPictureFile(root_ / ("turned" + n + ".png")), ReadPpm(root_ / ("png" + n + ".ppm")),
                   0);
    }
}

TEST_F(PictureOrientation, ADamagedBlockLeavesThePictureAsStored) {
    const struct {
        const char* name;
        std::string tiff;
    } cases[] = {
        {"cut short", Tiff(6).substr(0, 13)},
        {"no byte order", "XX" + Tiff(6).substr(2)},
        {"not a TIFF", Tiff(6).replace(2, 1, "\x2B")},
        {"directory past the end", Tiff(6).replace(4, 4, Le32(0xFFFFFFF0u))},
        {"entries counted past the block", Tiff(6, 3, 1, 0x0110).replace(8, 2, Le16(0xFFFF))},
        {"orientation 0", Tiff(0)},
        {"orientation 9", Tiff(9)},
        {"a LONG", Tiff(6, 4)},
        {"two values", Tiff(6, 3, 2)},
        {"another tag", Tiff(6, 3, 1, 0x0110)},
        {"empty", ""},
    };
    const RgbPicture stored = ReadPictureFile(root_ / "base.jpg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_files::WriteFile(root_ / "bad.jpg", WithExif(jpeg_, c.tiff));
        ExpectSame(ReadPictureFile(root_ / "bad.jpg"), stored, 0);
        testing_files::WriteFile(root_ / "bad.png", WithExifChunk(png_, c.tiff));
        ExpectSame(ReadPictureFile(root_ / "bad.png"), ReadPictureFile(root_ / "base.png"), 0);
    }
}

} // namespace
