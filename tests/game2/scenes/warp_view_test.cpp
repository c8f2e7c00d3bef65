// The panorama view: the angle setters, limits and turns, inertia on the game's clock, the automatic
// turn, entering views of the scene file, the face loaders' probing and layouts, the placeholder cube,
// and what the cube shows through the camera.
#include "game2/scenes/game_view.h"

#include "engine/3d/pixel_format.h"
#include "engine/scene/wam.h"
#include "game2/core/trace.h"
#include "game2/script/scene_file.h"
#include "game2/script/script_vars.h"
#include "game2/sound/pausable_clock.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/draw_cube.h"
#include "tools/jp6/jp6_writer.h"
#include "tools/scene/wam_writer.h"
#include "tools/tga/tga_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace warp_view {

namespace fs = std::filesystem;
namespace st = scene_tool;
namespace Jp6Tool = Velkgen::Jp6Tool;

constexpr double kPi = kViewPi;
constexpr double kDegree = kPi / 180.0;

std::vector<std::string>& Traces() {
    static std::vector<std::string> lines;
    return lines;
}

class WarpViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::VirtualClock::Activate(true);
        platform::VirtualClock::SetNanoseconds(0);
        GameClock.Init();
        fs::create_directories(folder_.Path() / "Data" / "Warp");
        fs::create_directories(folder_.Path() / "Data" / "Game");
        InitSystemVars();
        Traces().clear();
        SetTraceSink([](const char* text) { Traces().push_back(text); });
        view_.InitCamera(640, 480);
    }
    void TearDown() override {
        SetTraceSink(nullptr);
        TheSceneFile().Close();
        platform::VirtualClock::Activate(false);
    }
    void AdvanceMs(int ms) { platform::VirtualClock::AdvanceNanoseconds(std::int64_t(ms) * 1'000'000); }

    // A JPEG picture of one colour.
    static Jp6Tool::Bytes Jpeg(int w, int h, const std::uint8_t* rgb) {
        Velkgen::HnmTool::RgbPicture p(w, h);
        for (std::size_t i = 0; i < p.rgb.size(); i += 3)
            std::copy(rgb, rgb + 3, p.rgb.begin() + static_cast<std::ptrdiff_t>(i));
        Jp6Tool::JpegOptions options;
        options.quality = 95;
        return Jp6Tool::EncodeJpeg(p, options);
    }
    static constexpr std::uint8_t kColours[6][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                                    {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    static constexpr const char* kCodes[6] = {"ft", "bk", "up", "dn", "lf", "rt"};
    void WriteJpgFaces(const std::string& set, int size) {
        for (int f = 0; f < 6; ++f)
            Jp6Tool::WriteFile(
                (folder_.Path() / "Data" / "Warp" / (set.substr(0, 2) + kCodes[f] + set.substr(2) + ".jpg"))
                    .string(),
                Jpeg(size, size, kColours[f]));
    }
    // The six faces in one ".jp6", damaged in the stream of one face when asked.
    void WriteJp6(const std::string& set, int size, std::optional<Jp6Tool::Damage> damage = std::nullopt,
                  int face = 5) {
        std::array<Jp6Tool::Bytes, 6> streams;
        for (std::size_t f = 0; f < 6; ++f)
            streams[f] = Jpeg(size, size, kColours[f]);
        const Jp6Tool::Bytes file = Jp6Tool::EncodeJp6(streams);
        Jp6Tool::WriteFile((folder_.Path() / "Data" / "Warp" / (set + ".jp6")).string(),
                           damage ? Jp6Tool::Damaged(file, *damage, face) : file);
    }
    std::uint16_t FaceTexel(int face, std::uint32_t x, std::uint32_t y) {
        Velkgen::CSurface& s = view_.faces[static_cast<std::size_t>(face)];
        Velkgen::SurfaceLock lock(s, Velkgen::kSurfaceLockRead);
        return reinterpret_cast<const std::uint16_t*>(s.Row(y))[x];
    }

    testing_files::TempFolder folder_;
    testing_files::WorkingFolder working_{folder_.Path()};
    GameView view_;
};

TEST_F(WarpViewTest, SettersLimitsAndTurns) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        void (*act)(WarpView&);
        double alpha, beta, gamma;
    };
    const Case cases[] = {
        {"alpha wraps once", [](WarpView& v) { v.SetAlpha(3.5); }, 3.5 - kViewTwoPi, 0, 0},
        {"alpha -pi becomes pi", [](WarpView& v) { v.SetAlpha(-kViewPi); }, kViewPi, 0, 0},
        {"alpha of many turns", [](WarpView& v) { v.SetAlpha(0.25 + 7 * kViewTwoPi); }, 0.25, 0, 0},
        {"alpha NaN kept",
         [](WarpView& v) { v.SetAlpha(1.0), v.SetAlpha(std::numeric_limits<double>::quiet_NaN()); }, 1.0, 0,
         0},
        {"alpha infinity kept",
         [](WarpView& v) { v.SetAlpha(1.0), v.SetAlpha(std::numeric_limits<double>::infinity()); }, 1.0, 0,
         0},
        {"beta clamps", [](WarpView& v) { v.SetBeta(2.0); }, 0, kViewHalfPi, 0},
        {"gamma clamps", [](WarpView& v) { v.SetGamma(-1.0); }, 0, 0, -kViewEighthPi},
        {"turn alpha past pi", [](WarpView& v) { v.SetAlpha(3.0), v.TurnAlpha(0.5, false); },
         3.5 - kViewTwoPi, 0, 0},
        {"turn beta past the upper limit", [](WarpView& v) { v.SetBetaMax(0.4), v.TurnBeta(1.0, false); }, 0,
         0.4, 0},
        {"turn beta to the lower limit", [](WarpView& v) { v.SetBetaMin(-0.3), v.TurnBeta(-1.0, false); }, 0,
         -0.3, 0},
        {"lower max lowers beta", [](WarpView& v) { v.SetBeta(0.5), v.SetBetaMax(0.2); }, 0, 0.2, 0},
        {"raised min waits for a turn", [](WarpView& v) { v.SetBetaMin(0.3); }, 0, 0, 0},
        {"then the turn raises it", [](WarpView& v) { v.SetBetaMin(0.3), v.TurnBeta(0, false); }, 0, 0.3, 0},
        {"turn gamma clamps", [](WarpView& v) { v.TurnGamma(1.0, false); }, 0, 0, kViewEighthPi},
        {"turn by NaN keeps",
         [](WarpView& v) { v.SetAlpha(0.5), v.TurnAlpha(std::numeric_limits<double>::quiet_NaN(), false); },
         0.5, 0, 0},
        {"turn by infinity keeps",
         [](WarpView& v) { v.TurnBeta(std::numeric_limits<double>::infinity(), false); }, 0, 0, 0},
    };
    (void)nan;
    (void)inf;
    for (const Case& c : cases) {
        view_.InitCamera(640, 480);
        c.act(view_);
        EXPECT_DOUBLE_EQ(view_.alpha, c.alpha) << c.what;
        EXPECT_DOUBLE_EQ(view_.beta, c.beta) << c.what;
        EXPECT_DOUBLE_EQ(view_.gamma, c.gamma) << c.what;
    }
    // A huge value lands in range, where a whole number of turns would take it.
    view_.SetAlpha(1e12);
    EXPECT_TRUE(view_.alpha > -kPi && view_.alpha <= kPi);
    EXPECT_NEAR(view_.alpha, std::remainder(1e12, kViewTwoPi), 1e-3);
    view_.TurnAlpha(1e12, false);
    EXPECT_TRUE(view_.alpha > -kPi && view_.alpha <= kPi);
    view_.SetBetaMax(1e12);
    EXPECT_TRUE(std::isfinite(view_.betaMax));
}

