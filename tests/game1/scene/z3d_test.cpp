// The 3D click zones: the direction tests, the hit test through the warp camera against a
// double-precision ray-in-polygon test, the zones' angles, the drawing (written as a PNG to look at) and
// the debug text list.
#include "game1/scene/debug_text.h"
#include "game1/scene/z3d.h"
#include "platform/headless/display_headless.h"
#include "tests/game1/scene/scene_fixture.h"
#include "tests/game1/scene/warp_camera_fixture.h"

#include "engine/3d/draw.h"
#include "engine/3d/pixel_format.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace scene_testing {
namespace {

using warp_testing::Degrees;
using warp_testing::LookAt;
using warp_testing::Radians;

struct D3 {
    double x, y, z;
};
D3 Cross(const D3& a, const D3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const D3& a, const D3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Length(const D3& a) {
    return std::sqrt(Dot(a, a));
}

// Zones made here, kept for the test's length.
class Zones {
public:
    zclic* Make(const std::vector<D3>& points, std::int32_t type = 3, std::int32_t id = 0,
                const char* name = "zone") {
        zclic& zone = zones_.emplace_back();
        zone.type = type;
        zone.id = id;
        std::snprintf(zone.name, sizeof zone.name, "%s", name);
        for (const D3& p : points) {
            point_zclic& point = points_.emplace_back();
            point = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), nullptr};
            z3d_add_point(&zone, &point);
        }
        return &zone;
    }
    // Links the zones into a list in the order given.
    static zclic* List(const std::vector<zclic*>& zones) {
        for (std::size_t i = 0; i < zones.size(); ++i)
            zones[i]->next = i + 1 < zones.size() ? zones[i + 1] : nullptr;
        return zones.empty() ? nullptr : zones.front();
    }

private:
    std::deque<zclic> zones_{};
    std::deque<point_zclic> points_{};
};

// The view ray through a screen point, in double precision from the camera's own values.
D3 RayThrough(double x, double y) {
    const Velkgen::Camera& camera = TolWarp_Camera;
    const D3 c{(x - camera.CenterX()) / camera.FocalX(), (y - camera.CenterY()) / camera.FocalY(), 1.0};
    const Velkgen::Quaternion q = camera.frame.GetOrientation(Velkgen::WorldFrame());
    // q c conj(q), written out.
    const D3 u{q.x, q.y, q.z};
    const double w = q.w;
    const D3 t = Cross(u, c);
    const D3 t2{2 * t.x, 2 * t.y, 2 * t.z};
    const D3 t3 = Cross(u, t2);
    return {c.x + w * t2.x + t3.x, c.y + w * t2.y + t3.y, c.z + w * t2.z + t3.z};
}

// The smallest normalised margin of the direction against the zone's edges: inside when not negative.
double Margin(const D3& v, const zclic* zone) {
    double smallest = 1e300;
    for (const point_zclic* p = zone->points.first; p != nullptr; p = p->next) {
        const point_zclic* q = p->next != nullptr ? p->next : zone->points.first;
        const D3 n = Cross({p->x, p->y, p->z}, {q->x, q->y, q->z});
        const double length = Length(n) * Length(v);
        smallest = std::min(smallest, length > 0 ? Dot(v, n) / length : 0.0);
    }
    return smallest;
}

class ClickZones : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        warp_testing::SetUpWarpCamera();
        TolWarp_ZoneList = nullptr;
        TolWarp_ZoneUnderCursor = nullptr;
        DebugText_Clear();
        TakeReports();
    }
    void TearDown() override {
        TolWarp_ZoneList = nullptr;
        TolWarp_ZoneUnderCursor = nullptr;
        DebugText_Clear();
        warp_testing::SetUpWarpCamera();
        SceneTest::TearDown();
    }
    Zones zones_;
};

// A square around the world's x axis, clockwise on the screen of a camera looking along it.
const std::vector<D3> kSquare = {{10, 1, -1}, {10, 1, 1}, {10, -1, 1}, {10, -1, -1}};

