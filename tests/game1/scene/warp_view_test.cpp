// The panoramic view's tick, frame and change of view on the headless display: the order of a tick, the
// moves with and without their travel video, NextWarpInvalide, the quit request, the clicks on view
// animations, the crosshair, the faces saved under the animations, and the positional routine.
#include "engine/3d/pixel_format.h"
#include "engine/base/frame_clock.h"
#include "engine/base/paths.h"
#include "engine/media/tol_sound.h"
#include "engine/scene/wam.h"
#include "game1/scene/tol_wam.h"
#include "platform/random.h"
#include "tests/game1/scene/warp_view_fixture.h"
#include "tools/spr/spr_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace warp_view_testing {
namespace warp_view {

using warp_testing::Radians;

// Two views of one place joined both ways: view 1 has a door (zone 2, straight ahead) with a travel
// video, view 2 a door back (zone 1) without one; the scene holds an object with a take animation and a
// character in view 1.
const char* kScene = "lieu VILLE 1\n"
                     "vue v1 1 0 0 0\n"
                     "destination trav12.hnm 2 0 0 999 999 999 999\n"
                     "zclic 1 2 -\n"
                     "point -0.1 -0.1 1\npoint 0.1 -0.1 1\npoint 0.1 0.1 1\npoint -0.1 0.1 1\n"
                     "zclic 3 0 Porte\n"
                     "point -0.1 -0.1 -1\npoint 0.1 -0.1 -1\npoint 0.1 0.1 -1\npoint -0.1 0.1 -1\n"
                     "vue v2 2 0 0 0\n"
                     "zclic 1 1 -\n"
                     "point -0.1 -0.1 1\npoint 0.1 -0.1 1\npoint 0.1 0.1 1\npoint -0.1 0.1 1\n"
                     "zclic 88891 1 Fenetre\n"
                     "point -0.1 -0.1 -1\npoint 0.1 -0.1 -1\npoint 0.1 0.1 -1\npoint -0.1 0.1 -1\n"
                     "end\n";

std::string WithAnimation(int clickValue, const char* kind, const char* objectName) {
    std::string scene = kScene;
    scene.insert(scene.rfind("end\n"), std::string("objet60 OBJ AB 0 ") + objectName + " " + kind + "\n" +
                                           "animation48 A 1 1 0 0 0 " + std::to_string(clickValue) +
                                           " - 0 0 1 1\n");
    return scene;
}

// Counts the lines of the log that contain the text.
int Count(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.find(text) != l.npos; }));
}

class WarpView : public WarpViewTest {};