TEST_F(WarpViewTest, InertiaFadesOnTheGameClock) {
    view_.TurnAlpha(0.1, true);
    EXPECT_DOUBLE_EQ(view_.alpha, 0.1);
    // 66.7 ms later the step has faded to 0.75 of itself.
    AdvanceMs(200);
    view_.TurnAlpha(0, true);
    EXPECT_NEAR(view_.alpha, 0.1 + 0.1 * std::pow(0.75, 3.0), 1e-12);
    // A paused game clock stands still: no fading.
    GameClock.Pause();
    AdvanceMs(1000);
    const double speed = view_.alphaSpeed;
    view_.TurnAlpha(0, true);
    EXPECT_DOUBLE_EQ(view_.alphaSpeed, speed);
    GameClock.Resume();
    view_.TurnAlpha(0.2, false);
    EXPECT_EQ(view_.alphaSpeed, 0);
}

TEST_F(WarpViewTest, AutoMoveBrakesAndArrives) {
    struct Case {
        double degrees;
        double brakeFrom;
    };
    for (const Case c : {Case{20, 12}, Case{40, 25}}) {
        view_.InitCamera(640, 480);
        view_.StartAutoMove(static_cast<float>(c.degrees * kDegree), 0);
        EXPECT_NEAR(view_.autoMove.decelerationStart, c.brakeFrom * kDegree, 1e-5) << c.degrees;
    }
    // At the target already: the first step ends without turning.
    view_.InitCamera(640, 480);
    view_.SetAlpha(0.5);
    view_.StartAutoMove(0.5f, 0);
    EXPECT_FALSE(view_.UpdateAutoMove());
    EXPECT_DOUBLE_EQ(view_.alpha, 0.5);

    std::mt19937 random(49);
    std::uniform_real_distribution<double> angle(-kPi, kPi), pitch(-kPi / 3, kPi / 3);
    for (int i = 0; i < 200; ++i) {
        view_.InitCamera(640, 480);
        view_.SetAlpha(angle(random));
        view_.SetBeta(pitch(random));
        const float ta = static_cast<float>(angle(random)), tb = static_cast<float>(pitch(random));
        double short_way = ta - view_.alpha;
        short_way = std::remainder(short_way, 2 * kPi);
        view_.StartAutoMove(ta, tb);
        EXPECT_LE(std::fabs(view_.autoMove.deltaAlpha), kPi + 1e-5);
        EXPECT_NEAR(view_.autoMove.deltaAlpha, short_way, 1e-4);
        int steps = 0;
        double a = view_.alpha, b = view_.beta;
        while (view_.UpdateAutoMove()) {
            const double da = std::remainder(view_.alpha - a, 2 * kPi), db = view_.beta - b;
            EXPECT_LE(std::sqrt(da * da + db * db), 2.2 * kDegree + 1e-6) << i;
            ASSERT_TRUE(std::isfinite(view_.alpha) && std::isfinite(view_.beta));
            a = view_.alpha, b = view_.beta;
            ASSERT_LT(++steps, 400) << i;
        }
        EXPECT_NEAR(std::remainder(view_.alpha - ta, 2 * kPi), 0, 0.1 * kDegree) << i;
        EXPECT_NEAR(view_.beta, tb, 0.1 * kDegree) << i;
        view_.FinishAutoMove();
        EXPECT_FALSE(view_.autoMove.active);
        EXPECT_FLOAT_EQ(static_cast<float>(view_.beta), tb);
    }
}

