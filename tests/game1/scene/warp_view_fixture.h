// A fixture for the panoramic view: the interpreter fixture with the real seams of the camera, the input
// and the view, a data disc, a 640 x 480 window on the headless display, the view's start-up, and
// stand-ins for the modules built later that write down their calls in order.
#pragma once

#include "engine/3d/pixel_format.h"
#include "engine/base/disc.h"
#include "engine/base/display.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/framework/direct_input.h"
#include "engine/framework/directx_version.h"
#include "engine/media/tol_hnm.h"
#include "engine/media/tol_sound.h"
#include "engine/media/tol_spr.h"
#include "engine/media/tol_spw.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_warp.h"
#include "game1/scene/tol_warp_camera.h"
#include "game1/scene/warp_state.h"
#include "platform/disc_drives.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/input_headless.h"
#include "plugins/blitter/blitter.h"
#include "tests/game1/scene/interp_fixture.h"
#include "tests/game1/scene/warp_camera_fixture.h"
#include "tools/hnm/hnm6_encoder.h"
#include "tools/hnm/hnm_writer.h"
#include "tools/spw/spw_writer.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace warp_view_testing {

// What the stand-ins saw and answer.
struct Stand {
    // Filled through Note in the order the calls arrive. Hooks that only answer a question leave
    // no entry, and neither does setBlackbirdState, so a comparison of this list sees actions and
    // clicks only.
    std::vector<std::string> calls;
    bool closeUpOpen = false;
    bool closeUpObject = false;
    bool dialogue = false;
    int subjects = 0;
    int hitSujet = -1;
    int puzzleMode = 0;
    int spiderTakes = 0;
    int puzzleTakes = 0;
    bool octopus = false;
    int blackbird = 0;
    // Written and read back by the two video hooks that SetUp puts in, not by StandInHooks.
    int loopType = 0;
};
// Inline, so every source file of a test program that includes this header shares one object. The
// hooks read it when they are called, so a test changes an answer by assigning a field, even after
// the hooks are installed.
inline Stand g_stand;

inline void Note(std::string call) {
    g_stand.calls.push_back(std::move(call));
}

inline TolWarpHooks StandInHooks() {
    TolWarpHooks h;
    h.isDialogueRunning = [] { return g_stand.dialogue; };
    // The argument is ignored: the same count is answered whatever is asked about.
    h.subjectCount = [](std::int32_t) { return g_stand.subjects; };
    h.drawSujets = [] { Note("drawSujets"); };
    h.drawSujetColumn = [] { Note("drawSujetColumn"); };
    h.hitSujet = [] { return g_stand.hitSujet; };
    h.runConditions = [] { Note("runConditions"); };
    h.isCloseUpObjectShown = [] { return g_stand.closeUpObject; };
    h.isCloseUpOpen = [] { return g_stand.closeUpOpen; };
    h.closeUpContinue = [] { Note("closeUpContinue"); };
    h.puzzleMode = [] { return g_stand.puzzleMode; };
    h.puzzleContinue = [] { Note("pz_continue"); };
    h.spiderDraw = [] { Note("pz_araig_draw"); };
    // The call is noted before the answer is given, so it is in the list even when octopus is
    // false.
    h.octopusDrawsSight = [] {
        Note("pz_poulpe_aff_viseur");
        return g_stand.octopus;
    };
    h.blackbirdState = [] { return g_stand.blackbird; };
    // Stored without a note; the next blackbirdState call answers with the state set here.
    h.setBlackbirdState = [](int state) { g_stand.blackbird = state; };
    h.blackbirdClick = [] { Note("pz_merle_gere_clic"); };
    h.spiderClick = [] {
        Note("pz_araig_gere_clic");
        return g_stand.spiderTakes;
    };
    // The zone is read for its id, so it must not be null. A click on zone 7 is noted as
    // "pz_gere_clic 7".
    h.puzzleClick = [](zclic* zone) {
        Note("pz_gere_clic " + std::to_string(zone->id));
        return g_stand.puzzleTakes;
    };
    h.firefliesEndOfMove = [] { Note("fireflies"); };
    // Identifier first, then sprite: object 5 with sprite 12 gives "take 5 12".
    h.takeObject = [](std::int32_t id, std::int32_t sprite) {
        Note("take " + std::to_string(id) + " " + std::to_string(sprite));
    };
    h.inventoryBar = [] { Note("inventory"); };
    h.bigObject = [] { Note("BigObj_Gestion"); };
    h.cursorUpdate = [](int kind, int hover) {
        Note("cursor " + std::to_string(kind) + " " + std::to_string(hover));
    };
    h.cursorReset = [] { Note("cursor none"); };
    h.quit = [] { Note("quit"); };
    return h;
}

