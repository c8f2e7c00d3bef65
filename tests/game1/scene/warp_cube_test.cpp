// The view cube drawn whole: every screen pixel checked against a double-precision ray through the cube,
// in every panorama mode and at several turns of the camera; and a panorama file written by the encoder,
// drawn and kept as a picture to look at.
#include "engine/3d/frame.h"
#include "engine/pipeline/cube_face_cameras.h"
#include "engine/raster/raster_state.h"
#include "plugins/codec/codec.h"
#include "tests/game1/scene/warp_faces_fixture.h"
#include "tools/hnm/hnm_writer.h"
#include "tools/hnm/picture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

namespace {

using namespace Velkgen;

constexpr int kScreenWidth = 640, kScreenHeight = 480;
constexpr std::uint16_t kUnpainted = 0xffff;

// The processor classes of the five panorama modes.
struct ModeCase {
    int cpuClass;
    const char* mode;
};
constexpr ModeCase kModes[] = {{1, "warpC"}, {5, "warpP5"}, {6, "warpMMX"}, {8, "warpPII"}, {18, "warpK63D"}};

struct Turn {
    double yawDegrees, pitchDegrees;
};
constexpr Turn kTurns[] = {{0, 0}, {37, 20}, {135, -45}, {-100, 70}, {250, -85}, {90, 0}, {180, 10}};

class WarpCubeTest : public WarpFacesTest {
protected:
    void SetUp() override {
        WarpFacesTest::SetUp();
        screen_.Create(kScreenWidth, kScreenHeight, CPixelFormat().SetNamed(kFormatR5G6B5));
        camera_.SetProjection(Camera::kDefaultFieldOfView, kScreenWidth, kScreenHeight, 4, 3);
        camera_.SetCenter({kScreenWidth * 0.5f, kScreenHeight * 0.5f});
        camera_.SetViewport(ClipRect(0, 0, kScreenWidth - 1, kScreenHeight - 1));
    }

    void Turn(const ::Turn& t) {
        const float yaw = static_cast<float>(t.yawDegrees * std::numbers::pi / 180.0);
        const float pitch = static_cast<float>(t.pitchDegrees * std::numbers::pi / 180.0);
        const Quaternion q = Quaternion::Multiply(Quaternion::FromAxisAngle({0, 1, 0}, yaw),
                                                  Quaternion::FromAxisAngle({1, 0, 0}, pitch));
        camera_.frame.SetOrientation(WorldFrame(), q);
    }

    // One frame as the view draws it: target, screen rectangle, no z-buffer, the cube, end of scene.
    void Render(int cpuClass) {
        SurfaceLock lock(screen_, kSurfaceLockReadWrite);
        for (std::uint32_t y = 0; y < screen_.height; ++y)
            std::fill_n(reinterpret_cast<std::uint16_t*>(screen_.Row(y)), screen_.width, kUnpainted);
        warpTR.SetCpuClass(cpuClass);
        warpTR.SetSurface(&screen_);
        warpTR.SetClipRect(ClipRect(0, 0, kScreenWidth - 1, kScreenHeight - 1));
        warpTR.ZBuffer(nullptr);
        warpTR.BeginScene(0);
        TolWarp_Cube.Draw(camera_, pointers_);
        warpTR.EndScene();
    }

    std::uint16_t Screen(int x, int y) {
        SurfaceLock lock(screen_, kSurfaceLockRead);
        return reinterpret_cast<const std::uint16_t*>(screen_.Row(static_cast<std::uint32_t>(y)))[x];
    }
    std::vector<std::uint16_t> ScreenPixels() {
        SurfaceLock lock(screen_, kSurfaceLockRead);
        std::vector<std::uint16_t> out;
        for (std::uint32_t y = 0; y < screen_.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(screen_.Row(y));
            out.insert(out.end(), row, row + screen_.width);
        }
        return out;
    }

    // Texels that tell their face and one coordinate: (face + 1) << 9 | column (or row).
    void EncodeFaces(bool columns) {
        for (std::size_t face = 0; face < kTolWarpFaceCount; ++face) {
            SurfaceLock lock(faces_[face], kSurfaceLockWrite);
            for (std::uint32_t y = 0; y < kTolWarpFaceSize; ++y)
                for (std::uint32_t x = 0; x < kTolWarpFaceSize; ++x)
                    Texel(face, x, y) = static_cast<std::uint16_t>((face + 1) << 9 | (columns ? x : y));
        }
    }