// A scene file of one place with two views; the first has the given number of click zones.
void WriteScene(const fs::path& path, int zones) {
    st::WamWriter w;
    w.Add(st::Lieu{"place", 1});
    w.Add(st::Vue{"AB0012", 12, {0, 0, 0}});
    for (int z = 0; z < zones; ++z) {
        w.Add(st::Zclic{3, z, "zone" + std::to_string(z)});
        w.Add(st::Point{0, 0, 1});
    }
    w.Add(st::Vue{"AB0013", 13, {0, 0, 0}});
    w.End();
    testing_files::WriteFile(path, w.Bytes());
}

TEST_F(WarpViewTest, EnteringViews) {
    WriteScene(folder_.Path() / "Data" / "Game" / "s.wa2", 65);
    WriteJpgFaces("AB0012", 64);
    WriteJp6("AB0013", 32, Jp6Tool::Damage::WrongMagic);
    ASSERT_TRUE(TheSceneFile().Open("Data\\Game\\s"));
    IntVarTable& ints = SystemIntVars();
    ints.SetValue(ints.Find("WARP_FROM"), 77);
    ints.SetValue(ints.Find("WARP_TO"), 5);

    ASSERT_TRUE(view_.GotoView(12, 0.5f, 0.25f));
    EXPECT_EQ(TheSceneFile().currentView->id, 12);
    EXPECT_EQ(ints.GetValue(ints.Find("WARP_FROM")), 0);
    EXPECT_EQ(ints.GetValue(ints.Find("WARP_TO")), 0);
    EXPECT_FLOAT_EQ(static_cast<float>(view_.alpha), 0.5f);
    EXPECT_NEAR(view_.betaMin, -58 * kDegree, 1e-6);
    EXPECT_DOUBLE_EQ(view_.betaMax, kViewHalfPi);
    // Only 64 zones have flags; the 65th is never clickable and is reported.
    for (int z = 0; z < kViewZoneFlags; ++z)
        EXPECT_EQ(view_.clickFlags[z] + view_.legendFlags[z], 2) << z;
    bool reported = false;
    for (const std::string& line : Traces())
        reported |= line.find("65 click zones") != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_EQ(view_.faces[0].width, 64u);

    // Re-entering keeps WARP_FROM, resets the rest and the limits.
    ints.SetValue(ints.Find("WARP_TO"), 5);
    view_.clickFlags[3] = 0;
    view_.SetBetaMin(0.1);
    ASSERT_TRUE(view_.GotoView(12, 0, 0));
    EXPECT_EQ(ints.GetValue(ints.Find("WARP_FROM")), 0);
    EXPECT_EQ(ints.GetValue(ints.Find("WARP_TO")), 0);
    EXPECT_EQ(view_.clickFlags[3], 1);
    EXPECT_NEAR(view_.betaMin, -58 * kDegree, 1e-6);

    // A view whose panorama does not load changes nothing.
    view_.SetAlpha(1.0);
    ints.SetValue(ints.Find("WARP_TO"), 9);
    EXPECT_FALSE(view_.GotoView(13, 0, 0));
    EXPECT_EQ(TheSceneFile().currentView->id, 12);
    EXPECT_DOUBLE_EQ(view_.alpha, 1.0);
    EXPECT_EQ(ints.GetValue(ints.Find("WARP_TO")), 9);
    EXPECT_EQ(FaceTexel(0, 10, 10) >> 11, 31); // still the red front face
    EXPECT_FALSE(view_.GotoView(99, 0, 0));
    EXPECT_FALSE(view_.EnterView(nullptr, 0, 0));

    // The next view.
    view_.nextView = {13, 0, 0};
    WriteJp6("AB0013", 32);
    ASSERT_TRUE(view_.ReloadView());
    EXPECT_EQ(ints.GetValue(ints.Find("WARP_FROM")), 12);
}