TEST_F(WarpView, MainInitMakesTheFacesAndASaveSurfaceForSixFaces) {
    for (int i = 0; i < kTolWarpFaceCount; ++i) {
        ASSERT_NE(TolWarp_FaceSurfaces[i], nullptr);
        EXPECT_EQ(TolWarp_FaceSurfaces[i]->width, 512u);
        EXPECT_EQ(TolWarp_FaceSurfaces[i]->height, 512u);
        EXPECT_EQ(TolWarp_FaceSurfaces[i]->format, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
    }
    EXPECT_EQ(TolWarp_SaveSurface().width, 512u);
    EXPECT_EQ(TolWarp_SaveSurface().height, 3072u);
    EXPECT_FLOAT_EQ(TolWarp_Camera.CenterX(), 320.0f);
    EXPECT_FLOAT_EQ(TolWarp_Camera.CenterY(), 240.0f);
    EXPECT_FLOAT_EQ(TolWarp_Camera.Near(), 1.5f);
    EXPECT_FLOAT_EQ(TolWarp_Camera.Far(), 100000.0f);
}

// Every pixel of all six faces is saved under the animations and put back exactly, even when each
// face is covered whole.
TEST_F(WarpView, SixWholeFacesAreSavedAndRestoredExactly) {
    platform::GameRandom random(3);
    std::vector<std::vector<std::uint16_t>> before(kTolWarpFaceCount);
    for (int f = 0; f < kTolWarpFaceCount; ++f) {
        Velkgen::CSurface& face = *TolWarp_FaceSurfaces[f];
        Velkgen::SurfaceLock lock(face, Velkgen::kSurfaceLockWrite);
        for (std::uint32_t y = 0; y < 512; ++y)
            for (std::uint32_t x = 0; x < 512; ++x) {
                const auto value = static_cast<std::uint16_t>(random.Next() * 2 + (x & 1));
                reinterpret_cast<std::uint16_t*>(face.Row(y))[x] = value;
                before[static_cast<std::size_t>(f)].push_back(value);
            }
    }
    const Velkgen::ClipRect whole(0, 0, 511, 511);
    for (int f = 0; f < kTolWarpFaceCount; ++f) {
        TolWarp_FaceClips[f] = whole;
        Velkgen::SpanRegionList::AddRect(TolWarp_SpanRegions().Face(f), whole);
    }
    EXPECT_EQ(TolWarp_SaveFacePixels(), 6 * 512 * 512);
    for (int f = 0; f < kTolWarpFaceCount; ++f) {
        Velkgen::CSurface& face = *TolWarp_FaceSurfaces[f];
        Velkgen::SurfaceLock lock(face, Velkgen::kSurfaceLockWrite);
        for (std::uint32_t y = 0; y < 512; ++y)
            std::fill_n(reinterpret_cast<std::uint16_t*>(face.Row(y)), 512, std::uint16_t(0xF81F));
    }
    TolWarp_RestoreSpwBackground();
    for (int f = 0; f < kTolWarpFaceCount; ++f) {
        Velkgen::CSurface& face = *TolWarp_FaceSurfaces[f];
        Velkgen::SurfaceLock lock(face, Velkgen::kSurfaceLockRead);
        std::vector<std::uint16_t> after;
        for (std::uint32_t y = 0; y < 512; ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(face.Row(y));
            after.insert(after.end(), row, row + 512);
        }
        EXPECT_TRUE(after == before[static_cast<std::size_t>(f)]) << "face " << f;
        EXPECT_TRUE(TolWarp_SpanRegions().Face(f)[0].Empty()) << "face " << f;
    }
}

// The order of one tick, from the stand-ins' calls and the script's.
TEST_F(WarpView, TickRunsItsStepsInOrder) {
    ASSERT_NE(Enter("ville.wam", kScene, 1), nullptr);
    g_stand.puzzleMode = 2;
    g_stand.closeUpOpen = true;
    g_stand.calls.clear();
    Tick();
    EXPECT_EQ(g_stand.calls, (std::vector<std::string>{"closeUpContinue", "pz_poulpe_aff_viseur",
                                                       "cursor none", "BigObj_Gestion", "pz_continue"}));

    // While a turn runs no click is handled; the draw flag skips one drawing.
    g_stand = Stand();
    TolWarp_DrawFlag = 0;
    TolWarp_TurningFlag = 1;
    TolWarp_Turn = TolWarpTurn();
    TolWarp_Turn.distance = 1.0f;
    TolWarp_Turn.end = 0.9f;
    TolWarp_Turn.brakePoint = 0.5f;
    TolWarp_Turn.acceleration = 0.01f;
    Click();
    const int presented = platform::HeadlessDisplay::PresentCount();
    Tick();
    EXPECT_EQ(platform::HeadlessDisplay::PresentCount(), presented);
    EXPECT_EQ(TolWarp_DrawFlag, 1);
    EXPECT_EQ(g_stand.calls, std::vector<std::string>{});
    EXPECT_EQ(TolMouse_ClicFlag, 0);
    Tick();
    EXPECT_EQ(platform::HeadlessDisplay::PresentCount(), presented + 1);
}

// A click on the door: the departure pass, the turn (none needed: it is ahead), the move on the next
// tick with the travel video, ARRIVEEVUE and the arrival pass, and the faces of the new view loaded.
TEST_F(WarpView, ClickOnADoorMovesToTheNextViewWithItsVideo) {
    WriteVideo("trav12.hnm");
    ASSERT_NE(Enter("ville.wam", kScene, 1), nullptr);
    ASSERT_TRUE(Load(1, "/1\n/con (VUE=1)\n/con (DEPARTVUE=2)\n/set (A=1)\n/2\n/con (VUE=2)\n"
                        "/con (ARRIVEEVUE=2)\n/set (B=5)\n"));
    NewLogLines();
    TolWarp_UpdateCamera();
    ASSERT_NE(TolWarp_ZoneUnderCursor, nullptr);
    EXPECT_EQ(TolWarp_ZoneUnderCursor->id, 2);
    Click();
    Tick();
    EXPECT_EQ(V("A"), 1);
    EXPECT_EQ(TolWam_GetCurrentVue()->id, 2);
    EXPECT_EQ(V("ARRIVEEVUE"), 2);
    EXPECT_EQ(g_stand.loopType, 1);
    EXPECT_EQ(TolWarp_GoFlag, 0);
    EXPECT_EQ(TolWarp_PendingVue, nullptr);
    const std::vector<std::string> log = NewLogLines();
    EXPECT_EQ(Count(log, "------- Warp v2 ------- chapter"), 1);
    // The next tick runs the arrival pass.
    g_stand.loopType = 0;
    Tick();
    EXPECT_EQ(V("B"), 5);
    EXPECT_EQ(V("ARRIVEEVUE"), 0);
    EXPECT_EQ(TolWarp_ZoneList, TolWam_GetCurrentVue()->zones.first);
    EXPECT_EQ(Fatals(), 0);
}

struct VideoCase {
    const char* name;
    bool doublePress;
    std::int32_t udada;
    bool videoFile;
    bool played;
};

class WarpVideo : public WarpViewTest, public testing::WithParamInterface<VideoCase> {};

TEST_P(WarpVideo, TravelVideoOfAMove) {
    const VideoCase& c = GetParam();
    if (c.videoFile)
        WriteVideo("trav12.hnm");
    // A character walking across the move's video: its overlay bank is loaded as the view changes.
    std::vector<Velkgen::SprTool::BankSprite> sprites(1);
    sprites[0].picture = Velkgen::SprTool::RgbaPicture(8, 8);
    std::filesystem::create_directories(disc_ / "Datas_T2/SPF");
    Velkgen::SprTool::WriteBank((disc_ / "Datas_T2/SPF/gd001002.spr").string(), sprites, {});
    Velkgen::TolSprHooks hooks;
    hooks.overlayCharacters = [](int, int) {
        return std::vector<Velkgen::TolSprOverlayCharacter>{{"gd", false}};
    };
    Velkgen::TolSpr_SetHooks(hooks);
    ASSERT_NE(Enter("ville.wam", kScene, 1), nullptr);
    V("UDADA") = c.udada;
    TolWarp_PendingVue = wam_cherche_vue_id(TolWam_GetCurrentLieu(), 2);
    TolWarp_GoFlag = 1;
    TolMouse_DoubleFlag = c.doublePress ? 1 : 0;
    Tick();
    EXPECT_EQ(TolWam_GetCurrentVue()->id, 2) << c.name;
    EXPECT_EQ(g_stand.loopType, c.played ? 1 : 0) << c.name;
    // The overlay lives as long as the video it is drawn over: without one it is freed with the move.
    EXPECT_EQ(Velkgen::TolSpr_GetNbSpf(), c.played ? 1 : 0) << c.name;
    EXPECT_EQ(Fatals(), 0) << c.name;
    Velkgen::TolSpr_clear_spf();
}

INSTANTIATE_TEST_SUITE_P(Warp, WarpVideo,
                         testing::Values(VideoCase{"a plain move plays the video", false, 0, true, true},
                                         VideoCase{"a double press skips it", true, 0, true, false},
                                         VideoCase{"UDADA skips every video", false, 1, true, false},
                                         VideoCase{"a video that does not start", false, 0, false, false}));

TEST_F(WarpView, AMoveWithoutDestinationRecordHasNoVideo) {
    WriteVideo("trav12.hnm");
    ASSERT_NE(Enter("ville.wam", kScene, 2), nullptr);
    TolWarp_PendingVue = wam_cherche_vue_id(TolWam_GetCurrentLieu(), 1);
    TolWarp_GoFlag = 1;
    Tick();
    EXPECT_EQ(TolWam_GetCurrentVue()->id, 1);
    EXPECT_EQ(g_stand.loopType, 0);
}

TEST_F(WarpView, GoFlagWithoutDestination) {
    ASSERT_NE(Enter("voiles.wam", kScene, 1), nullptr);
    TolWarp_GoFlag = 1;
    Tick();
    EXPECT_EQ(TolWarp_GoFlag, 0);
    EXPECT_EQ(std::count(g_stand.calls.begin(), g_stand.calls.end(), "fireflies"), 1);
    g_stand.calls.clear();
    ASSERT_NE(Enter("ville.wam", kScene, 1), nullptr);
    TolWarp_GoFlag = 1;
    Tick();
    EXPECT_EQ(std::count(g_stand.calls.begin(), g_stand.calls.end(), "fireflies"), 0);
}

// A move to a scene file loads it again: its disabled zones are enabled again, NextWarpInvalide is 0.
TEST_F(WarpView, AMoveReloadingItsSceneEnablesItsZonesAgain) {
    ASSERT_NE(Enter("ville.wam", kScene, 1), nullptr);
    ASSERT_TRUE(TolWam_EnableZone(2, 1, 1));
    ASSERT_TRUE(TolWam_EnableZone(1, 2, 0));
    V("NextWarpInvalide") = 2;
    TolWam_GotoVue("ville.wam", 2);
    ASSERT_NE(TolWam_Pending.scene, nullptr);
    TolWarp_GoFlag = 1;
    TolWarp_TurningFlag = 0;
    Tick();
    vue* current = TolWam_GetCurrentVue();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->id, 2);
    EXPECT_EQ(TolWam_Pending.scene, nullptr);
    EXPECT_EQ(V("NextWarpInvalide"), 0);
    // Zone 1 of view 2 is disabled in the file; zone 2 of view 1 enabled.
    EXPECT_GE(current->zones.first->next->type, kZclicDisabled);
    EXPECT_EQ(wam_cherche_vue_id(TolWam_GetCurrentLieu(), 1)->zones.first->type, 1);
    EXPECT_EQ(Fatals(), 0);
}