TEST_F(ClickZones, EdgeCases) {
    LookAt(0, 0); // along +x
    zclic* square = zones_.Make(kSquare);
    EXPECT_EQ(z3d_find_zone_at(square, 320, 240), square);
    EXPECT_TRUE(z3d_inside(1, 0, 0, square));
    EXPECT_TRUE(z3d_is_convex(square));

    // The same points the other way round hold exactly the opposite directions.
    zclic* reversed = zones_.Make({kSquare.rbegin(), kSquare.rend()});
    EXPECT_FALSE(z3d_inside(1, 0, 0, reversed));
    EXPECT_TRUE(z3d_inside(-1, 0, 0, reversed));
    EXPECT_FALSE(z3d_is_convex(reversed));
    std::mt19937 random(3);
    std::uniform_int_distribution<int> xs(0, 639), ys(0, 479);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(z3d_find_zone_at(reversed, xs(random), ys(random)), nullptr);

    // Overlapping zones: the first in list order.
    zclic* big = zones_.Make({{10, 3, -3}, {10, 3, 3}, {10, -3, 3}, {10, -3, -3}}, 1, 7);
    zclic* small = zones_.Make(kSquare, 2, 8);
    EXPECT_EQ(z3d_find_zone_at(Zones::List({big, small}), 320, 240), big);
    EXPECT_EQ(z3d_find_zone_at(Zones::List({small, big}), 320, 240), small);
    EXPECT_EQ(z3d_find_zone_at(nullptr, 320, 240), nullptr);

    // Convexity: two points never; a triangle with the zones' winding, yes; a dented polygon, no.
    EXPECT_FALSE(z3d_is_convex(zones_.Make({{10, 1, -1}, {10, 1, 1}})));
    EXPECT_TRUE(z3d_is_convex(zones_.Make({{10, 1, -1}, {10, 1, 1}, {10, -1, 0}})));
    EXPECT_FALSE(
        z3d_is_convex(zones_.Make({{10, 1, -1}, {10, 1, 1}, {10, -1, 1}, {10, 0, 0}, {10, -1, -1}})));
    EXPECT_FALSE(z3d_is_convex(nullptr));

    // One point holds every direction.
    zclic* one = zones_.Make({{0, 0, 5}});
    EXPECT_TRUE(z3d_inside(-1, 2, 3, one));

    // A zone without points is never hit, is not convex and draws nothing.
    zclic* empty = zones_.Make({});
    EXPECT_FALSE(z3d_inside(1, 0, 0, empty));
    EXPECT_FALSE(z3d_is_convex(empty));
    EXPECT_EQ(z3d_point_count(empty), 0);
    EXPECT_EQ(z3d_find_zone_at(Zones::List({empty, square}), 320, 240), square);
    Velkgen::CSystemMemorySurface surface;
    surface.Create(64, 48, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatX8R8G8B8));
    Velkgen::ClearSurface(surface, 0);
    {
        Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
        empty->next = nullptr;
        z3d_debug_draw_zones(empty, surface, 0xFF, nullptr);
    }
    for (std::uint32_t y = 0; y < 48; ++y)
        for (std::uint32_t x = 0; x < 64 * 4; ++x)
            ASSERT_EQ(surface.Row(y)[x], 0);

    // A null zone or point is reported and nothing is linked.
    TakeReports();
    point_zclic stray{1, 2, 3, nullptr};
    const point_zclic* last = square->points.last;
    EXPECT_EQ(z3d_add_point(nullptr, &stray), 0);
    EXPECT_EQ(z3d_add_point(square, nullptr), 0);
    EXPECT_EQ(TakeReports(),
              (std::vector<std::string>{"erreur: z3d_add_point() p=NULL", "erreur: z3d_add_point() p=NULL"}));
    EXPECT_EQ(square->points.last, last);
    EXPECT_EQ(z3d_point_count(square), 4);
    EXPECT_EQ(stray.next, nullptr);
    EXPECT_EQ(z3d_point_count(nullptr), 0);
}