TEST_F(WarpViewTest, LoadersProbeInOrderAndLayTheFacesOut) {
    // The ".jp6" wins over six ".jpg" faces.
    WriteJpgFaces("AB0012", 64);
    WriteJp6("AB0012", 256);
    ASSERT_TRUE(view_.LoadPanorama(MbString("Data\\Warp\\AB0012")));
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(view_.faces[f].width, 256u) << f;
        EXPECT_EQ(view_.faces[f].pitch, (f == 2 || f == 3) ? 288 : 256) << f;
        EXPECT_EQ(view_.facePointers[f], &view_.faces[f]);
    }
    EXPECT_EQ(FaceTexel(4, 0, 0), 0x07FF); // cyan in 5-6-5

    // A damaged ".jp6": a stream longer than the file is refused as a wrong magic is.
    WriteJp6("AB0014", 32, Jp6Tool::Damage::SizePastFile);
    EXPECT_FALSE(view_.LoadPanorama(MbString("Data\\Warp\\AB0014")));
    EXPECT_EQ(view_.faces[0].width, 256u);

    // Six ".jpg" faces, in 5-5-5 this time.
    view_.faceFormat = Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G5B5);
    WriteJpgFaces("CD0001", 64);
    ASSERT_TRUE(view_.LoadPanorama(MbString("Data\\Warp\\CD0001")));
    EXPECT_EQ(view_.panoramaSetName, MbString("Data\\Warp\\CDft0001.jpg"));
    EXPECT_EQ(view_.faces[1].pitch, 64);
    EXPECT_EQ(view_.faces[3].pitch, 96);
    EXPECT_EQ(FaceTexel(1, 5, 5), 0x03E0); // green in 5-5-5

    // Six ".tga" faces: 16, 24 and 32 bits; each pitch is the width + 32.
    const std::uint8_t depths[6] = {16, 24, 32, 24, 16, 32};
    for (int f = 0; f < 6; ++f) {
        Velkgen::Tools::TgaPicture p;
        p.width = p.height = 16;
        p.pixelDepth = depths[f];
        const int bytes = depths[f] / 8;
        for (int i = 0; i < 256; ++i)
            for (int k = 0; k < bytes; ++k)
                p.pixels.push_back(bytes == 2 ? (k == 0 ? 0x00 : 0x7C) : (k == 2 ? 0xFF : 0x00));
        Velkgen::Tools::WriteTgaFile(
            (folder_.Path() / "Data" / "Warp" / (std::string("EF") + kCodes[f] + "0002.tga")).string(), p);
    }
    ASSERT_TRUE(view_.LoadPanorama(MbString("Data\\Warp\\EF0002")));
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(view_.faces[f].pitch, 48) << f;
        EXPECT_EQ(FaceTexel(f, 3, 3), 0x7C00) << f; // red
    }

    // Nothing there: the TGA loader skips every face and the faces keep their pixels.
    ASSERT_TRUE(view_.LoadPanorama(MbString("Data\\Warp\\GH0003")));
    EXPECT_EQ(FaceTexel(0, 3, 3), 0x7C00);
}

