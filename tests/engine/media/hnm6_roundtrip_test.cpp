// Pictures made by ImageMagick, coded by the writer tools and decoded again; and the writer command's
// panorama file read back through the block reader and the codec binding.
#include "engine/base/file.h"
#include "engine/media/codec_binding.h"
#include "engine/media/hnm.h"
#include "engine/media/hnm6_decoder.h"
#include "plugins/codec/codec.h"
#include "tests/platform/temp_folder.h"
#include "tools/hnm/hnm6_encoder.h"
#include "tools/hnm/hnm_writer.h"
#include "tools/hnm/picture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Velkgen {
namespace {

namespace fs = std::filesystem;
using HnmTool::RgbPicture;

// The fixture's state is one scratch folder shared by all its tests: it is made before the first
// test runs and removed with everything in it after the last, so a test can't rely on files left
// by an earlier run.
class RoundTripTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        folder_ = fs::temp_directory_path() / ("velk_hnm6_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    // A picture made by ImageMagick with the given arguments before the output name.
    static RgbPicture Make(const std::string& name, const std::string& arguments) {
        const fs::path out = folder_ / (name + ".ppm");
        // The string goes through the shell, which splits it, so one argument string can hold
        // several options. With -depth 8 each sample of the PPM is one byte.
        const std::string command = "/usr/bin/convert " + arguments + " -depth 8 " + out.string();
        // A throw here ends the test as a failure, before a missing picture can be read.
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("failed: " + command);
        return HnmTool::ReadPpm(out.string());
    }

    // Each call uses a fresh decoder, so an inter frame gets its earlier picture only through the
    // reference argument; a key frame leaves it null.
    static std::vector<std::uint16_t> Decode(const std::vector<std::uint8_t>& frame, int w, int h,
                                             const std::uint16_t* reference = nullptr) {
        Hnm6Decoder d;
        // These checks are EXPECT because the ASSERT macros return without a value, which a
        // function returning a vector can't do.
        EXPECT_TRUE(d.Prepare(16, w, h));
        std::vector<std::uint16_t> out(static_cast<std::size_t>(w) * h);
        EXPECT_EQ(d.DecodeFrame(frame.data(), frame.size(), reference, out.data()), kHnm6Ok);
        return out;
    }

    static inline fs::path folder_;
};

TEST_F(RoundTripTest, PicturesStayCloseAtEveryQuality) {
    struct Picture {
        const char* name;
        const char* arguments;
        double floor[3]; // PSNR in dB at qualities 50, 75, 95
    } pictures[] = {
        {"rose", "rose: -resize 128x96!", {31, 33, 34}},
        {"logo", "logo: -resize 160x120!", {27, 30, 36}},
        {"plasma", "-seed 4 -size 128x128 plasma:fractal", {28, 29, 31}},
        {"gradient", "-size 96x64 gradient:navy-gold", {34, 35, 36}},
        {"radial", "-size 64x64 radial-gradient:white-darkred", {34, 35, 36}},
    };
    // The order must match the floor array: index i picks both the quality and its limit.
    const int qualities[3] = {50, 75, 95};
    for (const Picture& p : pictures) {
        const RgbPicture original = Make(p.name, p.arguments);
        for (int i = 0; i < 3; ++i) {
            const auto frame = HnmTool::EncodeKeyFrame(original, qualities[i]);
            const auto pixels = Decode(frame, original.width, original.height);
            // The decoded side has been through 16-bit pixels, so the PSNR also counts the colour
            // bits lost there, which no quality setting brings back.
            const double psnr = HnmTool::Psnr(
                original, HnmTool::PictureFrom16(pixels.data(), original.width, original.height, 16));
            std::printf("%-8s quality %2d: %6zu bytes, PSNR %.2f dB (floor %.0f)\n", p.name, qualities[i],
                        frame.size(), psnr, p.floor[i]);
            EXPECT_GE(psnr, p.floor[i]) << p.name << " at quality " << qualities[i];
        }
    }
}

TEST_F(RoundTripTest, InterFramesSkipAndCopyWhatDidNotChange) {
    // 16 pixels larger each way than the 128x96 crops: the furthest one reads up to column 10 +
    // 127 = 137 and row 9 + 95 = 104.
    const RgbPicture wide = Make("wide", "-seed 9 -size 144x112 plasma:fractal");
    auto crop = [&](int dx, int dy) {
        RgbPicture p(128, 96);
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 128; ++x)
                std::copy_n(wide.At(x + dx, y + dy), 3, p.At(x, y));
        return p;
    };
    // Pixel (x, y) of the panned picture is pixel (x + 2, y + 1) of the first, so only its last
    // two columns and last row are new.
    const RgbPicture first = crop(8, 8), still = crop(8, 8), panned = crop(10, 9);
    const auto frames = HnmTool::EncodeVideo({first, still, panned}, 75);
    ASSERT_EQ(frames.size(), 3u);
    // A still picture is all skips: three bits a block.
    EXPECT_LE(frames[1].size(), 24u + (192 * 3 + 31) / 32 * 4);
    // A panned one is mostly spiral copies: far smaller than a key frame.
    EXPECT_LT(frames[2].size() * 4, frames[0].size());