// Random cameras and zones: the hit test agrees with a ray-in-polygon test in double precision at the
// centre and at random screen points.
TEST_F(ClickZones, HitTestAgreesWithDoublePrecision) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int hits = 0, tested = 0;
    for (int view = 0; view < 60; ++view) {
        warp_testing::SetUpWarpCamera();
        const double yaw = -180 + 360 * unit(random), pitch = -70 + 140 * unit(random);
        LookAt(yaw, pitch);
        if (view % 3 == 0)
            TolWarp_Roll(static_cast<float>(unit(random) - 0.5));
        TolWarp_SetFieldOfView(static_cast<float>(30 + 60 * unit(random)));
        const D3 ahead = RayThrough(320, 240);

        // Zones around directions near the view, wound as the zones are.
        Zones zones;
        std::vector<zclic*> list;
        for (int z = 0; z < 6; ++z) {
            const D3 c{ahead.x + unit(random) - 0.5, ahead.y + unit(random) - 0.5,
                       ahead.z + unit(random) - 0.5};
            D3 u = Cross(c, {0, 1, 0});
            if (Length(u) < 1e-3)
                u = Cross(c, {1, 0, 0});
            D3 w = Cross(c, u);
            const double lu = Length(u), lw = Length(w), lc = Length(c);
            const int n = 3 + static_cast<int>(unit(random) * 4);
            const double radius = 0.1 + 0.4 * unit(random);
            const double scale = 5 + 15 * unit(random);
            std::vector<D3> points;
            for (int k = 0; k < n; ++k) {
                const double a = 2 * warp_testing::kPi * (k + 0.4 * unit(random)) / n;
                const double cu = radius * std::cos(a) / lu, cw = radius * std::sin(a) / lw;
                points.push_back({scale * (c.x / lc + cu * u.x + cw * w.x),
                                  scale * (c.y / lc + cu * u.y + cw * w.y),
                                  scale * (c.z / lc + cu * u.z + cw * w.z)});
            }
            if (Dot(c, Cross(points[0], points[1])) < 0)
                points.assign(points.rbegin(), points.rend());
            list.push_back(zones.Make(points, 3, z));
        }
        zclic* head = Zones::List(list);
        for (int i = 0; i < 40; ++i) {
            const int x = i == 0 ? 320 : static_cast<int>(unit(random) * 640);
            const int y = i == 0 ? 240 : static_cast<int>(unit(random) * 480);
            const D3 ray = RayThrough(x, y);
            const zclic* expected = nullptr;
            bool borderline = false;
            for (const zclic* zone : list) {
                const double margin = Margin(ray, zone);
                if (std::fabs(margin) < 1e-4)
                    borderline = true;
                if (margin >= 0) {
                    expected = zone;
                    break;
                }
            }
            if (borderline)
                continue;
            ++tested;
            hits += expected != nullptr;
            ASSERT_EQ(z3d_find_zone_at(head, x, y), expected) << "view " << view << " at " << x << "," << y;
        }
    }
    EXPECT_GT(tested, 2000);
    EXPECT_GT(hits, tested / 5);
}

TEST_F(ClickZones, ZoneAnglesAreTheAnglesOfItsDirection) {
    const struct {
        std::vector<D3> points;
        double yaw, pitch; // degrees
    } cases[] = {
        {kSquare, 0, 0},
        {{{0, 0, 10}, {0, 0, 12}}, 90, 0},
        {{{-5, 5, 0}, {-5, 5, 0.5}, {-5, 5, -0.5}}, 180, 45},
        {{{1, -1, -1}}, -45, -35.26438968},
    };
    for (const auto& c : cases) {
        zclic* zone = zones_.Make(c.points);
        float yaw = 0, pitch = 0;
        z3d_get_zone_angles(zone, &yaw, &pitch);
        EXPECT_NEAR(Degrees(yaw), c.yaw, 1e-4);
        EXPECT_NEAR(Degrees(pitch), c.pitch, 1e-4);
    }
    // A turn toward a zone's angles brings it under the centre.
    zclic* zone = zones_.Make({{3, 9, -2}, {3, 9, 2}, {-1, 9, 2}, {-1, 9, -2}});
    float yaw = 0, pitch = 0;
    z3d_get_zone_angles(zone, &yaw, &pitch);
    LookAt(Degrees(yaw), Degrees(pitch));
    double viewYaw = 0, viewPitch = 0;
    warp_testing::ViewAngles(&viewYaw, &viewPitch);
    EXPECT_NEAR(viewYaw, yaw, 1e-4);
    EXPECT_NEAR(viewPitch, pitch, 1e-4);
}

