// The canoe's depth windows: cut from the renders through the real depth-image loader, their cache,
// the composition of the board, the distance factors, the camera and the held tile.
#include "engine/pipeline/rasterizer.h"
#include "engine/tol3d/zbuffer.h"
#include "tests/game1/pirogue/pz_pirogue_fixture.h"
#include "tools/zbf/zbf_writer.h"

#include "platform/simd.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace pz_testing {
namespace {

constexpr std::uint32_t kRenderWidth = 480;
constexpr std::uint32_t kRenderHeight = 360;

// The renders go to disc as real depth images; the fake hands them to the real loader.
class RealRenderFake : public PirogFake {
public:
    // In the working folder.
    static std::string DiscPath(const std::string& path) {
        std::string name = path;
        std::replace(name.begin(), name.end(), '\\', '_');
        return name;
    }
    void LoadZbuffer(const char* path, Velkgen::CSystemMemorySurface& surface) override {
        log.push_back(std::string("zbf ") + path);
        Velkgen::Load_zbuffer(DiscPath(path), surface);
    }
};

// A render's value at a pixel: some zero, the rest within (0, 1).
float RenderValue(int sprite, std::uint32_t x, std::uint32_t y) {
    const std::uint32_t v = (x * 7 + y * 13 + static_cast<std::uint32_t>(sprite) * 31) % 1000;
    return v % 9 == 0 ? 0.0f : static_cast<float>(v + 1) / 1024.0f;
}

class PirogDepthTest : public PirogTest {
protected:
    void SetUp() override {
        PirogTest::SetUp();
        Velkgen::rasterizerTR.SetCpuClass(5); // depth surfaces in "z32"
        for (int s = 0; s < kPzPirogueSprites; ++s)
            real.files.erase("cache\\" + pz_PirogueRenderName(s, true));
        real.files[kRiverPath] = fake.files[kRiverPath];
        real.defaultWidth = 40;
        real.defaultHeight = 30;
        pz_SetHost(&real);
    }
    void TearDown() override {
        pz_pirogue_quit();
        EXPECT_TRUE(real.faults.empty()) << real.faults.front();
        pz_SetHost(&fake);
        PirogTest::TearDown();
    }
    void WriteRender(int sprite) {
        std::vector<float> rows(std::size_t{kRenderWidth} * kRenderHeight);
        for (std::uint32_t y = 0; y < kRenderHeight; ++y)
            for (std::uint32_t x = 0; x < kRenderWidth; ++x)
                rows[std::size_t{y} * kRenderWidth + x] = RenderValue(sprite, x, y);
        const std::string path = "3d\\" + pz_PirogueRenderName(sprite, false);
        Velkgen::Tools::WriteZbfFile(real.DiscPath(path),
                                     Velkgen::Tools::EncodeZbf(kRenderWidth, kRenderHeight, rows));
        real.files[path] = std::vector<std::uint8_t>(1, 1); // its size, for the existence test
    }
    // The window the test expects: the slice at the cut position, converted as the loader converts.
    std::vector<std::uint32_t> Expected(int sprite) {
        const int tile = sprite == 32 ? 8 : sprite / 4;
        std::int32_t dx = 0, dy = 0;
        pz_PirogueOffset(sprite, &dx, &dy);
        const int left = 121 * (tile % 3) - 89 * (tile / 3) + dx,
                  top = 46 * (tile % 3) + 63 * (tile / 3) + dy;
        std::vector<std::uint32_t> window;
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < 40; ++c) {
                const int x = left + c, y = top + r;
                const bool inside = x >= 0 && y >= 0 && x < static_cast<int>(kRenderWidth) &&
                                    y < static_cast<int>(kRenderHeight);
                const double f =
                    inside ? RenderValue(sprite, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))
                           : 0.0;
                window.push_back(static_cast<std::uint32_t>(std::trunc(f * 2147483648.0)));
            }
        return window;
    }

    RealRenderFake real;
};

TEST_F(PirogDepthTest, WindowsAreTheRendersSlicesAndTheCacheIsWrittenThenReadAlone) {
    for (int s = 0; s < kPzPirogueSprites; ++s)
        if (s != 9)
            WriteRender(s);
    ASSERT_TRUE(Start());
    PzPirogue& p = pz_Pirogue();
    for (int s = 0; s < kPzPirogueSprites; ++s) {
        EXPECT_EQ(p.zbuf_sol[s].columns, 40);
        EXPECT_EQ(p.zbuf_sol[s].rows, 30);
        const std::vector<std::uint32_t> expected =
            s == 9 ? std::vector<std::uint32_t>(1200, 0u) : Expected(s);
        EXPECT_EQ(p.zbuf_sol[s].pixels, expected) << s;
    }
    // The missing render is named, gets no cache; every other window is cached as little-endian words.
    EXPECT_EQ(
        real.With("warning load_zbuffers_sol()"),
        std::vector<std::string>{"warning load_zbuffers_sol(): 3d\\pz_pirog\\zbf\\pzB30001.zbf introuvable"});
    EXPECT_EQ(real.With("write ").size(), 32u);
    EXPECT_EQ(real.files.count("cache\\" + pz_PirogueRenderName(9, true)), 0u);
    const std::vector<std::uint8_t>& cache = real.files["cache\\" + pz_PirogueRenderName(1, true)];
    ASSERT_EQ(cache.size(), 1200u * 4);
    EXPECT_EQ(cache[4] | cache[5] << 8 | cache[6] << 16 | static_cast<std::uint32_t>(cache[7]) << 24,
              Expected(1)[1]);

    // Second start: the caches alone, but sprite 9 (none) and 12 (cut short) are cut again and rewritten.
    real.files["cache\\" + pz_PirogueRenderName(12, true)].resize(100);
    ASSERT_EQ(pz_pirogue_loop_tick(), 1);
    real.key = 1;
    pz_pirogue_loop_tick();
    real.log.clear();
    ASSERT_TRUE(Start());
    EXPECT_EQ(real.With("zbf "), std::vector<std::string>{"zbf 3d\\pz_pirog\\zbf\\pzA40001.zbf"});
    EXPECT_EQ(real.With("warning ").size(), 1u);
    EXPECT_EQ(real.With("write "), std::vector<std::string>{"write cache\\pz_pirog\\zbf\\pzA40001.zb"});
    for (int s = 0; s < kPzPirogueSprites; ++s) {
        if (s != 9) {
            EXPECT_EQ(p.zbuf_sol[s].pixels, Expected(s)) << s;
        }
    }

    // Third start: a cache that cannot be written is a warning; the window is cut all the same.
    const std::string twelve = "cache\\" + pz_PirogueRenderName(12, true);
    real.files[twelve].resize(100);
    real.unwritable.insert(twelve);
    ASSERT_EQ(pz_pirogue_loop_tick(), 1);
    real.key = 1;
    pz_pirogue_loop_tick();
    real.log.clear();
    ASSERT_TRUE(Start());
    EXPECT_EQ(real.With("warning load_zbuffers_sol(): cache"),
              std::vector<std::string>{"warning load_zbuffers_sol(): cache " +
                                       pz_PirogueRenderName(12, true) + " non ecrit"});
    EXPECT_EQ(p.zbuf_sol[12].pixels, Expected(12));

    // Fourth start: a render written after its cache (the world built again) is cut again.
    real.unwritable.clear();
    const std::string render5 = "3d\\" + pz_PirogueRenderName(5, false);
    real.newer.insert(render5);
    ASSERT_EQ(pz_pirogue_loop_tick(), 1);
    real.key = 1;
    pz_pirogue_loop_tick();
    real.log.clear();
    ASSERT_TRUE(Start());
    EXPECT_EQ(real.With("zbf "),
              (std::vector<std::string>{"zbf " + render5, "zbf 3d\\pz_pirog\\zbf\\pzA40001.zbf"}));
    EXPECT_EQ(real.With("write cache\\pz_pirog\\zbf\\pzB2"),
              std::vector<std::string>{"write cache\\" + pz_PirogueRenderName(5, true)});
}

TEST_F(PirogDepthTest, DistanceFactorsComeFromTheCameraExceptTheFixedOnes) {
    ASSERT_TRUE(Start());
    PzPirogue& p = pz_Pirogue();
    const Velkgen::Vec3 eye = real.camera.frame.GetPosition(Velkgen::WorldFrame());
    double d[9];
    for (int k = 0; k < 9; ++k) {
        const Velkgen::Vec3 c = pz_PirogueCentre(k);
        d[k] = (Eigen::Vector3d(c.x, c.y, c.z) - Eigen::Vector3d(eye.x, eye.y, eye.z)).norm();
    }
    int computed = 0;
    for (int t = 0; t < 8; ++t)
        for (int q = 0; q < 8; ++q) {
            const double fixed = pz_PirogueFixedRatio(t, q);
            if (std::isnan(fixed)) {
                EXPECT_NEAR(p.dist_ratio[t][q], d[t] / d[q], 1e-6) << t << "," << q;
                ++computed;
            } else {
                EXPECT_EQ(p.dist_ratio[t][q], fixed);
            }
        }
    EXPECT_EQ(computed, 16);
    EXPECT_EQ(p.dist_ratio[3][3], static_cast<double>(1.009036f));
    EXPECT_EQ(p.dist_ratio[7][0], static_cast<double>(0.664610f));
    for (const int k : {0, 1, 4})
        EXPECT_NEAR(p.dist_ratio[k][k], 1.0, 1e-12);

    // The camera: parallel, focal 1.52, looking from its set position along the given direction, then
    // moved 15 across that direction.
    EXPECT_EQ(real.camera.FocalX(), 1.52f);
    EXPECT_EQ(real.camera.FocalY(), 1.52f);
    const Eigen::Vector3d from(396.495, -487.656, 250.764), to(116.047, -106.573, -37.3446);
    real.camera.frame.UpdateWorld();
    const Velkgen::Vec3 origin = real.camera.frame.ToWorld({0.0f, 0.0f, 0.0f});
    const Velkgen::Vec3 ahead = real.camera.frame.ToWorld({0.0f, 0.0f, 1.0f});
    const Eigen::Vector3d forward =
        Eigen::Vector3d(ahead.x - origin.x, ahead.y - origin.y, ahead.z - origin.z);
    EXPECT_NEAR(forward.normalized().dot((to - from).normalized()), 1.0, 1e-5);
    const Eigen::Vector3d moved = Eigen::Vector3d(origin.x, origin.y, origin.z) - from;
    EXPECT_NEAR(moved.norm(), 15.0, 1e-3);
    EXPECT_NEAR(moved.dot(forward.normalized()), 0.0, 1e-3);
    // Across by the camera's own y, turned about the view axis by 0.75 pi - 0.169646 from the looking
    // basis whose up is (0, -1, 0).
    Velkgen::Frame3D look;
    look.SetOrientation(
        Velkgen::WorldFrame(),
        Velkgen::Quaternion::LookAt({static_cast<float>((to - from).x()), static_cast<float>((to - from).y()),
                                     static_cast<float>((to - from).z())},
                                    {0.0f, -1.0f, 0.0f}));
    look.UpdateWorld();
    const Velkgen::Vec3 lookY = look.ToWorld({0.0f, 1.0f, 0.0f}) - look.ToWorld({0.0f, 0.0f, 0.0f});
    const Eigen::Vector3d expected =
        Eigen::AngleAxisd(0.75 * std::numbers::pi - 0.169646, forward.normalized()) *
        Eigen::Vector3d(lookY.x, lookY.y, lookY.z);
    EXPECT_NEAR((moved / 15.0 - expected).norm(), 0.0, 1e-3);
}

TEST_F(PirogDepthTest, TheBoardIsComposedBackToFrontAndZerosNeverOverwrite) {
    ASSERT_TRUE(Start());
    PzPirogue& p = pz_Pirogue();
    // Every window one value by sprite, with a hole of zeros in its first column.
    for (int s = 0; s < kPzPirogueSprites; ++s) {
        p.zbuf_sol[s].pixels.assign(1200, 1000000u * static_cast<std::uint32_t>(s + 1));
        for (int r = 0; r < 30; ++r)
            p.zbuf_sol[s].pixels[static_cast<std::size_t>(r) * 40] = 0;
    }
    // Two positions' windows overlap: put position 3's window onto position 0's.
    p.plateau[3].x = p.plateau[0].x + 5;
    p.plateau[3].y = p.plateau[0].y;
    create_zbuffer_sol();
    Velkgen::SurfaceLock lock(p.canoeDepth, Velkgen::kSurfaceLockRead);
    const auto at = [&p](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(p.canoeDepth.Row(y))[x];
    };
    const auto corner = [](const PlateauCase& c) {
        std::int32_t dx = 0, dy = 0;
        pz_PirogueOffset(c.sprite, &dx, &dy);
        return std::pair<int, int>{c.x + dx - 271, c.y + dy - 107};
    };
    const auto [x0, y0] = corner(p.plateau[0]);
    const auto [x3, y3] = corner(p.plateau[3]);
    const std::uint32_t v0 = 1000000u * static_cast<std::uint32_t>(p.plateau[0].sprite + 1);
    const std::uint32_t v3 = 1000000u * static_cast<std::uint32_t>(p.plateau[3].sprite + 1);
    // Position 3 comes after 0: it wins where both have depth; its zero column keeps 0's value.
    EXPECT_EQ(at(x3 + 1, y3 + 2),
              static_cast<std::uint32_t>(std::trunc(v3 * p.dist_ratio[p.plateau[3].tile][3])));
    EXPECT_EQ(at(x3, y3 + 2),
              static_cast<std::uint32_t>(std::trunc(v0 * p.dist_ratio[p.plateau[0].tile][0])));
    EXPECT_EQ(at(x0, y0 + 2), 0u);
    // Tile 8 keeps its values.
    const auto [x8, y8] = corner(p.plateau[8]);
    EXPECT_EQ(at(x8 + 3, y8 + 3), 33000000u);
}

TEST(PzDepth, ScalingTruncatesAndHoldsWithinTheWord) {
    struct Case {
        std::uint32_t value;
        double factor;
        std::uint32_t result;
    };
    const Case cases[] = {{0, 2.0, 0},
                          {10, 1.009036, 10},
                          {1000, 1.5, 1500},
                          {3, 0.1, 1},
                          {0x80000000u, 2.5, 0xFFFFFFFFu},
                          {100, 0.0, 1},
                          {0xFFFFFFFFu, 1.0, 0xFFFFFFFFu},
                          {7, 0.999, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(pz_depth::Scale(c.value, c.factor), c.result) << c.value << " x " << c.factor;
}

TEST_F(PirogDepthTest, AHeldTileDraggedPastEveryEdgeIsClipped) {
    real.defaultWidth = 260;
    real.defaultHeight = 170;
    for (int s = 0; s < kPzPirogueSprites; ++s)
        WriteRender(s);
    ASSERT_TRUE(Start());
    PzPirogue& p = pz_Pirogue();
    real.mouseX = Inside(4).first;
    real.mouseY = Inside(4).second;
    real.clic = true;
    pz_pirogue_loop_tick();
    ASSERT_NE(p.held_sprite, -1);
    const pz_depth::Window& window = p.zbuf_sol[p.held_sprite];
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 240}}) {
        real.mouseX = x;
        real.mouseY = y;
        pz_pirogue_loop_tick();
        // The second surface holds what of the window lies on the screen, scaled for the pick position.
        std::int32_t dx = 0, dy = 0;
        pz_PirogueOffset(p.held_sprite, &dx, &dy);
        const int left = x + dx - 271 - 16, top = y + dy - 107 - 54;
        Velkgen::SurfaceLock lock(real.depth[1], Velkgen::kSurfaceLockRead);
        std::size_t expected = 0, found = 0;
        for (int r = 0; r < window.rows; ++r)
            for (int c = 0; c < window.columns; ++c)
                expected += window.pixels[static_cast<std::size_t>(r * window.columns + c)] != 0 &&
                            left + c >= 0 && left + c < 640 && top + r >= 0 && top + r < 480;
        for (std::uint32_t row = 0; row < 480; ++row)
            for (std::uint32_t col = 0; col < 640; ++col)
                found += reinterpret_cast<const std::uint32_t*>(real.depth[1].Row(row))[col] != 0;
        EXPECT_EQ(found, expected) << x << "," << y;
        EXPECT_GT(found, 0u);
    }
}

TEST_F(PirogDepthTest, AHeldTilesStonesAreDrawnAgainstItsOwnDepthWithTheCameraMoved) {
    ASSERT_TRUE(Start());
    PzPirogue& p = pz_Pirogue();
    // Tile 7 (stone 6, "PRvi.db") lies on position 6 after the shuffle.
    ASSERT_EQ(p.plateau[6].tile, 7);
    real.mouseX = Inside(6).first;
    real.mouseY = Inside(6).second;
    real.clic = true;
    pz_pirogue_loop_tick();
    real.draws.clear();
    real.mouseX += 10;
    real.mouseY -= 4;
    pz_pirogue_loop_tick();
    EXPECT_EQ(real.draws, (std::vector<std::string>{
                              "PRbc.db zbuf=main centre=320,240", "PRbf.db zbuf=main centre=320,240",
                              "PRjn.db zbuf=main centre=320,240", "PRog.db zbuf=main centre=320,240",
                              "PRrg.db zbuf=main centre=320,240", "PRve.db zbuf=main centre=320,240",
                              "C1.db zbuf=main centre=320,240", "PRvi.db zbuf=second centre=330,236"}));
    EXPECT_EQ(real.depthTest, &real.depth[0]);
    EXPECT_EQ(real.camera.CenterX(), 320.0f);
    // The held sprite is the cursor, drawn at the mouse.
    EXPECT_FALSE(real.With("aff curseur").empty());
}

} // namespace
} // namespace pz_testing

namespace pz_testing {
namespace {

// A tile picked up leaves the board's depth at once: nothing hides behind the empty position. Put back,
// it is there again.
TEST_F(PirogTest, APickedTileLeavesTheBoardsDepth) {
    ASSERT_TRUE(Start());
    PzPirogue& p = pz_Pirogue();
    for (pz_depth::Window& window : p.zbuf_sol)
        std::fill(window.pixels.begin(), window.pixels.end(), 7u);
    create_zbuffer_sol();
    const auto depthAt = [&p](int position) {
        std::int32_t dx = 0, dy = 0;
        pz_PirogueOffset(p.plateau[position].sprite, &dx, &dy);
        Velkgen::SurfaceLock lock(p.canoeDepth, Velkgen::kSurfaceLockRead);
        const int x = p.plateau[position].x + dx - 271 + 1, y = p.plateau[position].y + dy - 107 + 1;
        return reinterpret_cast<const std::uint32_t*>(p.canoeDepth.Row(static_cast<std::uint32_t>(y)))[x];
    };
    const std::uint32_t before = depthAt(4);
    ASSERT_NE(before, 0u);
    const std::int32_t sprite = p.plateau[4].sprite;
    Click(4);
    ASSERT_EQ(p.held_sprite, sprite);
    p.plateau[4].sprite = sprite; // only to find the same pixel
    const std::uint32_t held = depthAt(4);
    p.plateau[4].sprite = -1;
    EXPECT_EQ(held, 0u);
    Click(4);
    EXPECT_EQ(depthAt(4), before);
}

} // namespace
} // namespace pz_testing

namespace pz_testing {
namespace {

// A window written scaled at every vector level gives the portable code's values to the bit, for
// factors of the table and beyond, odd widths and values from 0 to the top of the word.
TEST(PzDepth, EveryVectorLevelWritesTheSameValues) {
    const platform::VectorLevel previous = platform::ActiveVectorLevel();
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    pz_depth::Window window;
    window.columns = 37;
    window.rows = 9;
    for (int i = 0; i < window.columns * window.rows; ++i) {
        const std::uint32_t r = next();
        window.pixels.push_back(i % 5 == 0 ? 0u : i % 7 == 0 ? 0xFFFFFFFFu : i % 11 == 0 ? 1u : r);
    }
    const double factors[] = {0.664610f,
                              1.009036f,
                              1.412819f,
                              0.999,
                              2.5,
                              1e-12,
                              0.0,
                              -1.0,
                              1e300,
                              std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    for (const double factor : factors) {
        std::vector<std::uint32_t> results[2];
        for (int pass = 0; pass < 2; ++pass) {
            platform::ForceVectorLevel(pass == 0 ? platform::VectorLevel::None : platform::VectorLevel::Avx2);
            Velkgen::CSystemMemorySurface surface;
            surface.Create(48, 12, pz_depth::Format());
            Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockReadWrite);
            for (std::uint32_t y = 0; y < 12; ++y)
                for (std::uint32_t x = 0; x < 48; ++x)
                    reinterpret_cast<std::uint32_t*>(surface.Row(y))[x] = 1000 + x + 100 * y;
            pz_depth::Write(window, factor, 5, 2, surface);
            for (std::uint32_t y = 0; y < 12; ++y)
                for (std::uint32_t x = 0; x < 48; ++x)
                    results[pass].push_back(reinterpret_cast<const std::uint32_t*>(surface.Row(y))[x]);
        }
        EXPECT_EQ(results[0], results[1]) << factor;
        // The portable values are the scaling's own.
        EXPECT_EQ(results[0][2 * 48 + 6], pz_depth::Scale(window.pixels[1], factor)) << factor;
    }
    platform::ForceVectorLevel(previous);
}

} // namespace
} // namespace pz_testing

namespace pz_testing {
namespace {

// A clear zeroes the width x height values whatever the pitch (rows back to back, with a gap, bottom-up)
// and leaves the gap between rows as it was.
TEST(PzDepth, ClearZeroesEveryValueAndNoGap) {
    constexpr std::uint32_t kWidth = 13, kHeight = 5;
    for (const std::int32_t pitch : {0, 16, -13, -16}) {
        Velkgen::CSystemMemorySurface surface;
        surface.Create(kWidth, kHeight, pz_depth::Format(), pitch);
        Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockReadWrite);
        const std::uint32_t stride = static_cast<std::uint32_t>(std::abs(surface.pitch));
        // Every word of the rows, gap included, marked first.
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < stride; ++x)
                reinterpret_cast<std::uint32_t*>(surface.Row(y))[x] = 0xA5A5A5A5u;
        pz_depth::Clear(surface);
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < stride; ++x)
                EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(surface.Row(y))[x],
                          x < kWidth ? 0u : 0xA5A5A5A5u)
                    << "pitch " << pitch << " at " << x << ", " << y;
    }
}

} // namespace
} // namespace pz_testing