// A puzzle that put the player in another view asks for a reload: the next frame enters that view, once.
TEST_F(WarpView, AReloadEntersTheCurrentViewOnTheNextFrame) {
    ASSERT_NE(Enter("ville.wam", kScene, 1), nullptr);
    Velkgen::TolSpwHooks spw = Velkgen::TolSpw_SetHooks(Velkgen::TolSpwHooks());
    spw.viewEntry = [] { Note("view entry"); };
    Velkgen::TolSpw_SetHooks(spw);
    vue* other = wam_cherche_vue_id(TolWam_GetCurrentLieu(), 2);
    ASSERT_NE(other, nullptr);
    TolWam_SetCurrentVue(other);
    g_stand.calls.clear();
    Tick();
    EXPECT_EQ(std::count(g_stand.calls.begin(), g_stand.calls.end(), "view entry"), 0);
    TolWarp_ReloadView = 1;
    Tick();
    EXPECT_EQ(TolWarp_ReloadView, 0);
    EXPECT_EQ(std::count(g_stand.calls.begin(), g_stand.calls.end(), "view entry"), 1);
    EXPECT_EQ(TolWarp_ZoneList, other->zones.first);
    Tick();
    EXPECT_EQ(std::count(g_stand.calls.begin(), g_stand.calls.end(), "view entry"), 1);
}