// The interpreter's names, with the two the view reads that the interpreter's tests do not.
inline std::string ViewNames() {
    std::string names = interp_testing::kInterpTestNames;
    // The two names go on lines of their own just ahead of the #ZONES_CLIC# marker. The marker
    // must be in the list: without it find gives npos and insert throws.
    names.insert(names.find("#ZONES_CLIC#"), "UDADA\nNEARW77\n");
    return names;
}

class WarpViewTest : public interp_testing::InterpTest {
protected:
    void SetUp() override {
        InterpTest::SetUp();
        // The longer name list replaces the base fixture's file before the interpreter is shut
        // down and started again, so that the new start finds it.
        testing_files::WriteFile(folder_ / "scenar/defnames.con", interp_testing::Crlf(ViewNames()));
        recorder_.reset();
        Interp_Shutdown();
        Interp_Init();
        std::fill(std::begin(Interp_Variables), std::end(Interp_Variables), 0);
        // Setting hooks hands back the set that was in place. It is saved here, before the seams
        // are installed, so that TearDown can restore it.
        previousHnm_ = TolHnm_SetHooks(TolHnmHooks());
        Interp_InstallSeams();
        TolInput_Reset();
        TolInput_InstallSeams();
        TolWarp_InstallSeams();
        // Swapping in an empty set is how the installed hooks are fetched. Only the two loop
        // functions are then replaced, and the set goes back with its other members as they were.
        // This has to follow the installation of the seams.
        TolHnmHooks hnm = TolHnm_SetHooks(TolHnmHooks());
        hnm.getLoopType = [] { return g_stand.loopType; };
        hnm.setLoopType = [](int type) {
            g_stand.loopType = type;
            Note("loop " + std::to_string(type));
        };
        TolHnm_SetHooks(hnm);

        disc_ = std::filesystem::path(folder_.Path()) / "cdrom";
        std::filesystem::create_directories(disc_ / "Datas_T2/SPF");
        std::filesystem::create_directories(disc_ / "Datas_T2/SPW");
        std::filesystem::create_directories(disc_ / "Datas_T2/HNM");
        // The marker must exist, and the variable below must point at the disc folder, before the
        // drives are scanned and the discs identified.
        testing_files::WriteFile(disc_ / "Datas_T2/SPF" / kTolDiscMarkers[0], "marker");
        mounted_.emplace(platform::kDiscDrivesVariable, disc_.string());
        TolCD_ScanDrives();
        TolCD_IdentifyDiscs();
        TolCD_SelectAnyDisc();

        platform::HeadlessDisplay::Reset();
        platform::HeadlessInput::Reset();
        Velkgen::ResetInputState();
        Velkgen::ProbeDXVersion();
        previousDisplay_ = TolDisplay_SetHooks(TolDisplayHooks());
        // The window opens in the first mode; the second is there for tests that change the screen
        // size.
        platform::HeadlessDisplay::SetModes(
            {{640, 480, platform::Rgb565Format(), 60}, {800, 600, platform::Rgb565Format(), 60}});
        TolDisplay_SetStartScreen(640, 480, false);
        // A failure here leaves SetUp at once. The test body is then skipped but TearDown still
        // runs, so it can meet an empty window_.
        ASSERT_TRUE(TolDisplay_CheckDriver("display"));
        window_ = std::make_unique<Velkgen::CDirectDrawWindow>();
        window_->Open(640, 480, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5), 2,
                      Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatD16), "Tolvaren 2");
        TolDisplay_SetDisplayFormat(Velkgen::kFormatR5G6B5);
        TolDisplay_EnableRenderWarp800(true, "%s", "test");

        Velkgen::Blitter_RegisterBuiltIn();
        Velkgen::TolSpr_MainInit();
        Velkgen::TolSpw_MainInit();
        Velkgen::TolSpw_ClearStates();
        TolWarp_MainInit();
        TolWarp_ResetCameraMotion();
        // Cleared after the start-up above, so calls noted during it are dropped along with the
        // previous test's answers. A test must therefore set its answers after SetUp.
        g_stand = Stand();
        previousWarp_ = TolWarp_SetHooks(StandInHooks());
        TolWarp_ZoneList = nullptr;
        TolWarp_ZoneUnderCursor = nullptr;
        TolWarp_TurningFlag = 0;
        TolWarp_GoFlag = 0;
        TolWarp_PersoClicked = false;
        TolWarp_DrawFlag = 1;
        TolWarp_NextYaw = 0.0f;
        TolWarp_NextPitch = 0.0f;
        // These follow the zeroing of all variables above, which would wipe them.
        V("LIMITEANGLEWARPY") = 70;
        V("LIMITEANGLEWARPX") = -1;
        // A line that begins with ERREUR fails the test, but the loop goes on so that all such
        // lines are shown.
        for (const std::string& line : TakeReports())
            if (line.rfind("ERREUR", 0) == 0)
                ADD_FAILURE() << line;
    }
    void TearDown() override {
        TolWarp_SetHooks(previousWarp_);
        Velkgen::TolSpw_FreeAll();
        Velkgen::TolSpw_ClearStates();
        Velkgen::TolSpr_clear_curseur();
        Velkgen::TolSpr_set_objetenmain(0, nullptr);
        TolHnm_Close();
        TolWarp_End();
        TolW512_End();
        TolWarp_ZoneList = nullptr;
        TolWarp_ZoneUnderCursor = nullptr;
        TolWarp_PersoClicked = false;
        TolWarp_GoFlag = 0;
        TolWarp_TurningFlag = 0;
        TolWam_Pending = TolWamPendingMove{};
        TolInput_Reset();
        // The window goes before the driver is ended, and after everything of the view and its
        // sprites has been released.
        window_.reset();
        Velkgen::ResetInputState();
        Velkgen::CDirectDraw::DriverEnd();
        platform::HeadlessDisplay::Reset();
        platform::HeadlessInput::Reset();
        TolDisplay_SetHooks(previousDisplay_);
        TolDisplay_SetStartScreen(640, 480, true);
        TolHnm_SetHooks(previousHnm_);
        // No earlier set was saved for these five modules, so they get empty hooks.
        TolWam_SetHooks(TolWamHooks());
        Interp_SetHooks(InterpHooks());
        Velkgen::TolSpw_SetHooks(Velkgen::TolSpwHooks());
        Velkgen::TolSpr_SetHooks(Velkgen::TolSprHooks());
        TolSound_SetHooks(TolSoundHooks());
        warp_testing::SetUpWarpCamera();
        mounted_.reset();
        InterpTest::TearDown();
    }

    // Loads the scene and makes the view of that id current, entered as a move would enter it.
    vue* Enter(const std::string& name, const std::string& description, std::int32_t view) {
        // Returns null if the loaded place has no view of that id; the current view is then not
        // changed here, and the caller has to check.
        LoadScene(name, description);
        vue* v = wam_cherche_vue_id(TolWam_GetCurrentLieu(), view);
        if (v == nullptr)
            return nullptr;
        TolWam_SetCurrentVue(v);
        // Looking along z, at the doors of the tests' scenes.
        TolWarp_SetNextAngles(warp_testing::Radians(90.0), 0.0f);
        // The angles are set before the change of view, so that they are already waiting when it
        // is entered.
        TolWarp_ChangeVue(v);
        for (const std::string& line : TakeReports())
            if (line.rfind("ERREUR", 0) == 0)
                ADD_FAILURE() << line;
        return v;
    }

    // A one-frame travel video in the video folder.
    void WriteVideo(const std::string& name) {
        // The picture is encoded as a key frame, wrapped as the single chunk of a single block,
        // and that block is the whole video.
        Velkgen::HnmTool::RgbPicture picture(640, 480);
        const auto frame = Velkgen::HnmTool::EncodeKeyFrame(picture, 60);
        const auto block = Velkgen::HnmTool::MakeBlock({{Velkgen::HnmTool::ChunkTag("IV"), frame}});
        Velkgen::HnmTool::WriteFile((disc_ / "Datas_T2/HNM" / name).string(),
                                    Velkgen::HnmTool::MakeHnmFile({}, {block}));
    }

    // A bank of one frame: an opaque square of 64 pixels on the front face around its centre.
    void WriteCentredSpw(const std::string& name) {
        Velkgen::SpwTool::RgbaPicture square(64, 64);
        // Four bytes a pixel: red, green, blue, then 255 for opaque.
        for (std::size_t i = 0; i < square.rgba.size(); i += 4) {
            square.rgba[i] = 250;
            square.rgba[i + 1] = 20;
            square.rgba[i + 2] = 20;
            square.rgba[i + 3] = 255;
        }
        Velkgen::SpwTool::SpwFrame frame;
        // On a face of 512 pixels, (512 - 64) / 2 = 224, so the square covers columns and rows 224
        // to 287.
        frame.faces[0] = {true, square, 224, 224};
        // The same frame is written twice, so stepping from one to the other leaves the pixels
        // alike.
        Velkgen::SpwTool::WriteSpw((disc_ / "Datas_T2/SPW" / name).string(), {frame, frame},
                                   Velkgen::SpwTool::SpwOptions{});
    }

    static void Tick() { TolWarp_continue(); }
    // Only raises the flag and runs nothing, so a test calls Tick afterwards.
    static void Click() { TolMouse_ClicFlag = 1; }

    std::filesystem::path disc_;
    std::optional<testing_files::ScopedEnvironment> mounted_;
    std::unique_ptr<Velkgen::CDirectDrawWindow> window_;
    TolDisplayHooks previousDisplay_;
    TolHnmHooks previousHnm_;
    TolWarpHooks previousWarp_;

private:
    // Being a member, it is built before SetUp and destroyed after TearDown, so it outlives
    // window_'s contents.
    Velkgen::CDirectDrawInit init_;
};

} // namespace warp_view_testing