// A view's zones drawn over a plain picture, written as PNG for a person to look at.
TEST_F(ClickZones, DrawingOfAViewsZones) {
    LookAt(20, -10);
    zclic* door = zones_.Make({{10, 1, -1}, {10, 1, 1}, {10, -3, 1}, {10, -3, -1}}, 1, 2, "Porte");
    zclic* window = zones_.Make({{9, -2, 3}, {9, -2, 6}, {9, -4, 6}, {9, -4, 3}}, 3, 5, "Fenetre");
    zclic* dented = zones_.Make({{8, 2.5, -4.5}, {8, 2.5, -2.5}, {8, 1, -2.5}, {8, 1.75, -3.5}, {8, 1, -4.5}},
                                2, 9, "Creux");
    zclic* behind = zones_.Make({{-10, 1, -1}, {-10, 1, 1}, {-10, -1, 1}}, 3, 1, "Derriere");
    TolWarp_ZoneList = Zones::List({door, window, dented, behind});
    TolWarp_Camera.frame.UpdateWorld();
    // Aim at the door.
    float yaw = 0, pitch = 0;
    z3d_get_zone_angles(door, &yaw, &pitch);
    LookAt(Degrees(yaw) + 3, Degrees(pitch) - 2);
    TolWarp_ZoneUnderCursor = z3d_find_zone_at(TolWarp_ZoneList, 320, 240);
    ASSERT_EQ(TolWarp_ZoneUnderCursor, door);

    Velkgen::CSystemMemorySurface surface;
    surface.Create(640, 480, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatX8R8G8B8));
    Velkgen::ClearSurface(surface, 0xFF203040);
    DebugText_Printf("zones: %d", 4);
    DebugText_Printf("under the cursor: %s", TolWarp_ZoneUnderCursor->name);
    {
        Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
        z3d_debug_draw_zones(TolWarp_ZoneList, surface,
                             kZ3dDrawLabel | kZ3dDrawMarkers | kZ3dDrawAngles | kZ3dDrawName,
                             window->points.first);
        DebugText_Draw(surface);
    }

    platform::CapturedFrame frame;
    frame.width = 640;
    frame.height = 480;
    frame.format.bitCount = 32;
    frame.format.redMask = 0xFF0000;
    frame.format.greenMask = 0xFF00;
    frame.format.blueMask = 0xFF;
    for (std::uint32_t y = 0; y < 480; ++y)
        frame.pixels.insert(frame.pixels.end(), surface.Row(y), surface.Row(y) + 640 * 4);
    const std::string png = std::string(VELKGEN_TEST_OUTPUT_DIR) + "/click_zones.png";
    ASSERT_TRUE(platform::WriteFramePng(frame, png));
    std::printf("picture of the click zones: %s\n", png.c_str());

    // The colours of the kinds of zone are there: the one under the cursor white, the other convex one
    // cyan, the dented one orange; the selected point's marker red.
    int white = 0, cyan = 0, orange = 0, red = 0;
    for (std::uint32_t y = 40; y < 480; ++y)
        for (std::uint32_t x = 0; x < 640; ++x) {
            const std::uint32_t rgb = frame.Rgb(x, y);
            white += rgb == 0xFFFFFF;
            cyan += rgb == 0x00FFFF;
            orange += rgb == 0xFF5A28;
            red += rgb == 0xFF0000;
        }
    EXPECT_GT(white, 100);
    EXPECT_GT(cyan, 50);
    EXPECT_GT(orange, 50);
    EXPECT_GT(red, 8);
    // The debug text at the top left.
    int text = 0;
    for (std::uint32_t y = 5; y < 45; ++y)
        for (std::uint32_t x = 5; x < 200; ++x)
            text += frame.Rgb(x, y) == 0xFFFFFF;
    EXPECT_GT(text, 50);
}

TEST_F(ClickZones, DebugTextLines) {
    DebugText_Printf("%s", std::string(300, 'x').c_str());
    EXPECT_STREQ(DebugText_Line(0), "");
    DebugText_Printf("%s", std::string(255, 'x').c_str());
    EXPECT_STREQ(DebugText_Line(0), "");
    DebugText_Printf("%s", std::string(254, 'y').c_str());
    EXPECT_EQ(std::string(DebugText_Line(0)), std::string(254, 'y'));
    for (int i = 1; i < kDebugTextLines; ++i)
        DebugText_Printf("line %d", i);
    EXPECT_STREQ(DebugText_Line(63), "line 63");
    DebugText_Printf("one too many");
    for (int i = 0; i < kDebugTextLines; ++i)
        EXPECT_STRNE(DebugText_Line(i), "one too many");
    DebugText_Clear();
    DebugText_Printf("again");
    EXPECT_STREQ(DebugText_Line(0), "again");
    EXPECT_STREQ(DebugText_Line(1), "");
}

} // namespace
} // namespace scene_testing