    CSystemMemorySurface screen_;
    Camera camera_;
};

// Where the ray through the centre of a screen pixel meets the cube: the face and texel, in double
// precision, from the cube's corners and texture coordinates.
struct Hit {
    int face;
    int column, row;
};

Hit Reference(const Camera& camera, int px, int py) {
    const Quaternion q = camera.frame.GetOrientation(WorldFrame());
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    const double d[3] = {(px + 0.5 - camera.CenterX()) / camera.FocalX(),
                         (py + 0.5 - camera.CenterY()) / camera.FocalY(), 1.0};
    double world[3];
    for (int i = 0; i < 3; ++i)
        world[i] = r[i][0] * d[0] + r[i][1] * d[1] + r[i][2] * d[2];
    int axis = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(world[i]) > std::abs(world[axis]))
            axis = i;
    const bool positive = world[axis] > 0;
    // ft +z, bk -z, up -y, dn +y, lf -x, rt +x.
    const int face = axis == 2 ? (positive ? 0 : 1) : axis == 1 ? (positive ? 3 : 2) : (positive ? 5 : 4);
    const double scale = 10.0 / std::abs(world[axis]);
    const double p[3] = {world[0] * scale, world[1] * scale, world[2] * scale};
    const CWarpCube& cube = TolWarp_Cube;
    const auto corner = [&](int k) {
        return cube.corners[cube.faceCorners[static_cast<std::size_t>(face * 4 + k)]];
    };
    const auto tex = [&](int k) { return cube.texCoords[static_cast<std::size_t>(face * 4 + k)]; };
    const Vec3 c0 = corner(0), c1 = corner(1), c3 = corner(3);
    const auto along = [&](const Vec3& to) {
        const double e[3] = {to.x - c0.x, to.y - c0.y, to.z - c0.z};
        return ((p[0] - c0.x) * e[0] + (p[1] - c0.y) * e[1] + (p[2] - c0.z) * e[2]) /
               (e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    };
    const double s = along(c1), t = along(c3);
    const double u = tex(0).u + (tex(1).u - tex(0).u) * s + (tex(3).u - tex(0).u) * t;
    const double v = tex(0).v + (tex(1).v - tex(0).v) * s + (tex(3).v - tex(0).v) * t;
    return {face, static_cast<int>(std::floor(u * kTolWarpFaceSize)),
            static_cast<int>(std::floor(v * kTolWarpFaceSize))};
}

TEST_F(WarpCubeTest, EveryModeAgreesWithRaysThroughTheCube) {
    for (const ModeCase& mode : kModes) {
        for (const ::Turn& turn : kTurns) {
            Turn(turn);
            EncodeFaces(true);
            Render(mode.cpuClass);
            ASSERT_EQ(warpTR.currentMode, FindWarpMode(mode.mode));
            const std::vector<std::uint16_t> columns = ScreenPixels();
            EncodeFaces(false);
            Render(mode.cpuClass);
            const std::vector<std::uint16_t> rows = ScreenPixels();
            int unpainted = 0, agree = 0;
            for (int py = 0; py < kScreenHeight; ++py) {
                for (int px = 0; px < kScreenWidth; ++px) {
                    const std::size_t i = static_cast<std::size_t>(py * kScreenWidth + px);
                    if (columns[i] == kUnpainted || rows[i] == kUnpainted) {
                        ++unpainted;
                        continue;
                    }
                    const Hit hit = Reference(camera_, px, py);
                    const int face = (columns[i] >> 9) - 1;
                    if (face == hit.face && (rows[i] >> 9) - 1 == face &&
                        std::abs((columns[i] & 511) - hit.column) <= 1 &&
                        std::abs((rows[i] & 511) - hit.row) <= 1)
                        ++agree;
                }
            }
            const std::string where = std::string(mode.mode) + " yaw " + std::to_string(turn.yawDegrees) +
                                      " pitch " + std::to_string(turn.pitchDegrees);
            EXPECT_EQ(unpainted, 0) << where;
            EXPECT_GE(agree, kScreenWidth * kScreenHeight * 99 / 100) << where;
        }
    }
}

TEST_F(WarpCubeTest, LookingAheadTheFrontFaceFillsTheMiddle) {
    Turn({0, 0});
    EncodeFaces(true);
    Render(1);
    const std::uint16_t left = Screen(300, 240), right = Screen(340, 240);
    EXPECT_EQ(left >> 9, 1);
    EXPECT_LT(left & 511, right & 511) << "u grows to the right";
    EncodeFaces(false);
    Render(1);
    const std::uint16_t top = Screen(320, 200), bottom = Screen(320, 280);
    EXPECT_EQ(top >> 9, 1);
    EXPECT_LT(top & 511, bottom & 511) << "v grows downward";
}

TEST_F(WarpCubeTest, CornersBehindTheNearPlane) {
    const CWarpCube& cube = TolWarp_Cube;
    const auto behindOf = [&](int face) {
        int behind = 0;
        for (int k = 0; k < 4; ++k)
            behind += cube.clipCodes[cube.faceCorners[static_cast<std::size_t>(face * 4 + k)]] != 0 ? 1 : 0;
        return behind;
    };
    // Looking ahead the back face lies wholly behind the camera.
    Turn({0, 0});
    EncodeFaces(true);
    Render(1);
    EXPECT_EQ(behindOf(kFaceBack), 4);
    EXPECT_EQ(behindOf(kFaceFront), 0);

    // Looking at a corner of the front face puts the opposite corner of that face behind: the face is cut
    // at z = 2 into five vertices. Only the front face is given, so the vertex list is its polygon.
    CSurface* frontOnly[kTolWarpFaceCount] = {pointers_[0]};
    int seen = 0;
    for (double yaw : {45.0, -45.0})
        for (double pitch : {35.26438968, -35.26438968}) {
            Turn({yaw, pitch});
            SurfaceLock lock(screen_, kSurfaceLockReadWrite);
            warpTR.SetSurface(&screen_);
            warpTR.BeginScene(0);
            TolWarp_Cube.Draw(camera_, frontOnly);
            if (behindOf(kFaceFront) == 1) {
                ++seen;
                EXPECT_EQ(RasterVertexCount(), 5u);
            }
        }
    EXPECT_EQ(seen, 4);

    // A corner exactly at z = 2 is in front.
    CWarpCube probe(512, &warpTR);
    Turn({0, 0});
    probe.corners[0] = Vec3(0, 0, 2);
    probe.Draw(camera_, frontOnly);
    EXPECT_EQ(probe.clipCodes[0], 0);
    probe.corners[0] = Vec3(0, 0, 1.99f);
    probe.Draw(camera_, frontOnly);
    EXPECT_EQ(probe.clipCodes[0], 0x10);
}

std::filesystem::path ProgramFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

TEST_F(WarpCubeTest, AnEncodedPanoramaRenders) {
    Codec_RegisterBuiltIn();
    // Six pictures: a colour per face, a grid and a diagonal, so that seams and turns show.
    std::array<HnmTool::RgbPicture, 6> pictures;
    const std::uint8_t tint[6][3] = {{220, 60, 60},  {60, 200, 60},  {70, 90, 230},
                                     {230, 200, 60}, {60, 210, 210}, {210, 70, 210}};
    for (std::size_t i = 0; i < 6; ++i) {
        const int face = kTolW512_BlockFaces[i];
        HnmTool::RgbPicture p(512, 512);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                const bool line = x % 64 < 3 || y % 64 < 3 || std::abs(x - y) < 3;
                for (int c = 0; c < 3; ++c)
                    p.At(x, y)[c] = line ? 20 : static_cast<std::uint8_t>(tint[face][c] * (256 + y) / 768);
            }
        pictures[i] = p;
    }
    HnmTool::WriteFile("ab0100.hnm", HnmTool::MakePanoramaFile(pictures, 85));
    TolWarp_LoadFaces("AB0100.HNM");
    EXPECT_TRUE(Lines("erreur: ").empty());
    Turn({30, -15});
    Render(6);
    const std::vector<std::uint16_t> pixels = ScreenPixels();
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), kUnpainted), 0);
    const HnmTool::RgbPicture frame = HnmTool::PictureFrom16(pixels.data(), kScreenWidth, kScreenHeight, 16);
    // The front face's colour in the middle of the screen.
    Turn({0, 0});
    Render(6);
    std::uint8_t rgb[3];
    HnmTool::RgbFrom16(Screen(360, 230), 16, rgb);
    EXPECT_GT(rgb[0], rgb[1] + 40);

    // Kept next to the test program for a person to look at.
    const std::filesystem::path ppm = folder_.Path() / "frame.ppm";
    HnmTool::WritePpm(ppm.string(), frame);
    const std::filesystem::path png = ProgramFolder() / "panorama_frame.png";
    ASSERT_EQ(std::system(("/usr/bin/convert " + ppm.string() + " " + png.string()).c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(png));
}

} // namespace