    // The frames must be decoded in this order, as each result is the reference for the next.
    const auto shown0 = Decode(frames[0], 128, 96);
    const auto shown1 = Decode(frames[1], 128, 96, shown0.data());
    // Exact equality holds although the coding is lossy: skipped blocks repeat the reference's
    // pixels.
    EXPECT_EQ(shown1, shown0);
    const auto shown2 = Decode(frames[2], 128, 96, shown1.data());
    const double psnr = HnmTool::Psnr(panned, HnmTool::PictureFrom16(shown2.data(), 128, 96, 16));
    std::printf("panned inter frame: %zu bytes (key frame %zu), PSNR %.2f dB\n", frames[2].size(),
                frames[0].size(), psnr);
    EXPECT_GE(psnr, 27.0);
}

// The writer command makes a panorama file of six pictures; its faces decode through the codec binding.
TEST_F(RoundTripTest, TheCommandWritesAPanoramaFile) {
    // The path starts from the running test binary, not the current folder, so the test can be
    // started from anywhere.
    const fs::path command = fs::read_symlink("/proc/self/exe").parent_path() / "../../../tools/hnm/hnm";
    ASSERT_TRUE(fs::exists(command)) << command;
    std::string arguments;
    std::vector<RgbPicture> faces;
    const char* colours[6] = {"red-blue",      "green-white", "black-yellow",
                              "orange-purple", "gray-cyan",   "navy-pink"};
    for (int i = 0; i < 6; ++i) {
        // Block i of the file is later compared with faces[i], so pictures and arguments must both
        // follow this order.
        const std::string name = std::string("face_") + HnmTool::kPanoramaFaceOrder[i];
        faces.push_back(Make(name, std::string("-size 512x512 gradient:") + colours[i]));
        arguments += ' ';
        arguments += (folder_ / (name + ".ppm")).string();
    }
    const fs::path out = folder_ / "view.hnm";
    ASSERT_EQ(std::system((command.string() + " panorama --quality 80 " + out.string() + arguments).c_str()),
              0);

    testing_files::WorkingFolder working(folder_);
    // The file was written as view.hnm; on a case-sensitive file system this open succeeds only if
    // the lookup ignores case.
    TolFileHandle file = TolFile_Open("VIEW.HNM", kTolFileRead);
    ASSERT_NE(file, nullptr);
    TolHnm_Header header;
    // Reading the 64 header bytes also leaves the file at its first block, where the loop below
    // goes on.
    ASSERT_EQ(TolFile_Read(file, header.bytes.data(), 64), 64u);
    EXPECT_TRUE(header.HasSignature());
    EXPECT_EQ(header.Width(), 512);
    EXPECT_EQ(header.Height(), 512);

    Codec_RegisterBuiltIn();
    ASSERT_EQ(HnmPI_Load(header, 16, 1), kHnmPI_Ok);
    // One buffer takes all six faces in turn, so each must be compared before the next is decoded.
    std::vector<std::uint16_t> pixels(512 * 512);
    for (int i = 0; i < 6; ++i) {
        ASSERT_GT(Ubb_load_one_block(file), 0) << i;
        // The parser takes no argument: it works on the block just loaded, hence the ASSERT on the
        // load.
        const TolHnm_Chunks chunks = TolHnm_ParseBufferedBlock();
        ASSERT_TRUE(chunks.image) << i;
        ASSERT_EQ(HnmPI_DecodeFrame(chunks.image.data, chunks.image.size, pixels.data(), pixels.data(), 512),
                  0);
        const double psnr = HnmTool::Psnr(faces[i], HnmTool::PictureFrom16(pixels.data(), 512, 512, 16));
        EXPECT_GE(psnr, 32.0) << HnmTool::kPanoramaFaceOrder[i];
    }
    // A result of 0 marks the end: the file holds six blocks and no more.
    EXPECT_EQ(Ubb_load_one_block(file), 0);
    EXPECT_TRUE(TolFile_Close(file));
    EXPECT_EQ(HnmPI_Unload(), kHnmPI_Ok);
}

} // namespace
} // namespace Velkgen