// Every damaged form of a ".jp6" file: the game goes on; a wrong magic or a stream longer than the file
// changes nothing, and otherwise the faces of the streams that are sound decode.
TEST_F(WarpViewTest, DamagedJp6FilesNeverEndTheGame) {
    for (std::size_t k = 0; k < Jp6Tool::kDamageNames.size(); ++k) {
        const auto damage = static_cast<Jp6Tool::Damage>(k);
        SCOPED_TRACE(Jp6Tool::kDamageNames[k]);
        view_.faceFormat = Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5);
        ASSERT_TRUE(view_.LoadHnmPanorama(nullptr)); // the placeholder: 512 x 512
        const std::string set = "XY00" + std::to_string(10 + k);
        WriteJp6(set, 48, damage, 2);
        const bool refused = damage == Jp6Tool::Damage::WrongMagic || damage == Jp6Tool::Damage::SizePastFile;
        EXPECT_EQ(view_.LoadPanorama(MbString(("Data\\Warp\\" + set).c_str())), !refused);
        for (int f : {0, 1, 3, 4, 5}) {
            EXPECT_EQ(view_.faces[static_cast<std::size_t>(f)].width, refused ? 512u : 48u) << f;
            if (!refused) {
                EXPECT_EQ(FaceTexel(f, 20, 20),
                          (kColours[f][0] >> 3) << 11 | (kColours[f][1] >> 2) << 5 | kColours[f][2] >> 3)
                    << f;
            }
        }
        // The damaged face: decoded as far as it goes, or left as it was.
        EXPECT_TRUE(view_.faces[2].width == 48u || view_.faces[2].width == 512u);
    }
}

// A stream size of 0 over the stream's bytes: that face is named, and never decoded from the bytes the
// buffer kept of the face before it.
TEST_F(WarpViewTest, AJp6StreamOfSizeZeroIsNamed) {
    view_.faceFormat = Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5);
    ASSERT_TRUE(view_.LoadHnmPanorama(nullptr));
    WriteJp6("XY0031", 48);
    const fs::path file = folder_.Path() / "Data" / "Warp" / "XY0031.jp6";
    std::string bytes = testing_files::ReadFile(file);
    std::fill(bytes.begin() + 16 + 4 * 2, bytes.begin() + 16 + 4 * 3, '\0');
    testing_files::WriteFile(file, bytes);
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text, platform::DebugKind) { told += text; });
    EXPECT_TRUE(view_.LoadPanorama(MbString("Data\\Warp\\XY0031")));
    platform::SetDebugSink(previous);
    EXPECT_NE(told.find("Warning: Data\\Warp\\XY0031.jp6 face 2 cannot be read\n"), std::string::npos)
        << told;
    EXPECT_NE(FaceTexel(2, 20, 20),
              (kColours[1][0] >> 3) << 11 | (kColours[1][1] >> 2) << 5 | kColours[1][2] >> 3);
}