// A scene loaded while a move waits (a script's CHANGEWAM) frees the view the move pointed to: the move
// is forgotten, not carried out into freed records.
TEST_F(WarpView, ASceneLoadForgetsThePendingView) {
    ASSERT_NE(Enter("ville.wam", kScene, 1), nullptr);
    TolWarp_PendingVue = wam_cherche_vue_id(TolWam_GetCurrentLieu(), 2);
    TolWarp_GoFlag = 1;
    RunOneCommand("(CHANGEWAM=ville.wam)");
    EXPECT_EQ(TolWarp_PendingVue, nullptr);
    Tick();
    EXPECT_EQ(TolWarp_GoFlag, 0);
    EXPECT_EQ(TolWam_GetCurrentVue(), nullptr);
}

TEST_F(WarpView, AMoveToAMissingViewOfASceneFileIsFatal) {
    ASSERT_NE(Enter("ville.wam", kScene, 1), nullptr);
    std::snprintf(TolWam_Pending.name, sizeof TolWam_Pending.name, "%s", "ville.wam");
    TolWam_Pending.scene = TolWam_Pending.name;
    TolWam_Pending.vueId = 77;
    TolWarp_GoFlag = 1;
    Tick();
    EXPECT_EQ(Fatals(), 1);
    const std::vector<std::string> reports = Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), "ERREUR: TolWarp_continue(): load wam ville.wam : vue 77 introuvable!");
    EXPECT_EQ(TolWarp_GoFlag, 0);
}

// A view whose panorama and TGA faces are all missing (a damaged name in its scene file) is told, with the
// scene file; one with a panorama is not.
TEST_F(WarpView, AViewWithoutAnyOfItsFilesIsTold) {
    ASSERT_NE(Enter("ville.wam", kScene, 1), nullptr);
    vue* second = wam_cherche_vue_id(TolWam_GetCurrentLieu(), 2);
    TolWam_SetCurrentVue(second);
    TolWarp_ChangeVue(second);
    EXPECT_EQ(Reports(),
              std::vector<std::string>{
                  "erreur: TolWarp_ChangeVue(v2) : ni panorama ni faces TGA (vue 2 de ville.wam)"});
}

