// The view's faces from a panorama file: decoded through the video codec into faces of 512 x 512 with
// rows of 544 pixels, the 32 extra pixels of each row left alone; another picture size in the file gives
// the placeholder colours; a codec unloaded by someone else is bound again; and a codec that cannot be
// found ends the game with its "Fatal" box.
#include "engine/media/codec_binding.h"
#include "engine/scene/w512.h"
#include "game2/scenes/warp_view.h"
#include "platform/headless/message_box_headless.h"
#include "platform/library.h"
#include "platform/process.h"
#include "plugins/codec/codec.h"
#include "tests/platform/temp_folder.h"
#include "tools/hnm/hnm6_encoder.h"
#include "tools/hnm/hnm_writer.h"
#include "tools/hnm/picture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>

namespace {

using Velkgen::HnmTool::Bytes;
using Velkgen::HnmTool::RgbPicture;
namespace HnmTool = Velkgen::HnmTool;

constexpr std::uint8_t kColours[6][3] = {{200, 40, 40},  {40, 200, 40},  {40, 40, 200},
                                         {200, 200, 40}, {40, 200, 200}, {200, 40, 200}};

Bytes Panorama(std::uint16_t width, std::uint16_t height) {
    std::vector<Bytes> blocks;
    for (int face : kTolW512_BlockFaces) {
        RgbPicture p(width, height);
        for (std::size_t i = 0; i < p.rgb.size(); i += 3)
            std::copy(kColours[face], kColours[face] + 3, p.rgb.begin() + static_cast<std::ptrdiff_t>(i));
        blocks.push_back(HnmTool::MakeBlock({{HnmTool::ChunkTag("IV"), HnmTool::EncodeKeyFrame(p, 90)}}));
    }
    HnmTool::HeaderFields fields;
    fields.width = width;
    fields.height = height;
    return HnmTool::MakeHnmFile(fields, blocks);
}

class WarpHnmTest : public ::testing::Test {
protected:
    void SetUp() override {
        Velkgen::Codec_RegisterBuiltIn();
        platform::HeadlessMessageBox::Reset();
        std::filesystem::create_directories(folder_.Path() / "Data" / "Warp");
        view_.InitCamera(640, 480);
    }
    void TearDown() override {
        TolW512_End();
        Velkgen::HnmPI_Unload();
        Velkgen::Codec_RegisterBuiltIn();
        platform::HeadlessMessageBox::Reset();
    }
    // Marks the 32 pixels after each row of every face.
    void Guard() {
        for (auto& face : view_.faces) {
            Velkgen::SurfaceLock lock(face, Velkgen::kSurfaceLockWrite);
            for (std::uint32_t y = 0; y < face.height; ++y)
                for (std::uint32_t x = face.width; x < static_cast<std::uint32_t>(face.pitch); ++x)
                    reinterpret_cast<std::uint16_t*>(face.Row(y))[x] = 0xBEEF;
        }
    }
    std::uint16_t Texel(int face, std::uint32_t x, std::uint32_t y) {
        auto& s = view_.faces[static_cast<std::size_t>(face)];
        Velkgen::SurfaceLock lock(s, Velkgen::kSurfaceLockRead);
        return reinterpret_cast<const std::uint16_t*>(s.Row(y))[x];
    }

    testing_files::TempFolder folder_;
    testing_files::WorkingFolder working_{folder_.Path()};
    WarpView view_;
};

TEST_F(WarpHnmTest, FacesOfWiderRows) {
    HnmTool::WriteFile("Data/Warp/AB0012", Panorama(512, 512));
    // Faces laid out once, guarded, then loaded again into the same layout.
    ASSERT_TRUE(view_.LoadPanorama(MbString("Data\\Warp\\AB0012")));
    Guard();
    ASSERT_TRUE(view_.LoadPanorama(MbString("Data\\Warp\\AB0012")));
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(view_.faces[f].pitch, 544);
        int guards = 0;
        for (std::uint32_t y = 0; y < 512; ++y)
            for (std::uint32_t x = 512; x < 544; ++x)
                guards += Texel(f, x, y) != 0xBEEF;
        EXPECT_EQ(guards, 0) << f;
        std::uint8_t rgb[3];
        HnmTool::RgbFrom16(Texel(f, 300, 200), 16, rgb);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rgb[c], kColours[f][c], 12) << f;
    }
    EXPECT_EQ(view_.panoramaPath, MbString("Data\\Warp\\AB0012"));

    // The faces hold exactly what the first game's packed faces get from the same file.
    std::array<Velkgen::CSystemMemorySurface, 6> packed;
    Velkgen::CSurface* targets[6];
    for (int f = 0; f < 6; ++f) {
        packed[static_cast<std::size_t>(f)].Create(512, 512, view_.faceFormat);
        targets[f] = &packed[static_cast<std::size_t>(f)];
    }
    ASSERT_TRUE(TolW512_Load(targets, "Data/Warp/AB0012"));
    for (std::size_t f = 0; f < 6; ++f) {
        Velkgen::SurfaceLock a(packed[f], Velkgen::kSurfaceLockRead),
            b(view_.faces[f], Velkgen::kSurfaceLockRead);
        int rows = 0;
        for (std::uint32_t y = 0; y < 512; ++y)
            rows += std::memcmp(packed[f].Row(y), view_.faces[f].Row(y), 512 * 2) != 0;
        EXPECT_EQ(rows, 0) << f;
    }

    // Someone else unloads the codec: the next panorama binds it again.
    Velkgen::HnmPI_Unload();
    ASSERT_TRUE(view_.LoadPanorama(MbString("Data\\Warp\\AB0012")));
    std::uint8_t rgb[3];
    HnmTool::RgbFrom16(Texel(0, 10, 10), 16, rgb);
    EXPECT_NEAR(rgb[0], 200, 12);
}

TEST_F(WarpHnmTest, AnotherPictureSizeGivesThePlaceholders) {
    HnmTool::WriteFile("Data/Warp/CD0001", Panorama(640, 480));
    ASSERT_TRUE(view_.LoadPanorama(MbString("Data\\Warp\\CD0001")));
    // The faces in block order get the placeholder colours from 0x4440 up.
    std::uint16_t colour = kTolW512_FirstPlaceholder;
    for (int face : kTolW512_BlockFaces) {
        EXPECT_EQ(Texel(face, 511, 511), colour) << face;
        colour = static_cast<std::uint16_t>(colour + kTolW512_PlaceholderStep);
    }
}

TEST_F(WarpHnmTest, AMissingCodecIsFatal) {
    HnmTool::WriteFile("Data/Warp/EF0002", Panorama(512, 512));
    platform::UnregisterLibrary("QD6_512x16.DLL");
    platform::UnregisterLibrary("QD6_512.DLL");
    int code = -1;
    {
        platform::ExitInterception interception;
        try {
            view_.LoadPanorama(MbString("Data\\Warp\\EF0002"));
        } catch (const platform::ProcessExit& exit) {
            code = exit.code;
        }
    }
    EXPECT_EQ(code, 1);
    const auto boxes = platform::HeadlessMessageBox::Shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Fatal");
    EXPECT_EQ(boxes[0].text, "QD6_xxx.DLL not found");
}

} // namespace