// The first panorama of a view with a stream that is no JPEG: that face is black, never drawn without
// pixels.
TEST_F(WarpViewTest, AJp6FaceThatIsNoJpegIsBlackInTheFirstView) {
    view_.faceFormat = Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5);
    WriteJp6("XY0030", 48, Jp6Tool::Damage::NotJpeg, 2);
    ASSERT_TRUE(view_.LoadPanorama(MbString("Data\\Warp\\XY0030")));
    ASSERT_NE(view_.faces[2].pixels, nullptr);
    EXPECT_EQ(view_.faces[2].width, 48u);
    EXPECT_EQ(FaceTexel(2, 20, 20), 0);
    EXPECT_EQ(FaceTexel(0, 20, 20),
              (kColours[0][0] >> 3) << 11 | (kColours[0][1] >> 2) << 5 | kColours[0][2] >> 3);
}

// A face of another size than the set's (a picture copied over it, a header that lies about the width),
// a missing face and an empty one: each is named once with its file and why, every face is made the
// set's size (the odd one scaled, the missing one black), and the cube is drawn in every processor group
// and vector level without reading past a face.
TEST_F(WarpViewTest, OddMissingAndEmptyFacesAreNamedAndDrawnSafely) {
    const fs::path warp = folder_.Path() / "Data" / "Warp";
    const auto tga = [&](const std::string& file, int w, int h) {
        Velkgen::Tools::TgaPicture p;
        p.width = static_cast<std::uint16_t>(w);
        p.height = static_cast<std::uint16_t>(h);
        p.pixelDepth = 16;
        p.pixels.assign(static_cast<std::size_t>(w * h * 2), 0x7C);
        Velkgen::Tools::WriteTgaFile((warp / file).string(), p);
    };
    const auto tgaSet = [&](const std::string& set, int size) {
        for (const char* code : kCodes)
            tga(set.substr(0, 2) + code + set.substr(2) + ".tga", size, size);
    };
    const struct Case {
        const char* set;
        std::function<void()> damage;
        const char* told;
        std::uint32_t side;
    } cases[] = {
        {"KL0001",
         [&] {
             WriteJpgFaces("KL0001", 32);
             Jp6Tool::WriteFile((warp / "KLft0001.jpg").string(), Jpeg(96, 64, kColours[0]));
         },
         "Data\\Warp\\KLft0001.jpg face 0 is 96 x 64, the view's faces are 32 x 32: drawn scaled", 32},
        {"KL0002",
         [&] {
             tgaSet("KL0002", 16);
             tga("KLup0002.tga", 8, 8);
         },
         "Data\\Warp\\KLup0002.tga face 2 is 8 x 8, the view's faces are 16 x 16: drawn scaled", 16},
        {"KL0003",
         [&] {
             tgaSet("KL0003", 16);
             // The width's low byte raised over the same pixels: the picture is cut short.
             std::fstream file(warp / "KLrt0003.tga", std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(12);
             file.put(18);
         },
         "Data\\Warp\\KLrt0003.tga face 5 is 18 x 16, the view's faces are 16 x 16: drawn scaled", 16},
        {"KL0004",
         [&] {
             WriteJpgFaces("KL0004", 32);
             fs::remove(warp / "KLft0004.jpg");
         },
         "panorama face Data\\Warp\\KLft0004.jpg cannot be read: missing", 32},
        {"KL0005",
         [&] {
             WriteJpgFaces("KL0005", 32);
             std::ofstream(warp / "KLbk0005.jpg", std::ios::trunc);
         },
         "panorama face Data\\Warp\\KLbk0005.jpg cannot be read: empty", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        c.damage();
        std::string told;
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text, platform::DebugKind) { told += text; });
        ASSERT_TRUE(view_.LoadPanorama(MbString((std::string("Data\\Warp\\") + c.set).c_str())));
        ASSERT_TRUE(view_.LoadPanorama(MbString((std::string("Data\\Warp\\") + c.set).c_str())));
        platform::SetDebugSink(previous);
        int times = 0;
        for (std::size_t at = told.find(c.told); at != std::string::npos; at = told.find(c.told, at + 1))
            ++times;
        // A file missing or empty is told once, however often it is looked for.
        const bool once = std::string_view(c.told).find("cannot be read") != std::string_view::npos;
        EXPECT_EQ(times, once ? 1 : 2) << told;
        for (std::size_t f = 0; f < 6; ++f) {
            EXPECT_EQ(view_.faces[f].width, c.side) << f;
            EXPECT_EQ(view_.faces[f].height, c.side) << f;
        }
        Velkgen::TestSupport::DrawCubeEveryGroup(view_.renderer, view_.cube, view_.facePointers.data());
    }
    // The face scaled keeps its picture; the missing one is black, the other five drawn.
    ASSERT_TRUE(view_.LoadPanorama(MbString("Data\\Warp\\KL0001")));
    EXPECT_EQ(FaceTexel(0, 16, 16),
              (kColours[0][0] >> 3) << 11 | (kColours[0][1] >> 2) << 5 | kColours[0][2] >> 3);
    ASSERT_TRUE(view_.LoadHnmPanorama(nullptr));
    ASSERT_TRUE(view_.LoadPanorama(MbString("Data\\Warp\\KL0004")));
    EXPECT_EQ(FaceTexel(0, 16, 16), 0);
    EXPECT_EQ(FaceTexel(1, 16, 16),
              (kColours[1][0] >> 3) << 11 | (kColours[1][1] >> 2) << 5 | kColours[1][2] >> 3);
}