// NextWarpInvalide 1 keeps the previous view's faces and stops the drawing until a scene load.
TEST_F(WarpView, NextWarpInvalideKeepsThePreviousView) {
    ASSERT_NE(Enter("ville.wam", kScene, 1), nullptr);
    zclic* zones = TolWarp_ZoneList;
    V("NextWarpInvalide") = 1;
    vue* second = wam_cherche_vue_id(TolWam_GetCurrentLieu(), 2);
    TolWam_SetCurrentVue(second);
    NewLogLines();
    TolWarp_ChangeVue(second);
    EXPECT_EQ(V("NextWarpInvalide"), 2);
    EXPECT_EQ(TolWarp_ZoneList, zones);
    EXPECT_EQ(Count(NewLogLines(), "------- Warp v2 ------- chapter"), 1);
    const int presented = platform::HeadlessDisplay::PresentCount();
    Tick();
    EXPECT_EQ(platform::HeadlessDisplay::PresentCount(), presented);
    std::snprintf(TolWam_Pending.name, sizeof TolWam_Pending.name, "%s", "ville.wam");
    TolWam_Pending.scene = TolWam_Pending.name;
    TolWam_Pending.vueId = 1;
    TolWarp_GoFlag = 1;
    Tick();
    EXPECT_EQ(V("NextWarpInvalide"), 0);
    EXPECT_EQ(platform::HeadlessDisplay::PresentCount(), presented);
    Tick();
    EXPECT_EQ(platform::HeadlessDisplay::PresentCount(), presented + 1);
}

// EXIT: the tick that sees the quit request draws and moves nothing, then ends the game.
TEST_F(WarpView, QuitRequestEndsTheGameAtTheEndOfTheTick) {
    ASSERT_NE(Enter("ville.wam", kScene, 1), nullptr);
    ASSERT_TRUE(Load(1, "/1\n/con (VUE=1)\n/set (EXIT=1)\n"));
    CtrlScenarIN();
    EXPECT_EQ(TolWarp_QuitRequest, 1);
    TolWarp_PendingVue = wam_cherche_vue_id(TolWam_GetCurrentLieu(), 2);
    TolWarp_GoFlag = 1;
    const int presented = platform::HeadlessDisplay::PresentCount();
    g_stand.calls.clear();
    Tick();
    EXPECT_EQ(platform::HeadlessDisplay::PresentCount(), presented);
    EXPECT_EQ(TolWam_GetCurrentVue()->id, 1);
    ASSERT_FALSE(g_stand.calls.empty());
    EXPECT_EQ(g_stand.calls.back(), "quit");
}

// Arrival: whatever the camera's orientation before, the new view starts in the arrival direction.
TEST_F(WarpView, ArrivalDirectionFromRandomStarts) {
    ASSERT_NE(Enter("ville.wam", kScene, 1), nullptr);
    vue* second = wam_cherche_vue_id(TolWam_GetCurrentLieu(), 2);
    platform::GameRandom random(11);
    for (int i = 0; i < 40; ++i) {
        const double startYaw = random.Next() % 360 - 180.0, startPitch = random.Next() % 140 - 70.0;
        const double yaw = random.Next() % 340 - 170.0, pitch = random.Next() % 120 - 60.0;
        warp_testing::LookAt(startYaw, startPitch);
        TolWarp_MouseYaw = 0.3f;
        TolWarp_SetNextAngles(Radians(yaw), Radians(pitch));
        TolWarp_SetFieldOfView(30.0f);
        TolWarp_ChangeVue(second);
        double y = 0, p = 0;
        warp_testing::ViewAngles(&y, &p);
        EXPECT_NEAR(warp_testing::AngleDifference(y, Radians(yaw)), 0.0, 2e-3) << i;
        EXPECT_NEAR(p, Radians(pitch), 2e-3) << i;
        EXPECT_EQ(TolWarp_MouseYaw, 0.0f);
        EXPECT_NEAR(TolWarp_Camera.FieldOfView(), Velkgen::Camera::kDefaultFieldOfView, 1e-5);
    }
}

struct CrossCase {
    const char* name;
    int zoneType; // 0: no zone
    int hover;
    std::uint32_t colour;
};

TEST_F(WarpView, CrosshairColours) {
    const CrossCase cases[] = {
        {"nothing", 0, 0, 0xFFFFFFFF},      {"a view", 1, 0, 0xFF0000FF},
        {"a link", 2, 0, 0xFFFF0000},       {"type 3 stays white", 3, 0, 0xFFFFFFFF},
        {"type 4", 4, 0, 0xFFFF00FF},       {"type 999", 999, 0, 0xFFFF00FF},
        {"type 1000", 1000, 0, 0xFFFFFFFF}, {"a disabled zone", 88889, 0, 0xFFFFFFFF},
        {"an animation", 0, 1, 0xFF00FF00}, {"an animation over a view", 1, 2, 0xFF00FF00},
    };
    for (const CrossCase& c : cases) {
        zclic zone{};
        zone.type = c.zoneType;
        EXPECT_EQ(TolWarp_CrosshairColour(c.zoneType != 0 ? &zone : nullptr, c.hover), c.colour) << c.name;
    }
}

