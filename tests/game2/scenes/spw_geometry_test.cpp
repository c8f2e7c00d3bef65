// The view animations against independent references: the same banks drawn into 5-5-5 and 5-6-5 faces
// against the plain reference decoder; visibility, hit tests, centre and top points against rays through
// face pixels worked out in double precision, for random cameras and rectangles on every face and across
// face edges; an animation out of sight is not repainted; the legend animation's anchor on the screen.
#include "engine/media/spr.h"
#include "engine/scene/wam_records.h"
#include "game2/scenes/game_view.h"
#include "game2/sound/pausable_clock.h"
#include "platform/clock.h"
#include "plugins/blitter/blitter.h"
#include "tests/engine/media/spw_fixtures.h"
#include "tests/platform/temp_folder.h"
#include "tools/spw/spw_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace spw_geometry {

namespace fs = std::filesystem;
using namespace Velkgen::SpwTool;

// Directions in double precision.
struct D3 {
    double x = 0, y = 0, z = 0;
    D3 operator+(const D3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    D3 operator-(const D3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    D3 operator*(double k) const { return {x * k, y * k, z * k}; }
    double Dot(const D3& o) const { return x * o.x + y * o.y + z * o.z; }
    double Length() const { return std::sqrt(Dot(*this)); }
    D3 Unit() const { return *this * (1.0 / Length()); }
};

D3 Of(const Velkgen::Vec3& v) {
    return {v.x, v.y, v.z};
}

double Angle(const D3& a, const D3& b) {
    const double c = a.Unit().Dot(b.Unit());
    return std::acos(std::min(1.0, std::max(-1.0, c)));
}

// The cube's faces seen from its centre, world y pointing down: the direction of each face's centre, and
// the directions its pixel columns and rows grow in.
struct FaceFrame {
    D3 forward, right, down;
};
constexpr FaceFrame kFaces[6] = {
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   // front
    {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, // back
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},  // up
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  // down
    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  // left
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  // right
};

double FaceFocal() {
    return 256.0 / std::tan(static_cast<double>(Velkgen::kCubeFaceFieldOfView) / 2.0);
}

// The ray through a point of a face, in face pixels.
D3 FaceRay(int face, double px, double py) {
    const FaceFrame& f = kFaces[face];
    const double k = 1.0 / FaceFocal();
    return f.forward + f.right * ((px - 256.0) * k) + f.down * ((py - 256.0) * k);
}

// Where a ray meets the plane of a face, in face pixels; false when it points away from the face.
bool OnFace(const D3& ray, int face, double& px, double& py) {
    const double along = ray.Dot(kFaces[face].forward);
    if (along <= 1e-9)
        return false;
    px = 256.0 + FaceFocal() * ray.Dot(kFaces[face].right) / along;
    py = 256.0 + FaceFocal() * ray.Dot(kFaces[face].down) / along;
    return true;
}

struct Box {
    int face, left, top, right, bottom;
};

// The reference centre: each rectangle's four corner rays weighted by its share of the frame's area.
D3 RefCentre(const std::vector<Box>& boxes) {
    double total = 0;
    for (const Box& b : boxes)
        total += static_cast<double>(b.right - b.left) * (b.bottom - b.top);
    D3 sum;
    for (const Box& b : boxes) {
        const double w = total > 0 ? static_cast<double>(b.right - b.left) * (b.bottom - b.top) / total : 1;
        for (auto [x, y] :
             {std::pair{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}})
            sum = sum + FaceRay(b.face, x, y) * w;
    }
    return sum;
}

// The reference top: the highest corner, brought into the upright plane through the centre.
D3 RefTop(const std::vector<Box>& boxes) {
    D3 top;
    double best = -M_PI / 2;
    for (const Box& b : boxes)
        for (auto [x, y] :
             {std::pair{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}}) {
            const D3 c = FaceRay(b.face, x, y);
            const double elevation = -std::atan2(c.y, std::sqrt(c.x * c.x + c.z * c.z));
            if (elevation > best) {
                best = elevation;
                top = c;
            }
        }
    const D3 centre = RefCentre(boxes);
    const D3 normal = D3{-centre.z, 0, centre.x}.Unit();
    return top - normal * top.Dot(normal);
}

// The view camera's looking direction for yaw alpha and pitch beta.
D3 Forward(double alpha, double beta) {
    return {std::cos(beta) * std::sin(alpha), -std::sin(beta), std::cos(beta) * std::cos(alpha)};
}

// "" when the faces are equal, else where they first differ.
std::string FirstDifference(const std::vector<std::uint16_t>& got, const std::vector<std::uint16_t>& want) {
    for (std::size_t i = 0; i < got.size() && i < want.size(); ++i)
        if (got[i] != want[i])
            return "at " + std::to_string(i % 512) + ", " + std::to_string(i / 512) + ": " +
                   std::to_string(got[i]) + " for " + std::to_string(want[i]);
    return got.size() == want.size() ? "" : "sizes differ";
}

RgbaPicture Solid(int w, int h, int shade) {
    RgbaPicture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = p.At(x, y);
            px[0] = static_cast<std::uint8_t>(shade);
            px[1] = static_cast<std::uint8_t>(x * 3);
            px[2] = static_cast<std::uint8_t>(y * 5);
            px[3] = 255;
        }
    return p;
}

std::vector<std::uint8_t> BankOf(const std::vector<std::vector<Box>>& frames, int variant = 40) {
    std::vector<SpwFrame> out(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (const Box& b : frames[i]) {
            SpwFacePicture& at = out[i].faces[static_cast<std::size_t>(b.face)];
            at.present = true;
            at.picture = Solid(b.right - b.left, b.bottom - b.top, 40 + 50 * static_cast<int>(i));
            at.left = b.left;
            at.top = b.top;
        }
    SpwOptions options;
    options.variant = variant;
    return BuildSpw(out, options);
}

class SpwGeometryTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder_.Path() / "Data" / "Spw");
        platform::VirtualClock::Activate(true);
        platform::VirtualClock::SetNanoseconds(0);
        GameClock.Init();
        Velkgen::Blitter_RegisterBuiltIn();
        Init(true);
    }
    void TearDown() override {
        Velkgen::Spr_Unload();
        platform::VirtualClock::Activate(false);
    }
    void Init(bool rgb565) {
        Velkgen::Spr_Unload();
        ASSERT_EQ(Velkgen::Spr_InitForProgram(Velkgen::Program::Nelom, Velkgen::kSprVersionNelom,
                                              rgb565 ? Velkgen::kSprRgb565 : Velkgen::kSprRgb555, nullptr),
                  0);
    }
    void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        testing_files::WriteFile(folder_.Path() / "Data" / "Spw" / name,
                                 std::string(bytes.begin(), bytes.end()));
    }
    // Six faces of the format, filled with the reference decoder's pattern.
    void MakeFaces(bool rgb565) {
        const spw_testing::Face pattern(512, 512);
        for (std::size_t f = 0; f < 6; ++f) {
            faces_[f].Create(
                512, 512,
                Velkgen::CPixelFormat().SetNamed(rgb565 ? Velkgen::kFormatR5G6B5 : Velkgen::kFormatR5G5B5));
            Velkgen::SurfaceLock hold(faces_[f], Velkgen::kSurfaceLockWrite);
            for (std::uint32_t y = 0; y < 512; ++y)
                std::memcpy(faces_[f].Row(y), pattern.pixels.data() + y * 512, 512 * 2);
            pointers_[f] = &faces_[f];
        }
    }
    std::vector<std::uint16_t> FacePixels(int f) {
        std::vector<std::uint16_t> out(512 * 512);
        Velkgen::SurfaceLock hold(faces_[static_cast<std::size_t>(f)], Velkgen::kSurfaceLockRead);
        for (std::uint32_t y = 0; y < 512; ++y)
            std::memcpy(out.data() + y * 512, faces_[static_cast<std::size_t>(f)].Row(y), 512 * 2);
        return out;
    }
    // A view camera turned as the view turns its own.
    static Velkgen::Camera ViewCamera(double alpha, double beta) {
        Velkgen::Camera camera;
        Velkgen::Frame3D& frame = camera.frame;
        frame.SetPosition(Velkgen::WorldFrame(), Velkgen::Vec3(0, 0, 0));
        frame.SetOrientation(Velkgen::WorldFrame(), Velkgen::Quaternion());
        frame.Rotate(Velkgen::WorldFrame(),
                     Velkgen::Quaternion::FromAxisAngle(Velkgen::Vec3(0, 1, 0), static_cast<float>(alpha)));
        frame.Rotate(frame,
                     Velkgen::Quaternion::FromAxisAngle(Velkgen::Vec3(1, 0, 0), static_cast<float>(beta)));
        camera.SetCenter({320, 240});
        camera.SetProjection(static_cast<float>(kViewFieldOfView), 640, 480, 640, 480);
        camera.SetNear(1.5f);
        return camera;
    }

    testing_files::TempFolder folder_;
    testing_files::WorkingFolder working_{folder_.Path()};
    std::array<Velkgen::CSystemMemorySurface, 6> faces_;
    std::array<Velkgen::CSurface*, 6> pointers_{};
    Velkgen::CubeFaceCameras cameras_{512};
};

