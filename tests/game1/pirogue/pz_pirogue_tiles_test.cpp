// The tiles' pictures and depth renders: each pixel of the puzzle's camera cast onto a tile's ground,
// checked against rays and planes computed here with Eigen; the turned tiles; the picture agreeing with
// the depth; the files written.
#include "engine/pipeline/rasterizer.h"
#include "engine/tol3d/zbuffer.h"
#include "tests/game1/pirogue/pz_pirogue_fixture.h"
#include "tools/pirog/pirog_depth.h"

#include <Eigen/Geometry>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace pz_testing {
namespace {

using Velkgen::Tools::kPirogRenderWidth;
using Velkgen::Tools::PirogRender;

// The render camera's ray through a pixel, built here: the view direction from the pose's two points,
// the screen axes of the puzzle's camera, the centre moved by the render's shift, 1.52 pixels a unit.
struct Ray {
    Eigen::Vector3d origin, direction;
};
Ray PixelRay(const Velkgen::Camera& camera, int px, int py) {
    camera.frame.UpdateWorld();
    const auto world = [&camera](float x, float y, float z) {
        const Velkgen::Vec3 v = camera.frame.ToWorld({x, y, z});
        return Eigen::Vector3d(v.x, v.y, v.z);
    };
    const Eigen::Vector3d eye = world(0, 0, 0);
    const Eigen::Vector3d right = (world(1, 0, 0) - eye).normalized();
    const Eigen::Vector3d down = (world(0, 1, 0) - eye).normalized();
    const Eigen::Vector3d forward =
        (Eigen::Vector3d(116.047, -106.573, -37.3446) - Eigen::Vector3d(396.495, -487.656, 250.764))
            .normalized();
    const double x = (px - (320.0 + Velkgen::Tools::kPirogShiftX)) / 1.52;
    const double y = (py - (240.0 + Velkgen::Tools::kPirogShiftY)) / 1.52;
    return {eye + x * right + y * down, forward};
}

// w of the first point where the ray meets the tile's block: its top, the plane z = level + slope_x
// (x - cx) + slope_y (y - cy) over the square about c, or one of its sides down to the plane's lowest
// level; 0 when it misses.
double PlaneW(const Ray& ray, const Eigen::Vector3d& c, double level, double slopeX, double slopeY) {
    const double half = Velkgen::Tools::kPirogTileHalf;
    double enter = -1e30, leave = 1e30;
    for (int axis = 0; axis < 2; ++axis) {
        const double o = ray.origin[axis], d = ray.direction[axis];
        double t0 = (c[axis] - half - o) / d, t1 = (c[axis] + half - o) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    if (enter > leave)
        return 0.0;
    const auto height = [&](const Eigen::Vector3d& p) {
        return level + slopeX * (p.x() - c.x()) + slopeY * (p.y() - c.y());
    };
    const double lowest = level - (std::abs(slopeX) + std::abs(slopeY)) * half;
    const Eigen::Vector3d in = ray.origin + enter * ray.direction;
    if (in.z() < lowest)
        return 0.0;
    if (in.z() <= height(in))
        return 1.0 / enter;
    const Eigen::Vector3d n(-slopeX, -slopeY, 1.0);
    const double t = n.dot(Eigen::Vector3d(c.x(), c.y(), level) - ray.origin) / n.dot(ray.direction);
    return t >= enter && t <= leave ? 1.0 / t : 0.0;
}

Eigen::Vector3d Centre(int tile) {
    const auto c = Velkgen::Tools::PirogCentre(tile);
    return {c[0], c[1], c[2]};
}

float At(const PirogRender& render, int x, int y) {
    return render.w[static_cast<std::size_t>(y) * kPirogRenderWidth + static_cast<std::size_t>(x)];
}

using PirogTilesTest = PirogTest;

TEST_F(PirogTilesTest, TheRenderCameraIsThePuzzlesMovedByTheShift) {
    pz_pirogue_camera();
    Velkgen::Camera puzzle, render;
    Velkgen::Tools::PirogPuzzleCamera(puzzle);
    Velkgen::Tools::PirogRenderCamera(render);
    fake.camera.frame.UpdateWorld();
    puzzle.frame.UpdateWorld();
    render.frame.UpdateWorld();
    for (const Velkgen::Vec3 p :
         {Velkgen::Vec3{0, 0, 0}, Velkgen::Vec3{100, -150, -26}, Velkgen::Vec3{250, -250, 0}}) {
        const Velkgen::Vec3 a = fake.camera.Project(fake.camera.frame.FromWorld(p));
        const Velkgen::Vec3 b = puzzle.Project(puzzle.frame.FromWorld(p));
        const Velkgen::Vec3 c = render.Project(render.frame.FromWorld(p));
        EXPECT_NEAR(a.x, b.x, 1e-3);
        EXPECT_NEAR(a.y, b.y, 1e-3);
        EXPECT_NEAR(a.z, b.z, 1e-9);
        EXPECT_NEAR(c.x - b.x, Velkgen::Tools::kPirogShiftX, 1e-3);
        EXPECT_NEAR(c.y - b.y, Velkgen::Tools::kPirogShiftY, 1e-3);
    }
}

// Planes of every tile and turn: w as computed here, 0 off the tile.
TEST(PirogTiles, RendersCastThePuzzlesCameraOntoTheTurnedGround) {
    Velkgen::Camera camera;
    Velkgen::Tools::PirogRenderCamera(camera);
    struct Case {
        int sprite;
        double level, slope; // the unturned tile's ground: level + slope (x - cx)
        double turnedSlopeX, turnedSlopeY;
    };
    // A quarter turn moves the ground by -pi/2: the slope along x comes to lie along -y, then -x, then y.
    const Case cases[] = {{0, -26.0, 0.2, 0.2, 0.0},    {1, -26.0, 0.2, 0.0, -0.2},
                          {2, -26.0, 0.2, -0.2, 0.0},   {7, -10.0, 0.3, 0.0, 0.3},
                          {16, -20.0, 0.0, 0.0, 0.0},   {32, -26.0, -0.25, -0.25, 0.0},
                          {21, -30.0, 0.15, 0.0, -0.15}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sprite);
        const int tile = Velkgen::Tools::PirogSpriteTile(k.sprite);
        const Eigen::Vector3d c = Centre(tile);
        const Velkgen::Tools::PirogHeightField field = [&k, c](int, float x, float) {
            return static_cast<float>(k.level + k.slope * (x - c.x()));
        };
        const PirogRender render = Velkgen::Tools::PirogRenderSprite(camera, k.sprite, field);
        int hits = 0, misses = 0, edges = 0;
        for (int y = 0; y < 480; y += 37)
            for (int x = 0; x < 640; x += 29) {
                const double expected =
                    PlaneW(PixelRay(camera, x, y), c, k.level, k.turnedSlopeX, k.turnedSlopeY);
                const double got = At(render, x, y);
                if (expected == 0.0 || got == 0.0) {
                    // A sample on the block's very edge may fall either way.
                    edges += expected != got;
                    ++misses;
                    continue;
                }
                EXPECT_NEAR(got / expected, 1.0, 1e-4) << x << "," << y;
                ++hits;
            }
        EXPECT_GE(hits, 8);
        EXPECT_GT(misses, 100);
        EXPECT_LE(edges, 2);
    }
}

// The tile lies where the board shows its position: its footprint under the puzzle's camera is the
// position's parallelogram below its top corner, give or take its banks.
TEST(PirogTiles, EachTileStandsOnItsPositionOfTheBoard) {
    Velkgen::Camera camera;
    Velkgen::Tools::PirogPuzzleCamera(camera);
    camera.frame.UpdateWorld();
    for (int tile = 0; tile < 9; ++tile) {
        SCOPED_TRACE(tile);
        const Eigen::Vector3d c = Centre(tile);
        const int col = tile % 3, row = tile / 3;
        const double topX = 121 * col - 89 * row + 270, topY = 46 * col + 63 * row + 86;
        // The square's four corners: the one farthest up the screen is the top corner.
        double best = 1e9;
        Velkgen::Vec3 top;
        for (const double sx : {-1.0, 1.0})
            for (const double sy : {-1.0, 1.0}) {
                const Velkgen::Vec3 corner{static_cast<float>(c.x() + sx * Velkgen::Tools::kPirogTileHalf),
                                           static_cast<float>(c.y() + sy * Velkgen::Tools::kPirogTileHalf),
                                           static_cast<float>(c.z())};
                const Velkgen::Vec3 s = camera.Project(camera.frame.FromWorld(corner));
                if (s.y < best) {
                    best = s.y;
                    top = s;
                }
            }
        EXPECT_NEAR(top.x, topX, 25.0);
        EXPECT_NEAR(top.y, topY, 25.0);
    }
}

TEST(PirogTiles, ThePictureIsTheRendersHitsCutWhereThePuzzleCutsTheWindow) {
    Velkgen::Camera camera;
    Velkgen::Tools::PirogRenderCamera(camera);
    const Velkgen::Tools::PirogHeightField field = Velkgen::Tools::PirogSampleField();
    for (const int sprite : {0, 13, 32}) {
        SCOPED_TRACE(sprite);
        const PirogRender render = Velkgen::Tools::PirogRenderSprite(camera, sprite, field);
        const std::vector<std::uint8_t> picture = Velkgen::Tools::PirogSpritePicture(render, sprite);
        const auto [left, top] = Velkgen::Tools::PirogCutCorner(sprite);
        const auto [width, height] = Velkgen::Tools::PirogSpriteSize(sprite);
        ASSERT_EQ(picture.size(), static_cast<std::size_t>(width * height * 4));
        int opaque = 0, outside = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool inWindow = x >= left && y >= top && x < left + width && y < top + height;
                if (!inWindow) {
                    outside += At(render, x, y) != 0.0f && y >= top;
                    continue;
                }
                const std::uint8_t alpha =
                    picture[(static_cast<std::size_t>(y - top) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x - left)) *
                                4 +
                            3];
                EXPECT_EQ(alpha != 0, At(render, x, y) != 0.0f) << x << "," << y;
                opaque += alpha != 0;
            }
        // The tile lies inside its window, but for the tops of its far banks.
        EXPECT_EQ(outside, 0);
        EXPECT_GT(opaque, width * height / 4);
    }
}