// The cross on the screen: its colour over the door, and none with the option off (the frame's centre
// then shows the panorama).
TEST_F(WarpView, CrosshairOnTheScreen) {
    ASSERT_NE(Enter("ville.wam", kScene, 1), nullptr);
    Tick();
    auto frame = platform::HeadlessDisplay::LastFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->Rgb(320, 240), 0x0000FFu);
    EXPECT_EQ(frame->Rgb(320, 238), 0x0000FFu);
    EXPECT_EQ(frame->Rgb(322, 240), 0x0000FFu);
    EXPECT_NE(frame->Rgb(321, 241), 0x0000FFu);
    TolWarp_Crosshair = 0;
    Tick();
    frame = platform::HeadlessDisplay::LastFrame();
    EXPECT_NE(frame->Rgb(320, 240), 0x0000FFu);
    EXPECT_EQ(frame->Rgb(320, 240), frame->Rgb(321, 241));

    // The cursor sprite, a red square around the centre, is drawn with the cross off too.
    Velkgen::SprTool::RgbaPicture square(9, 9);
    for (std::size_t i = 0; i < square.rgba.size(); i += 4) {
        square.rgba[i] = 255;
        square.rgba[i + 3] = 255;
    }
    std::filesystem::create_directories(std::filesystem::path(folder_.Path()) / "spr");
    Velkgen::SprTool::WriteBank((std::filesystem::path(folder_.Path()) / "spr/curseur.spr").string(),
                                {{square, -4, -4}}, Velkgen::SprTool::BankOptions{});
    Velkgen::SprBankData* bank = nullptr;
    ASSERT_TRUE(Velkgen::TolSpr_LoadBank("curseur.spr", &bank, false));
    Velkgen::TolSpr_set_curseur(bank, 0);
    Tick();
    frame = platform::HeadlessDisplay::LastFrame();
    EXPECT_EQ(frame->Rgb(320, 240), 0xFF0000u);
    EXPECT_EQ(frame->Rgb(323, 243), 0xFF0000u);
    TolWarp_Crosshair = 1;
    Tick();
    frame = platform::HeadlessDisplay::LastFrame();
    EXPECT_EQ(frame->Rgb(320, 240), 0x0000FFu);
    EXPECT_EQ(frame->Rgb(323, 243), 0xFF0000u);
    Velkgen::TolSpr_clear_curseur();
    Velkgen::TolSpr_LibereBank(&bank);
}

// A puzzle stops an animation at one frame by clearing its playing flag (the byte the script's
// ANIM_THE_FRAME sets): the frame stays on the faces, drawn every tick, and no longer advances.
TEST_F(WarpView, AnAnimationWhosePlayingFlagIsClearedStaysDrawnAtItsFrame) {
    WriteCentredSpw(Velkgen::SpwTool::SpwFileName("AB", 'A', 1, 1, 0));
    ASSERT_NE(Enter("ville.wam", WithAnimation(0, "2", "Lampe"), 1), nullptr);
    ASSERT_EQ(Velkgen::TolSpw_GetNbSpw(), 1);
    Velkgen::TolSpw_Entry& entry = Velkgen::TolSpw_GetEntry(0);
    for (const std::uint8_t playing : {1, 0}) {
        entry.currentFrame = 1;
        entry.visible = playing;
        TolClock_SpwTickFlag = 1;
        Tick();
        const auto frame = platform::HeadlessDisplay::LastFrame();
        ASSERT_TRUE(frame.has_value());
        const std::uint32_t red = frame->Rgb(300, 240) >> 16, green = (frame->Rgb(300, 240) >> 8) & 0xFF;
        EXPECT_TRUE(red > 200 && green < 60)
            << "playing " << int{playing} << ": " << std::hex << frame->Rgb(300, 240);
        EXPECT_EQ(entry.state, 1);
    }
    EXPECT_EQ(entry.currentFrame, 1) << "a still frame does not advance";
    EXPECT_EQ(Fatals(), 0);
}