// Every layout, plain and packed, drawn into faces of both formats: the faces equal the reference
// decoder's drawing of the stored bytes, with the stored RGB555 colours widened for 5-6-5.
TEST_F(SpwGeometryTest, BothScreenFormatsMatchTheReferenceDecoder) {
    for (bool rgb565 : {false, true}) {
        Init(rgb565);
        for (int variant : kSpwVariants) {
            SpwFrame frame;
            frame.faces[0] = {true, spw_testing::Speckled(60, 50, 11 + static_cast<std::uint32_t>(variant)),
                              470, 30};
            frame.faces[5] = {true, spw_testing::Speckled(45, 70, 23 + static_cast<std::uint32_t>(variant)),
                              0, 400};
            // Past the face's top-left corner: cut on the left and above.
            frame.faces[2] = {true, spw_testing::Speckled(50, 40, 31 + static_cast<std::uint32_t>(variant)),
                              -20, -10};
            SpwOptions options;
            options.variant = variant;
            const std::vector<std::uint8_t> file = BuildSpw({frame}, options);
            const std::vector<std::uint8_t> memory =
                spw_testing::InMemory(spw_testing::WithoutMagic(file), Velkgen::kSprKindAnimations);
            Write("P.spw", file);
            Write("P.spz", PackSpw(file));
            for (const char* name : {"Data\\Spw\\P.spw", "Data\\Spw\\P.spz"}) {
                MakeFaces(rgb565);
                SpwAnim anim;
                ASSERT_TRUE(anim.Load(name, kSpwLoop, 0, 15)) << name;
                anim.DrawFrame(pointers_.data(), 0);
                for (int f = 0; f < 6; ++f) {
                    spw_testing::Face expected(512, 512);
                    for (const spw_testing::RefPixel& p : spw_testing::RefDecode(memory, 0, f)) {
                        // The blitter clips to the face.
                        if (p.x < 0 || p.x >= 512 || p.y < 0 || p.y >= 512)
                            continue;
                        const std::uint16_t c =
                            rgb565
                                ? static_cast<std::uint16_t>(((p.colour & 0x7FE0) << 1) | (p.colour & 0x1F))
                                : p.colour;
                        std::uint16_t& d = expected.At(p.x, p.y);
                        d = p.level == 32 ? c : spw_testing::RefBlend(c, d, p.level, rgb565);
                    }
                    EXPECT_EQ(FirstDifference(FacePixels(f), expected.pixels), "")
                        << name << " variant " << variant << " face " << f << (rgb565 ? " 5-6-5" : " 5-5-5");
                }
            }
        }
    }
}