TEST_F(WarpViewTest, ThePlaceholderCube) {
    ASSERT_TRUE(view_.LoadHnmPanorama(nullptr));
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(view_.faces[f].width, 512u);
        EXPECT_EQ(view_.faces[f].pitch, 544);
        // White in 5-5-5 widens to 0xFFDF in 5-6-5 (green 31 becomes 62).
        EXPECT_EQ(FaceTexel(f, 0, 0), 0xFFDF) << f;
        EXPECT_EQ(FaceTexel(f, 64, 0), 0) << f;
        EXPECT_EQ(FaceTexel(f, 64, 64), 0xFFDF) << f;
    }
    EXPECT_EQ(view_.panoramaSetName, MbString());
}

// Six faces of one colour each: the centre of the screen shows the face the view direction points at.
TEST_F(WarpViewTest, TheCubeShowsTheFaceInTheViewDirection) {
    for (const int size : {256, 512, 1024}) {
        WriteJpgFaces("IJ0004", size);
        ASSERT_TRUE(view_.LoadPanorama(MbString("Data\\Warp\\IJ0004")));
        Velkgen::CSystemMemorySurface screen;
        screen.Create(640, 480, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
        struct Case {
            double alpha, beta;
        };
        for (const Case c : {Case{0, 0}, Case{kPi / 2, 0}, Case{-kPi / 2, 0}, Case{kPi, 0}, Case{0.3, 1.2},
                             Case{-0.2, -1.2}, Case{0.7, 0.2}}) {
            view_.SetAlpha(c.alpha);
            view_.SetBeta(c.beta);
            view_.UpdateCamera(screen);
            const Velkgen::Vec3 d = view_.AnglesToDirection(c.alpha, c.beta);
            // ft +z, bk -z, up -y, dn +y, lf -x, rt +x.
            const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
            const int face = az >= ax && az >= ay ? (d.z > 0 ? 0 : 1)
                             : ay >= ax           ? (d.y < 0 ? 2 : 3)
                                                  : (d.x < 0 ? 4 : 5);
            Velkgen::SurfaceLock lock(screen, Velkgen::kSurfaceLockRead);
            const std::uint16_t centre = reinterpret_cast<const std::uint16_t*>(screen.Row(240))[320];
            const std::uint8_t* rgb = kColours[face];
            EXPECT_EQ(centre, ((rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | rgb[2] >> 3))
                << size << " alpha " << c.alpha << " beta " << c.beta << " face " << face;
        }
    }
}

TEST_F(WarpViewTest, VectorToAnglesAgainstDirections) {
    for (const double a : {-2.5, -1.0, 0.0, 0.4, 3.0})
        for (const double b : {-1.2, 0.0, 0.7}) {
            const Velkgen::Vec3 d = view_.AnglesToDirection(a, b);
            double ra = 0, rb = 0;
            VectorToAngles(d.x, d.y, d.z, ra, rb);
            EXPECT_NEAR(std::remainder(ra - a, 2 * kPi), 0, 1e-5) << a << " " << b;
            EXPECT_NEAR(rb, b, 1e-5) << a << " " << b;
        }
}

} // namespace warp_view
