// A world built from a modder's own picture files: each form a picture tool writes (ImageMagick writes them
// here) becomes a face the game reads as the picture it was, and a file the builder cannot take is named
// with why at its line.
#include "engine/3d/surface.h"
#include "engine/base/disc.h"
#include "engine/base/file.h"
#include "engine/scene/w512.h"
#include "game1/scene/tol_warp_faces.h"
#include "plugins/codec/codec.h"
#include "tests/engine/base/base_fixture.h"
#include "tools/hnm/picture.h"
#include "tools/tga/tga_writer.h"
#include "tools/world1/world1.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Velkgen;
using HnmTool::RgbPicture;

constexpr int kSize = World1::kFaceSize;

// A picture whose every turn or flip shows: red grows to the right, green downward, and a bright block sits
// near the top-left corner.
RgbPicture SourcePicture() {
    RgbPicture picture(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            std::uint8_t* p = picture.At(x, y);
            p[0] = static_cast<std::uint8_t>(x / 2);
            p[1] = static_cast<std::uint8_t>(y / 2);
            p[2] = x >= 32 && x < 160 && y >= 48 && y < 112 ? 240 : 60;
        }
    return picture;
}

void Shell(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The picture as ImageMagick reads the file, turned the way the file's rows are stored: the oracle. (Its
// pixels keep the stored order, the order being a tag of the picture.)
RgbPicture AsImageMagickReadsIt(const fs::path& file) {
    const fs::path ppm = file.string() + ".oracle.ppm";
    Shell("convert '" + file.string() + "' -auto-orient -alpha off -depth 8 '" + ppm.string() + "'");
    return HnmTool::ReadPpm(ppm.string());
}

// A 16-bit TGA (x1r5g5b5), which ImageMagick does not write, by the project's TGA writer.
void WriteTga16(const fs::path& path, const RgbPicture& source) {
    Tools::TgaPicture tga;
    tga.width = kSize;
    tga.height = kSize;
    tga.pixelDepth = 16;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const std::uint8_t* p = source.At(x, y);
            const auto value = static_cast<std::uint16_t>((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3);
            tga.pixels.push_back(static_cast<std::uint8_t>(value));
            tga.pixels.push_back(static_cast<std::uint8_t>(value >> 8));
        }
    Tools::WriteTgaFile(path.string(), tga);
}

struct PictureForm {
    const char* file;
    const char* options; // ImageMagick's, or null for the 16-bit writer
};

// Six forms, one a face: the same picture each time. ImageMagick writes a picture's rows in the order they
// have in memory, tagged as that order: a bottom-up file is written from the picture flipped.
constexpr std::array<PictureForm, 6> kForms = {{
    {"ft.jpg", "-quality 95 -sampling-factor 1x1"},
    {"bk.png", ""},
    {"up.tga", "-orient TopLeft"},                         // 24 bits, top-down
    {"dn.tga", "-flip -orient BottomLeft -compress RLE"},  // 24 bits, bottom-up, run-length
    {"lf.tga", "-alpha on -orient TopLeft -compress RLE"}, // 32 bits, top-down, run-length
    {"rt.tga", nullptr},                                   // 16 bits, bottom-up
}};

// The largest difference of a part between two pictures of one size, and the mean one.
struct Difference {
    int largest = 0;
    double mean = 0;
};

Difference Compare(const RgbPicture& a, const RgbPicture& b) {
    Difference d;
    long total = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        const int one = std::abs(a.rgb[i] - b.rgb[i]);
        d.largest = std::max(d.largest, one);
        total += one;
    }
    d.mean = static_cast<double>(total) / static_cast<double>(a.rgb.size());
    return d;
}

RgbPicture FromFace(CSurface& face) {
    SurfaceLock lock(face, kSurfaceLockRead);
    RgbPicture picture(static_cast<int>(face.width), static_cast<int>(face.height));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            HnmTool::RgbFrom16(
                reinterpret_cast<const std::uint16_t*>(face.Row(static_cast<std::uint32_t>(y)))[x], 16,
                picture.At(x, y));
    return picture;
}

class World1FilesTest : public base_testing::BaseTest {
protected:
    static fs::path Data() { return Folder() / "data"; }
    static fs::path Out() { return Folder() / "out"; }
    static const fs::path& Folder() {
        static testing_files::TempFolder folder;
        return folder.Path();
    }

    // The six forms, written once, and the world that takes them as a view of TGA faces and as a panorama.
    static void SetUpTestSuite() {
        const RgbPicture source = SourcePicture();
        fs::create_directories(Data());
        const fs::path ppm = Data() / "source.ppm";
        HnmTool::WritePpm(ppm.string(), source);
        for (const PictureForm& form : kForms) {
            if (form.options == nullptr)
                WriteTga16(Data() / form.file, source);
            else
                Shell("convert '" + ppm.string() + "' " + form.options + " '" +
                      (Data() / form.file).string() + "'");
        }
        std::string world = "scene A.wam a.wam.txt\n";
        for (const char* view : {"tgaview tv0093.hnm 1 a.wam.txt\n", "view tv0002.hnm 1 a.wam.txt\n"}) {
            world += view;
            for (std::size_t k = 0; k < 6; ++k)
                world += std::string("facefile ") + World1::kFaceCodes[k] + " " + kForms[k].file + "\n";
        }
        testing_files::WriteFile(Data() / "world.txt", world);
        testing_files::WriteFile(Data() / "a.wam.txt",
                                 "lieu COUR 1\nvue tv0002.hnm 2 0 0 0\nvue tv0093.hnm 93 0 0 0\nend\n");
        World1::BuildWorld(Data(), Out());
    }