// Random rectangles, on every face and in pairs across the edges of neighbouring faces.
std::vector<Box> RandomBoxes(std::mt19937& random) {
    std::uniform_int_distribution<int> face(0, 5), at(0, 480), size(8, 200), coin(0, 1);
    std::vector<Box> boxes;
    const int count = 1 + coin(random);
    for (int i = 0; i < count; ++i) {
        Box b{face(random), at(random), at(random), 0, 0};
        b.right = std::min(512, b.left + size(random));
        b.bottom = std::min(512, b.top + size(random));
        // Often up to a face edge, so that a pair meets across it.
        if (coin(random))
            b.right = 512;
        if (coin(random))
            b.top = 0;
        if (i == 1 && boxes[0].face == b.face)
            b.face = (b.face + 1 + coin(random)) % 6;
        boxes.push_back(b);
    }
    return boxes;
}

TEST_F(SpwGeometryTest, PointsHitsAndVisibilityAgainstDoublePrecisionRays) {
    std::mt19937 random(51);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int hits = 0, misses = 0, seen = 0, unseen = 0;
    for (int round = 0; round < 60; ++round) {
        const std::vector<Box> boxes = RandomBoxes(random);
        Write("G.spw", BankOf({boxes}));
        SpwAnim anim;
        ASSERT_TRUE(anim.Load("Data\\Spw\\G.spw", kSpwLoop, 0, 15));

        // Centre and top point, in direction.
        EXPECT_LT(Angle(Of(anim.GetPoint(0, cameras_, true)), RefCentre(boxes)), 1e-4) << round;
        EXPECT_LT(Angle(Of(anim.GetTopPoint(0, cameras_, true)), RefTop(boxes)), 1e-4) << round;

        // Rays through face pixels, most of them near the rectangles: a hit exactly when the pixel the
        // ray meets lies in a rectangle of that face (rays within a tenth of a pixel of an edge skipped).
        for (int r = 0; r < 80; ++r) {
            const Box& near = boxes[static_cast<std::size_t>(r) % boxes.size()];
            const double px = near.left - 12 + unit(random) * (near.right - near.left + 24);
            const double py = near.top - 12 + unit(random) * (near.bottom - near.top + 24);
            const D3 ray = r % 5 == 4 ? D3{unit(random) - 0.5, unit(random) - 0.5, unit(random) - 0.5}
                                      : FaceRay(near.face, px, py);
            // Each rectangle by the ray's point on its own face's plane (the faces span a little more
            // than a quarter turn, so neighbours overlap by a pixel at their edges).
            bool inside = false, edge = false;
            for (const Box& b : boxes) {
                double fx = 0, fy = 0;
                if (!OnFace(ray, b.face, fx, fy))
                    continue;
                const bool in = fx >= b.left && fx <= b.right && fy >= b.top && fy <= b.bottom;
                inside = inside || in;
                const double dx = std::min(std::abs(fx - b.left), std::abs(fx - b.right));
                const double dy = std::min(std::abs(fy - b.top), std::abs(fy - b.bottom));
                edge = edge || dx < 0.1 || dy < 0.1;
            }
            if (edge)
                continue;
            const Velkgen::Vec3 v(static_cast<float>(ray.x), static_cast<float>(ray.y),
                                  static_cast<float>(ray.z));
            EXPECT_EQ(anim.HitTest(v, cameras_, 0, true), inside)
                << "round " << round << " ray " << ray.x << ", " << ray.y << ", " << ray.z;
            (inside ? hits : misses) += 1;
        }

        // Visible when a corner, a third of the way... at depth 3 along its ray, lies beyond the view
        // camera's near distance of 1.5.
        for (int c = 0; c < 12; ++c) {
            const double alpha = (unit(random) * 2 - 1) * M_PI, beta = (unit(random) * 2 - 1) * 1.3;
            const D3 forward = Forward(alpha, beta);
            double farthest = -1e9;
            for (const Box& b : boxes)
                for (auto [x, y] :
                     {std::pair{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}})
                    farthest = std::max(farthest, 3.0 * FaceRay(b.face, x, y).Dot(forward));
            if (std::abs(farthest - 1.5) < 1e-3)
                continue;
            const Velkgen::Camera view = ViewCamera(alpha, beta);
            EXPECT_EQ(anim.IsVisible(view, cameras_, 0), farthest > 1.5)
                << "round " << round << " alpha " << alpha << " beta " << beta;
            (farthest > 1.5 ? seen : unseen) += 1;
        }
    }
    // Both answers came up often enough to mean something.
    EXPECT_GT(hits, 300);
    EXPECT_GT(misses, 300);
    EXPECT_GT(seen, 100);
    EXPECT_GT(unseen, 100);
}