TEST_F(PirogTilesTest, TheFilesAreTheRendersAndTheOldCachesGo) {
    const std::filesystem::path folder = std::filesystem::path("pirog_tiles_test");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "zbf");
    std::ofstream(folder / "zbf" / "pzC30001.zb") << "old";
    // A flat ground, cheap to cast.
    Velkgen::Tools::PirogWriteTiles(folder / "zbf", folder / "SolPirog.spr",
                                    [](int, float, float) { return -26.0f; });
    EXPECT_FALSE(std::filesystem::exists(folder / "zbf" / "pzC30001.zb"));
    EXPECT_TRUE(std::filesystem::exists(folder / "SolPirog.spr"));
    Velkgen::rasterizerTR.SetCpuClass(5); // "z32"
    Velkgen::Camera camera;
    Velkgen::Tools::PirogRenderCamera(camera);
    for (const int sprite : {5, 32}) {
        const std::string name =
            pz_PirogueRenderName(sprite, false).substr(std::string("pz_pirog\\zbf\\").size());
        ASSERT_TRUE(std::filesystem::exists(folder / "zbf" / name)) << name;
        Velkgen::CSystemMemorySurface surface;
        Velkgen::Load_zbuffer((folder / "zbf" / name).string(), surface);
        ASSERT_EQ(surface.width, 640u);
        ASSERT_EQ(surface.height, 480u);
        Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockRead);
        const Eigen::Vector3d c = Centre(Velkgen::Tools::PirogSpriteTile(sprite));
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{639, 479}}) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(surface.Row(static_cast<std::uint32_t>(y)));
            EXPECT_EQ(row[x], 0u);
        }
        // The centre of the tile on the render.
        const Velkgen::Vec3 s = camera.Project(
            camera.frame.FromWorld({static_cast<float>(c.x()), static_cast<float>(c.y()), -26.0f}));
        const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
        const double w = PlaneW(PixelRay(camera, x, y), c, -26.0, 0, 0);
        const auto* row = reinterpret_cast<const std::uint32_t*>(surface.Row(static_cast<std::uint32_t>(y)));
        EXPECT_NEAR(static_cast<double>(row[x]) / 2147483648.0 / w, 1.0, 1e-4);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace pz_testing