// A click on a view animation of each click value, through a whole tick: what the script's click
// pass of the same tick sees (A, B, C), and what is left after it.
struct SpwClickCase {
    const char* name;
    int clickValue;
    const char* kind;
    const char* objectName;
    std::int32_t inHand = 0;
    int subjects = 0;
    bool freeCursor = false;
    // Expected: what the click pass saw: 11 CLICOBJET and OBJETENMAIN 1, 10 CLICOBJET alone, 21 and 20
    // the same for CLICPERSO, 1 nothing of them, 0 no pass.
    std::int32_t seen = 0;
    bool subjectChoice = false;
    std::vector<std::string> calls = {};
    std::int32_t stateAfter = 1;
};

class WarpSpwClick : public WarpViewTest, public testing::WithParamInterface<SpwClickCase> {};

TEST_P(WarpSpwClick, ClickOnAViewAnimation) {
    const SpwClickCase& c = GetParam();
    WriteCentredSpw(Velkgen::SpwTool::SpwFileName("AB", 'A', 1, 1, 0));
    ASSERT_NE(Enter("ville.wam", WithAnimation(c.clickValue, c.kind, c.objectName), 1), nullptr);
    ASSERT_EQ(Velkgen::TolSpw_GetNbSpw(), 1);
    ASSERT_TRUE(Load(1, "/1\n/con (VUE=1)\n/con (CLICOBJET=1)&(OBJETENMAIN=1)\n/set (A=11)\n"
                        "/con (CLICPERSO=1)&(OBJETENMAIN=1)\n/set (A=21)\n/con (CLICPERSO=1)\n/set (A=20)\n"
                        "/con (CLICOBJET=1)\n/set (A=10)\n/con (VUE=1)\n/set (A=1)\n"));
    V("OBJETENMAIN") = c.inHand;
    g_stand.subjects = c.subjects;
    TolWarp_FreeCursor = c.freeCursor ? 1 : 0;
    // Look away from the door so that no zone is under the cursor.
    Click();
    g_stand.calls.clear();
    Tick();
    EXPECT_EQ(V("A"), c.seen) << c.name;
    EXPECT_EQ(V("CLICOBJET"), 0) << c.name;
    EXPECT_EQ(TolWarp_PersoClicked, c.subjectChoice) << c.name;
    std::vector<std::string> calls;
    for (const std::string& call : g_stand.calls)
        if (call.rfind("take", 0) == 0 || call.rfind("pz_gere", 0) == 0)
            calls.push_back(call);
    EXPECT_EQ(calls, c.calls) << c.name;
    EXPECT_EQ(Velkgen::TolSpw_GetEntry(0).state, c.stateAfter) << c.name;
    EXPECT_EQ(Fatals(), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Warp, WarpSpwClick,
    testing::Values(SpwClickCase{.name = "an object to take goes to the inventory and the hand",
                                 .clickValue = 1,
                                 .kind = "2",
                                 .objectName = "Lampe",
                                 .seen = 11,
                                 .calls = {"take 1 7", "pz_gere_clic 2"},
                                 .stateAfter = 0},
                    SpwClickCase{.name = "with the free cursor nothing is taken",
                                 .clickValue = 1,
                                 .kind = "2",
                                 .objectName = "Lampe",
                                 .freeCursor = true},
                    SpwClickCase{.name = "an object to click",
                                 .clickValue = 3,
                                 .kind = "2",
                                 .objectName = "Lampe",
                                 .seen = 10,
                                 .calls = {"pz_gere_clic 2"}},
                    SpwClickCase{.name = "a character to click",
                                 .clickValue = 4,
                                 .kind = "1",
                                 .objectName = "Brume",
                                 .seen = 20,
                                 .calls = {"pz_gere_clic 2"}},
                    SpwClickCase{.name = "a character with subjects opens the subject choice",
                                 .clickValue = 2,
                                 .kind = "1",
                                 .objectName = "Brume",
                                 .subjects = 2,
                                 .subjectChoice = true},
                    SpwClickCase{.name = "a character with an object in hand is clicked for the script",
                                 .clickValue = 2,
                                 .kind = "1",
                                 .objectName = "Brume",
                                 .inHand = 1,
                                 .subjects = 2,
                                 .seen = 21,
                                 .calls = {"pz_gere_clic 2"}}));

// The subject choice: a subject clicked runs its conditions; a click outside the grid ends it.
TEST_F(WarpView, SubjectChoiceEndsOnAClick) {
    ASSERT_NE(Enter("ville.wam", kScene, 1), nullptr);
    TolWarp_PersoClicked = true;
    V("CLICPERSO") = 1;
    g_stand.hitSujet = -1;
    Tick();
    EXPECT_TRUE(TolWarp_PersoClicked);
    g_stand.hitSujet = 1;
    g_stand.calls.clear();
    Tick();
    EXPECT_FALSE(TolWarp_PersoClicked);
    EXPECT_EQ(V("SUJET"), 1);
    EXPECT_NE(std::find(g_stand.calls.begin(), g_stand.calls.end(), "runConditions"), g_stand.calls.end());
    TolWarp_PersoClicked = true;
    g_stand.hitSujet = -2;
    Tick();
    EXPECT_FALSE(TolWarp_PersoClicked);
    EXPECT_EQ(V("CLICPERSO"), 0);
    EXPECT_EQ(V("SUJET"), -2);
}

// The positional routine against the same formula in double precision, and finite levels where the
// single-precision form divides by zero.
void ReferencePan(const float s[3], const float l[3], double yaw, double pitch, double* u, double* v,
                  double* dist) {
    const double dx = s[0] - l[0], dy = s[1] - l[1], dz = s[2] - l[2];
    *dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double e = 0.7853982, cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch),
                 sp = std::sin(-pitch), k = 1.0 / std::sqrt(1.0 - sp * sp);
    *u = (dx * (cp * cy * std::cos(e) + std::sin(e) * cp * sy * k) +
          dy * (std::cos(e) * cp * sy - std::sin(e) * cp * cy * k) + dz * std::cos(e) * sp) /
             (2 * *dist) +
         0.5;
    *v = (dz * std::cos(e) * sp + dx * (cp * cy * std::cos(e) - std::sin(e) * cp * sy * k) +
          dy * (std::cos(e) * cp * sy + std::sin(e) * cp * cy * k)) /
             (2 * *dist) +
         0.5;
}

TEST(WarpSound, SoundPan3DAgainstADoublePrecisionReference) {
    platform::GameRandom random(9);
    int compared = 0;
    for (int i = 0; i < 500; ++i) {
        const auto r = [&](double range) {
            return static_cast<float>((random.Next() / 32767.0 * 2 - 1) * range);
        };
        TolSoundSource source{r(50), r(50), r(50), std::fabs(r(200)) + 1.0f, -7, -7, -7};
        const float listener[3] = {r(20), r(20), r(20)};
        const float params[3] = {std::fabs(r(1)), std::fabs(r(3)), r(300)};
        const float yaw = r(3.14f), pitch = r(1.4f);
        float s[3] = {source.x, source.y, source.z};
        double u = 0, v = 0, dist = 0;
        ReferencePan(s, listener, yaw, pitch, &u, &v, &dist);
        if (dist < 0.5)
            continue;
        TolWarp_SoundPan3D(&source, listener, params, yaw, pitch);
        const double gain = static_cast<double>(source.scale) * params[1];
        const double want1 = std::clamp(gain * (params[0] + (1 - params[0]) * u) / dist, 0.0, 255.0);
        const double want2 = std::clamp(gain * (params[0] + (1 - params[0]) * v) / dist, 0.0, 255.0);
        EXPECT_NEAR(source.level1, std::trunc(want1), 1.0) << i;
        EXPECT_NEAR(source.level2, std::trunc(want2), 1.0) << i;
        EXPECT_EQ(source.copied, static_cast<std::int32_t>(params[2])) << i;
        ++compared;
    }
    EXPECT_GT(compared, 400);
}

TEST(WarpSound, SoundPan3DIsFiniteStraightUpAndDownAndAtTheListener) {
    const float params[3] = {0.25f, 2.0f, 3.0f};
    const float halfPi = 1.5707964f;
    struct Case {
        const char* name;
        float position[3];
        float listener[3];
        float pitch;
    } cases[] = {
        {"pitch +90", {3, 4, 5}, {0, 0, 0}, halfPi},
        {"pitch -90", {3, 4, 5}, {0, 0, 0}, -halfPi},
        {"exactly up, double", {1, 0, 0}, {0, 0, 0}, static_cast<float>(std::numbers::pi / 2)},
        {"distance 0", {2, 2, 2}, {2, 2, 2}, 0.3f},
        {"distance 0 looking up", {2, 2, 2}, {2, 2, 2}, halfPi},
    };
    for (const Case& c : cases) {
        TolSoundSource source{c.position[0], c.position[1], c.position[2], 10.0f, -1, -1, -1};
        TolWarp_SoundPan3D(&source, c.listener, params, 0.7f, c.pitch);
        EXPECT_GE(source.level1, 0) << c.name;
        EXPECT_LE(source.level1, 255) << c.name;
        EXPECT_GE(source.level2, 0) << c.name;
        EXPECT_LE(source.level2, 255) << c.name;
        EXPECT_EQ(source.copied, 3) << c.name;
    }
}

} // namespace warp_view
} // namespace warp_view_testing