// Two animations of two frames, one on the front face and one on the back: the view looks at the front.
// The one behind is not repainted (pixels written over it stay), the one in front is, every update; once
// the view turns round it is repainted too, and what was under it comes back first.
TEST_F(SpwGeometryTest, AnAnimationOutOfSightIsNotRepainted) {
    MakeFaces(true);
    Write("F.spw", BankOf({{{0, 200, 200, 260, 260}}, {{0, 200, 200, 260, 260}}}));
    Write("B.spw", BankOf({{{1, 200, 200, 260, 260}}, {{1, 200, 200, 260, 260}}}));
    Velkgen::Camera view = ViewCamera(0, 0);
    SpwLayer layer;
    layer.spwFaces = pointers_.data();
    layer.spwCamera = &view;
    layer.spwFaceCameras = &cameras_;
    ASSERT_EQ(layer.AddSpw("Data\\Spw\\F.spw", kSpwLoop, -1, true), 0);
    ASSERT_EQ(layer.AddSpw("Data\\Spw\\B.spw", kSpwLoop, -1, true), 1);
    const std::vector<std::uint16_t> clean = spw_testing::Face(512, 512).pixels;
    const auto scribble = [this](int face) {
        Velkgen::SurfaceLock hold(faces_[static_cast<std::size_t>(face)], Velkgen::kSurfaceLockWrite);
        for (std::uint32_t y = 220; y < 240; ++y)
            for (std::uint32_t x = 220; x < 240; ++x)
                reinterpret_cast<std::uint16_t*>(faces_[static_cast<std::size_t>(face)].Row(y))[x] = 0x1234;
    };
    const auto scribbled = [this](int face) { return FacePixels(face)[230 * 512 + 230] == 0x1234; };
    scribble(0);
    scribble(1);
    for (int step = 0; step < 5; ++step) {
        platform::VirtualClock::AdvanceNanoseconds(70'000'000);
        layer.Update();
        EXPECT_FALSE(scribbled(0)) << step;
        EXPECT_TRUE(scribbled(1)) << step;
        scribble(0);
    }
    // Turned round: the back one is taken off (its saved background back), then drawn again.
    view = ViewCamera(M_PI, 0);
    layer.Update();
    EXPECT_FALSE(scribbled(1));
    EXPECT_TRUE(layer.GetSpw(1)->IsVisible(view, cameras_, layer.GetSpw(1)->GetDrawFrame()));
    EXPECT_FALSE(layer.GetSpw(0)->IsVisible(view, cameras_, layer.GetSpw(0)->GetDrawFrame()));
    // Off the faces, the back face is its clean self.
    layer.RemoveAllSpw();
    EXPECT_EQ(FirstDifference(FacePixels(1), clean), "");
}