    void SetUp() override {
        std::string drives;
        for (int disc = 1; disc <= 4; ++disc)
            drives += (Out() / ("disc" + std::to_string(disc))).string() + ":";
        mounted_.emplace(platform::kDiscDrivesVariable, drives);
        BaseTest::SetUp();
        ASSERT_TRUE(TolCD_ScanDrives());
        ASSERT_TRUE(TolCD_IdentifyDiscs());
        TolCD_SelectAnyDisc();
        for (CSystemMemorySurface& face : faces_)
            face.Create(kTolWarpFaceSize, kTolWarpFaceSize, CPixelFormat().SetNamed(kFormatR5G6B5));
    }

    std::array<CSystemMemorySurface, 6> faces_;
    std::optional<testing_files::ScopedEnvironment> mounted_;
};

// The TGA faces keep every pixel, but for the game's 16-bit faces; the panorama's faces are JPEG pictures.
TEST_F(World1FilesTest, EachPictureFormIsTheFaceTheGameReads) {
    // The oracle sees each lossless form as the source itself.
    for (std::size_t k = 1; k < 6; ++k)
        EXPECT_EQ(Compare(AsImageMagickReadsIt(Data() / kForms[k].file), SourcePicture()).largest,
                  k == 5 ? 7 : 0)
            << kForms[k].file;
    const std::string tgaView = TolFile_GetPathWarp("tv0093.hnm");
    for (std::size_t k = 0; k < 6; ++k) {
        ASSERT_TRUE(TolWarp_LoadTga(TolWarp_FaceTgaName(tgaView, World1::kFaceCodes[k]), &faces_[k]))
            << kForms[k].file;
        const Difference d = Compare(FromFace(faces_[k]), AsImageMagickReadsIt(Data() / kForms[k].file));
        EXPECT_LE(d.largest, 8) << kForms[k].file << " as a TGA face";
    }
    Codec_RegisterBuiltIn();
    CSurface* pointers[6] = {};
    for (std::size_t k = 0; k < 6; ++k)
        pointers[k] = &faces_[k];
    ASSERT_TRUE(TolW512_Load(pointers, TolFile_GetPathWarp("tv0002.hnm")));
    for (std::size_t k = 0; k < 6; ++k) {
        const Difference d = Compare(FromFace(faces_[k]), AsImageMagickReadsIt(Data() / kForms[k].file));
        EXPECT_LE(d.mean, 5.0) << kForms[k].file << " in the panorama";
    }
    TolW512_End();
    for (const std::string& line : base_testing::Lines(TakeStream()))
        ADD_FAILURE() << line;
}

struct RefusedPicture {
    const char* name;
    const char* file;
    const char* convert; // the words after "convert" of a command that writes the file, or null
    std::string bytes;   // else the file's bytes, when it is to be there
    const char* why;
};

class World1RefusedPictures : public testing::TestWithParam<RefusedPicture> {
protected:
    testing_files::TempFolder folder_;
};

// The build stops at the face line, naming the file and why, in the form editors jump to.
TEST_P(World1RefusedPictures, AreNamedAtTheirLine) {
    const RefusedPicture& c = GetParam();
    const fs::path data = folder_.Path() / "data";
    fs::create_directories(data);
    if (c.convert != nullptr)
        Shell(std::string("convert ") + c.convert + " '" + (data / c.file).string() + "'");
    else if (!c.bytes.empty())
        testing_files::WriteFile(data / c.file, c.bytes);
    testing_files::WriteFile(data / "world.txt", "scene A.wam a.wam.txt\n\ntgaview tv0093.hnm 1 a.wam.txt\n"
                                                 "face ft 1 2 3 A\nfacefile bk " +
                                                     std::string(c.file) + "\n");
    testing_files::WriteFile(data / "a.wam.txt", "lieu COUR 1\nvue tv0093.hnm 93 0 0 0\nend\n");
    try {
        World1::BuildWorld(data, folder_.Path() / "out");
        ADD_FAILURE() << "built";
    } catch (const World1::DescriptionFaults& e) {
        const std::string expected =
            (data / "world.txt").string() + ":5: error: the face picture " + c.file + " " + c.why;
        EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    World1, World1RefusedPictures,
    testing::Values(
        RefusedPicture{"size", "small.png", "-size 256x128 xc:gray", "",
                       "is 256 x 128 pixels: a face is 512 x 512"},
        RefusedPicture{"missing", "absent.jpg", nullptr, "", "cannot be read"},
        RefusedPicture{"not a picture", "face.png", nullptr, "a face", "is not a JPEG or PNG picture"},
        RefusedPicture{"broken PNG", "broken.png", nullptr, "\x89PNG\r\n\x1a\nIHDR",
                       "is not a PNG picture libpng can read: "},
        RefusedPicture{"JPEG cut short", "short.jpg", "-size 512x512 gradient: jpg:- | head -c 3000 >", "",
                       "is not a JPEG picture libjpeg can read: Premature end of JPEG file"},
        RefusedPicture{"broken JPEG", "broken.jpg", nullptr, "\xff\xd8\xff\xe0",
                       "is not a JPEG picture libjpeg can read: "},
        // A header of 2 x 2 pixels of 24 bits over 3 bytes of them.
        RefusedPicture{"short TGA", "short.tga", nullptr,
                       std::string("\0\0\2\0\0\0\0\0\0\0\0\0\2\0\2\0\x18\0\1\2\3", 21),
                       "is not a TGA picture the game's reader takes: "}),
    [](const testing::TestParamInfo<RefusedPicture>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace
