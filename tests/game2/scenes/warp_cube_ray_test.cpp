// What the cube shows, pixel by pixel, against a ray traced in double precision: the camera turned by
// alpha about y, then beta about the turned x, then gamma about the turned z, with the focal length of
// the field of view over the width; the ray meets the cube face of its largest direction part. Faces of
// 512 x 512 with rows of 544 pixels whose texels encode their face and their position (u, v modulo 64),
// in every processor group of the panorama renderer.
#include "game2/scenes/warp_view.h"

#include "engine/3d/pixel_format.h"
#include "engine/pipeline/warp_rasterizer.h"
#include "engine/raster/raster_state.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 512;
constexpr std::uint16_t kUnpainted = 0xFFFF; // bit 15: no texel has it

std::uint16_t TexelCode(int face, int u, int v) {
    return static_cast<std::uint16_t>(face << 12 | (v & 63) << 6 | (u & 63));
}

struct Hit {
    int face;
    double u, v; // in texels
};

// The face and texel the ray of a camera-space direction meets. Faces: ft +z, bk -z, up -y, dn +y,
// lf -x, rt +x; each face's texture runs from 1 to 511 texels across its side (the cube's texture
// coordinates stop one texel short of each edge).
Hit Trace(const Eigen::Vector3d& d) {
    const Eigen::Vector3d a = d.cwiseAbs();
    int face;
    double s, t; // -1 to 1 across the face
    if (a.z() >= a.x() && a.z() >= a.y()) {
        const Eigen::Vector3d p = d / a.z();
        face = d.z() > 0 ? 0 : 1;
        s = face == 0 ? p.x() : -p.x(), t = p.y();
    } else if (a.y() >= a.x()) {
        const Eigen::Vector3d p = d / a.y();
        face = d.y() < 0 ? 2 : 3;
        s = p.x(), t = face == 2 ? p.z() : -p.z();
    } else {
        const Eigen::Vector3d p = d / a.x();
        face = d.x() < 0 ? 4 : 5;
        s = face == 4 ? p.z() : -p.z(), t = p.y();
    }
    const double g = 1.0 / kSize, h = 1.0 - g;
    return {face, (g + (s + 1) / 2 * (h - g)) * kSize, (g + (t + 1) / 2 * (h - g)) * kSize};
}

// How far a texel position modulo 64 is from an exact one, in texels.
double Apart(int code, double exact) {
    const double d = std::remainder(code - exact, 64.0);
    return std::fabs(d);
}

class WarpCubeRayTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_.InitCamera(640, 480);
        const Velkgen::CPixelFormat format = Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5);
        for (int f = 0; f < 6; ++f) {
            Velkgen::CSystemMemorySurface& s = view_.faces[static_cast<std::size_t>(f)];
            s.Create(kSize, kSize, format, kSize + 32);
            Velkgen::SurfaceLock lock(s, Velkgen::kSurfaceLockWrite);
            for (int y = 0; y < kSize; ++y) {
                auto* row = reinterpret_cast<std::uint16_t*>(s.Row(static_cast<std::uint32_t>(y)));
                for (int x = 0; x < kSize + 32; ++x)
                    row[x] = x < kSize ? TexelCode(f, x, y) : kUnpainted;
            }
            view_.facePointers[static_cast<std::size_t>(f)] = &s;
        }
        view_.cube.SetTextureSize(kSize);
        screen_.Create(640, 480, format);
    }

    WarpView view_;
    Velkgen::CSystemMemorySurface screen_;
};

TEST_F(WarpCubeRayTest, EveryPixelShowsWhatItsRayMeets) {
    struct Group {
        const char* name;
        std::uint32_t features, extended, bit;
    };
    constexpr std::uint32_t kFpu = 1, kCmov = 1u << 15, kMmx = 1u << 23, k3DNow = 1u << 31;
    const Group groups[] = {
        {"plain C", 0, 0, Velkgen::kWarpIndexC},
        {"Pentium", kFpu, 0, Velkgen::kWarpIndexP5},
        {"Pentium MMX", kFpu | kMmx, 0, Velkgen::kWarpIndexMMX},
        {"Pentium II", kFpu | kMmx | kCmov, 0, Velkgen::kWarpIndexPentiumII},
        {"K6-3D", kFpu | kMmx, k3DNow, Velkgen::kWarpIndexK63D},
    };
    struct View {
        double alpha, beta, gamma, zoom;
    };
    const View views[] = {
        {0, 0, 0, 1},          {0.785, 0.2, 0, 1},    {-2.4, -0.9, 0, 1},  {2.9, 1.3, 0.3, 1},
        {1.0, -0.4, -0.25, 2}, {-0.6, 0.5, 0.1, 0.7}, {3.1, -1.5, 0, 1.3}, {-1.7, 0.05, 1.2, 1},
    };
    std::set<std::string> modes;
    // The rays depend on the view only: each view's are traced once, through the middle of every pixel
    // and of those one past the right and bottom edges, and every group's picture is checked against them.
    constexpr int kColumns = 641, kRows = 481;
    std::vector<Hit> hits(static_cast<std::size_t>(kColumns * kRows));
    for (const View& v : views) {
        view_.SetAlpha(v.alpha);
        view_.SetBeta(v.beta);
        view_.SetGamma(v.gamma);
        view_.zoom = v.zoom;
        const Eigen::Matrix3d turn = (Eigen::AngleAxisd(view_.alpha, Eigen::Vector3d::UnitY()) *
                                      Eigen::AngleAxisd(view_.beta, Eigen::Vector3d::UnitX()) *
                                      Eigen::AngleAxisd(view_.gamma, Eigen::Vector3d::UnitZ()))
                                         .toRotationMatrix();
        const double fov = static_cast<float>(kViewFieldOfView / v.zoom);
        const double focal = 640.0 / (2.0 * std::tan(fov / 2.0));
        // The turned direction of pixel (x, y) is the turned x axis's part of x plus the rest of y's.
        std::vector<Eigen::Vector3d> across(kColumns);
        for (int x = 0; x < kColumns; ++x)
            across[static_cast<std::size_t>(x)] = turn.col(0) * ((x + 0.5 - 320) / focal);
        for (int y = 0; y < kRows; ++y) {
            const Eigen::Vector3d down = turn.col(1) * ((y + 0.5 - 240) / focal) + turn.col(2);
            for (int x = 0; x < kColumns; ++x)
                hits[static_cast<std::size_t>(y * kColumns + x)] =
                    Trace(across[static_cast<std::size_t>(x)] + down);
        }
        const auto ray = [&](int x, int y) { return hits[static_cast<std::size_t>(y * kColumns + x)]; };

        for (const Group& group : groups) {
            view_.renderer.SetCpuFeatures(group.features, group.extended);
            ASSERT_EQ(view_.renderer.modeIndex & 0xFF, group.bit) << group.name;
            SCOPED_TRACE(std::string(group.name) + " alpha " + std::to_string(v.alpha) + " beta " +
                         std::to_string(v.beta) + " gamma " + std::to_string(v.gamma) + " zoom " +
                         std::to_string(v.zoom));
            {
                Velkgen::SurfaceLock lock(screen_, Velkgen::kSurfaceLockWrite);
                for (std::uint32_t y = 0; y < 480; ++y)
                    std::fill_n(reinterpret_cast<std::uint16_t*>(screen_.Row(y)), 640, kUnpainted);
            }
            view_.UpdateCamera(screen_);
            modes.insert(Velkgen::rasterModeName != nullptr ? Velkgen::rasterModeName : "");

            int unpainted = 0, agree = 0, worst = 0;
            Velkgen::SurfaceLock lock(screen_, Velkgen::kSurfaceLockRead);
            for (int y = 0; y < 480; ++y) {
                const auto* row =
                    reinterpret_cast<const std::uint16_t*>(screen_.Row(static_cast<std::uint32_t>(y)));
                for (int x = 0; x < 640; ++x) {
                    const std::uint16_t code = row[x];
                    if (code == kUnpainted) {
                        ++unpainted;
                        continue;
                    }
                    const Hit hit = ray(x, y);
                    const double du = Apart(code & 63, hit.u), dv = Apart(code >> 6 & 63, hit.v);
                    if ((code >> 12) != hit.face)
                        continue;
                    // Within a texel and a half, or, where a pixel spans more than a texel, within one and
                    // a half of its steps to the next pixel across and down.
                    double reach = 1.0;
                    if (du > 1.5 || dv > 1.5) {
                        const Hit across = ray(x + 1, y), down = ray(x, y + 1);
                        reach = std::max({std::hypot(across.u - hit.u, across.v - hit.v),
                                          std::hypot(down.u - hit.u, down.v - hit.v), 1.0});
                    }
                    if (du <= 1.5 * reach && dv <= 1.5 * reach)
                        ++agree;
                    worst = std::max(worst, static_cast<int>(std::max(du, dv)));
                }
            }
            EXPECT_EQ(unpainted, 0);
            EXPECT_GE(agree, 640 * 480 * 99 / 100) << "worst " << worst;
        }
    }
    // Each group drew with routines of its own.
    EXPECT_EQ(modes.size(), std::size(groups));
}