// The legend animation's anchor: the screen point of its centre in frame 0, by the view camera, worked
// out here with a pinhole of the view's field of view.
TEST_F(SpwGeometryTest, TheLegendAnimationIsAnchoredAtItsCentreOnTheScreen) {
    GameView view;
    view.InitCamera(640, 480);
    view.LoadJpgPanorama(nullptr);
    Velkgen::CSystemMemorySurface screen;
    screen.Create(640, 480, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
    objet_spw definition{};
    std::strcpy(definition.name, "Fire");
    definition.kind = kObjetSpwZone;
    animation entry{};
    entry.state = 'A';
    const std::vector<std::vector<Box>> cases = {
        {{0, 300, 200, 360, 300}},
        {{0, 470, 100, 512, 180}, {5, 0, 100, 50, 180}},
        {{0, 100, 0, 200, 60}, {2, 100, 450, 200, 512}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        view.RemoveAllSpw();
        Write("L" + std::to_string(i) + ".spw", BankOf({cases[i]}));
        const std::int32_t slot =
            view.AddSpw(("Data\\Spw\\L" + std::to_string(i) + ".spw").c_str(), kSpwLoop, -1, true);
        ASSERT_EQ(slot, 0);
        ViewSpwAnim* anim = view.GetViewSpw(slot);
        anim->Attach(&definition, &entry);
        const D3 centre = RefCentre(cases[i]);
        // Face it, a little off.
        const double alpha = std::atan2(centre.x, centre.z) + 0.1;
        const double beta =
            -std::atan2(centre.y, std::sqrt(centre.x * centre.x + centre.z * centre.z)) - 0.05;
        view.SetAlpha(alpha);
        view.SetBeta(beta);
        view.UpdateCamera(screen);
        view.legendAnimation = anim;
        MbString name;
        std::int32_t x = 0, y = 0;
        ASSERT_TRUE(view.GetLegendAnimation(name, x, y));
        EXPECT_STREQ(name.GetText(), "Fire");
        // The centre in the camera's axes: right, down and forward of the turned camera.
        const D3 forward = Forward(alpha, beta);
        const D3 right = {std::cos(alpha), 0, -std::sin(alpha)};
        const D3 down = {std::sin(beta) * std::sin(alpha), std::cos(beta), std::sin(beta) * std::cos(alpha)};
        const double focal = 320.0 / std::tan(kViewFieldOfView / 2);
        const double ex = 320 + focal * centre.Dot(right) / centre.Dot(forward);
        const double ey = 240 + focal * centre.Dot(down) / centre.Dot(forward);
        EXPECT_NEAR(x, ex, 1.5) << i;
        EXPECT_NEAR(y, ey, 1.5) << i;
        view.legendAnimation = nullptr;
    }
    view.RemoveAllSpw();
}

} // namespace spw_geometry