// The angle helpers against Eigen's rotations: directions from angles, angles from directions, and the
// screen point of a direction under the turned camera.
TEST_F(WarpCubeRayTest, AngleHelpersAgainstEigen) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> yaw(-3.1, 3.1), pitch(-1.5, 1.5), roll(-0.5, 0.5);
    for (int trial = 0; trial < 200; ++trial) {
        const double a = yaw(random), b = pitch(random);
        const Eigen::Vector3d expected = Eigen::AngleAxisd(a, Eigen::Vector3d::UnitY()) *
                                         Eigen::AngleAxisd(b, Eigen::Vector3d::UnitX()) *
                                         Eigen::Vector3d(0, 0, 10);
        const Velkgen::Vec3 d = view_.AnglesToDirection(a, b);
        EXPECT_NEAR(d.x, expected.x(), 1e-4) << a << " " << b;
        EXPECT_NEAR(d.y, expected.y(), 1e-4) << a << " " << b;
        EXPECT_NEAR(d.z, expected.z(), 1e-4) << a << " " << b;

        // Back to the angles from any length of the direction.
        double ra = 0, rb = 0;
        VectorToAngles(expected.x() * 3.5, expected.y() * 3.5, expected.z() * 3.5, ra, rb);
        EXPECT_NEAR(std::remainder(ra - a, 2 * M_PI), 0, 1e-9) << a << " " << b;
        EXPECT_NEAR(rb, b, 1e-9) << a << " " << b;

        // The screen point of a direction near the view's.
        view_.SetAlpha(yaw(random));
        view_.SetBeta(pitch(random) * 0.5);
        view_.SetGamma(roll(random));
        view_.zoom = 1.0 + trial % 3 * 0.5;
        view_.UpdateCamera(screen_);
        const double ta = view_.alpha + roll(random), tb = view_.beta + roll(random);
        const Eigen::Matrix3d turn = (Eigen::AngleAxisd(view_.alpha, Eigen::Vector3d::UnitY()) *
                                      Eigen::AngleAxisd(view_.beta, Eigen::Vector3d::UnitX()) *
                                      Eigen::AngleAxisd(view_.gamma, Eigen::Vector3d::UnitZ()))
                                         .toRotationMatrix();
        const Eigen::Vector3d local =
            turn.transpose() * (Eigen::AngleAxisd(ta, Eigen::Vector3d::UnitY()) *
                                Eigen::AngleAxisd(tb, Eigen::Vector3d::UnitX()) * Eigen::Vector3d(0, 0, 10));
        const double focal =
            640.0 / (2.0 * std::tan(static_cast<float>(kViewFieldOfView / view_.zoom) / 2.0));
        std::int32_t x = 0, y = 0;
        view_.AnglesToScreen(ta, tb, x, y);
        EXPECT_NEAR(x, std::trunc(320 + focal * local.x() / local.z()), 1.0) << trial;
        EXPECT_NEAR(y, std::trunc(240 + focal * local.y() / local.z()), 1.0) << trial;
    }
}

} // namespace
