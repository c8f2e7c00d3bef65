// The view's animations by name on a scene from the scene writer: showing, queueing and hiding them,
// what lies under the cursor and what is clicked when an animation is there, the cursor over one, the
// click switch by definition name, turning toward a character, the wait for an animation, and the
// animations in the view's save block.
#include "game2/scenes/game_view.h"

#include "engine/media/spr.h"
#include "engine/scene/wam_records.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/core/trace.h"
#include "game2/script/le_bytes.h"
#include "game2/script/scene_file.h"
#include "game2/script/script_vars.h"
#include "game2/sound/pausable_clock.h"
#include "platform/clock.h"
#include "plugins/blitter/blitter.h"
#include "tests/platform/temp_folder.h"
#include "tools/scene/wam_writer.h"
#include "tools/spw/spw_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace warp_view_spw {

namespace fs = std::filesystem;
namespace st = scene_tool;
using namespace Velkgen::SpwTool;

// Plays, stacks, hovers, clicks, turns toward, waits for, saves and reloads a view's named
// animations against files built on the spot. Solid and Bank make the pictures, Entry makes the
// scene records, and the fixture writes them to a temporary folder, opens the scene, enters view
// 12 and points the camera at the front face. Time is virtual: a test shows an animation, then
// calls Step, which moves the clock and updates the camera, so no animation advances on its own.
// The trace list and the hand object are shared by the tests through function statics, and SetUp
// resets both before each test.
RgbaPicture Solid(int w, int h, int shade) {
    RgbaPicture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = p.At(x, y);
            px[0] = static_cast<std::uint8_t>(shade);
            px[1] = static_cast<std::uint8_t>(255 - shade);
            // The sum wraps past 255 in a tall box: in an 80 x 200 picture the last pixel has 79 +
            // 199 = 278, stored as 22.
            px[2] = static_cast<std::uint8_t>(x + y);
            px[3] = 255;
        }
    return p;
}

// frames frames of a w x h box on the front face, its top-left corner at (left, top).
std::vector<std::uint8_t> Bank(int frames, int left, int top, int w, int h) {
    std::vector<SpwFrame> out(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        // Only face 0 gets a picture; the box does not spill onto its neighbours.
        SpwFacePicture& face = out[static_cast<std::size_t>(i)].faces[0];
        face.present = true;
        // The shade tells the frames apart in the pixels: 30, 70, 110, 150 for a bank of four. A
        // fifth would be 190; beyond six frames the value passes 255 and wraps.
        face.picture = Solid(w, h, 30 + 40 * i);
        face.left = left;
        face.top = top;
    }
    SpwOptions options;
    options.trailer = true;
    return BuildSpw(out, options);
}

// The four values are the ones a bank's file name is built from: 'A', 3, 12, 5 goes with GuA31205,
// the views written with two digits. A new entry needs a file of the matching name in SetUp.
st::Animation Entry(char state, std::int32_t number, std::int32_t view, std::int32_t previous) {
    st::Animation a;
    a.state = state;
    a.number = number;
    a.vueId = view;
    a.previousVueId = previous;
    return a;
}

// Kept behind a function so that the trace sink, a lambda that captures nothing, can reach the
// list.
std::vector<std::string>& Traces() {
    static std::vector<std::string> traces;
    return traces;
}

const char* Str(const char* name) {
    return SystemStrVars().GetValue(SystemStrVars().Find(name));
}

void SetStr(const char* name, const char* value) {
    SystemStrVars().SetValue(SystemStrVars().Find(name), value);
}

// Returned by reference: a test assigns to it, and the hook installed in SetUp reads the value at
// each call. -1 goes with an empty hand.
std::int32_t& HandObject() {
    static std::int32_t object = -1;
    return object;
}

class ViewSpwTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The virtual clock is switched on and set to 0 before GameClock starts, so the game's
        // time begins at 0 and moves only through Step.
        platform::VirtualClock::Activate(true);
        platform::VirtualClock::SetNanoseconds(0);
        GameClock.Init();
        Velkgen::Blitter_RegisterBuiltIn();
        // Frames are prepared in 5-6-5, the same format as surface_ below.
        ASSERT_EQ(Velkgen::Spr_InitForProgram(Velkgen::Program::Nelom, Velkgen::kSprVersionNelom,
                                              Velkgen::kSprRgb565, nullptr),
                  0);
        for (const char* folder : {"Warp", "Game", "Spw"})
            fs::create_directories(folder_.Path() / "Data" / folder);
        st::WamWriter w;
        w.Add(st::Lieu{"place", 1});
        w.Add(st::Vue{"AB0012", 12, {0, 0, 0}});
        // The entries that follow an object belong to it, so the order of the Add calls matters:
        // Guard owns A1, T2 and A3, and Key owns the A1 after it.
        w.Add(st::ObjetSpw{"Guard", "Gu", 0, "", kObjetSpwCharacter});
        w.Add(Entry('A', 1, 12, 12));
        w.Add(Entry('T', 2, 12, 12));
        // The one entry whose previous view, 5, differs from its own view 12: an arrival from
        // elsewhere.
        w.Add(Entry('A', 3, 12, 5));
        w.Add(st::ObjetSpw{"Key", "Ke", 0, "", kObjetSpwObject});
        w.Add(Entry('A', 1, 12, 12));
        w.End();
        testing_files::WriteFile(folder_.Path() / "Data" / "Game" / "Scene.wa2", w.Bytes());
        const auto spw = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
            testing_files::WriteFile(folder_.Path() / "Data" / "Spw" / name,
                                     std::string(bytes.begin(), bytes.end()));
        };
        // A tall character in the middle of the front face, a key low on the left.
        spw("GuA11212.spw", Bank(4, 216, 156, 80, 200));
        spw("GuT21212.spw", Bank(2, 216, 156, 80, 200));
        spw("GuA31205.spz", PackSpw(Bank(3, 216, 156, 80, 200)));
        spw("KeA11212.spz", PackSpw(Bank(2, 100, 300, 40, 40)));
        testing_files::WriteFile(folder_.Path() / "Data" / "Game" / "Nelom.def",
                                 "#PERSONNAGES#\nGuard, 1\n#OBJETS#\nKey, 1\n#ZONES_CLIC#\n#end\n");
        InitSystemVars();
        ASSERT_TRUE(Definitions().Load("Data\\Game\\Nelom.def"));
        // Reset first, then install the hand hook; the other way round the reset would drop it.
        ResetGameHooks();
        HandObject() = -1;
        GetGameHooks().commands.handObject = [] { return HandObject(); };
        Traces().clear();
        SetTraceSink([](const char* m) { Traces().push_back(m); });
        view_.InitCamera(640, 480);
        view_.game = &game_;
        ASSERT_TRUE(TheSceneFile().Open("Data\\Game\\Scene"));
        // View 12 is looked up in the scene, so the scene file has to be open by now.
        ASSERT_TRUE(view_.GotoView(12, 0, 0));
        view_.LoadJpgPanorama(nullptr);
        surface_.Create(640, 480, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
        // Angles 0, 0 look straight at the front face, where the boxes lie; UpdateCamera then
        // gives FacePixelToScreen a current camera to project through.
        view_.SetAlpha(0);
        view_.SetBeta(0);
        view_.UpdateCamera(surface_);
    }
    // Undoes the global state for the next test. The animations go first among the game's data,
    // because they point at definitions and scene entries that are released after them.
    void TearDown() override {
        SetTraceSink(nullptr);
        view_.RemoveAllSpw();
        ResetGameHooks();
        Definitions().Clear();
        TheSceneFile().Close();
        Velkgen::Spr_Unload();
        platform::VirtualClock::Activate(false);
    }
    // The screen point of a front-face pixel.
    void FacePixelToScreen(float x, float y, std::int32_t& sx, std::int32_t& sy) {
        Velkgen::Camera& face = view_.faceCameras.GetFaceCamera(0);
        face.frame.UpdateWorld();
        const Velkgen::Vec3 world = face.frame.ToWorld(face.Unproject(Velkgen::Vec3(x, y, 0.5f)));
        view_.camera.frame.UpdateWorld();
        const Velkgen::Vec3 s = view_.camera.Project(view_.camera.frame.FromWorld(world));
        sx = static_cast<std::int32_t>(s.x);
        sy = static_cast<std::int32_t>(s.y);
    }
    // Moves the virtual clock first and then updates the camera, which is where the animations
    // catch up with the time passed.
    void Step(std::int32_t ms) {
        platform::VirtualClock::AdvanceNanoseconds(static_cast<std::int64_t>(ms) * 1'000'000);
        view_.UpdateCamera(surface_);
    }

    // Members are built in this order and destroyed in reverse: the folder exists before the
    // process moves into it, and is left before it is deleted. In the same way game_ outlives
    // view_, which points at it.
    testing_files::TempFolder folder_;
    testing_files::WorkingFolder working_{folder_.Path()};
    Velkgen::CSystemMemorySurface surface_;
    Game game_;
    GameView view_;
};

TEST_F(ViewSpwTest, ShowQueueAndHideByName) {
    // Number 0 names no particular entry; the composed name below shows that Guard's A1 was
    // picked.
    EXPECT_EQ(view_.ShowSpw("Guard", 0, kSpwLoop, true, true), 0);
    // The last argument, false, puts the key into slot 0 and moves Guard to slot 1. The lower-case
    // name still finds Key.
    EXPECT_EQ(view_.ShowSpw("key", 1, kSpwLoop, true, false), 0); // behind
    EXPECT_EQ(view_.FindSpw("GUARD"), 1);
    ViewSpwAnim* guard = view_.GetViewSpw(1);
    EXPECT_TRUE(guard->clickEnabled && guard->legendEnabled);
    EXPECT_STREQ(guard->composedName, "Data\\Spw\\GuA1012012.spw");
    // The packed key was found before any plain file.
    EXPECT_STREQ(view_.GetViewSpw(0)->GetFileName().GetText(), "Data\\Spw\\KeA11212.spz");
    // An arrival from another view starts with its switches off.
    EXPECT_EQ(view_.ShowSpw("Guard", 3, kSpwOnce, true, true), 1);
    EXPECT_FALSE(view_.GetViewSpw(1)->clickEnabled);
    // Showing Guard a second time replaced its animation in the same slot instead of adding a
    // third one.
    EXPECT_EQ(view_.GetSpwCount(), 2);
    // A number the object has no entry for, or a name the scene does not have, gives -1.
    EXPECT_EQ(view_.ShowSpw("Guard", 7, kSpwLoop, false, true), -1);
    EXPECT_EQ(view_.ShowSpw("Nobody", 0, kSpwLoop, false, true), -1);
    // Queued: the talking animation plays when the arrival ends.
    EXPECT_EQ(view_.QueueSpw("Guard", 2, kSpwLoop, -1), 1);
    EXPECT_EQ(view_.QueueSpw("Key", 9, kSpwLoop, -1), -1);
    // 660 ms, enough for the three frames of the arrival to end and the queued entry to take over.
    for (int i = 0; i < 10; ++i)
        Step(66);
    ViewSpwAnim* talking = view_.GetViewSpw(view_.FindSpw("Guard"));
    ASSERT_NE(talking, nullptr);
    // The letter is in the low byte of the state, so the rest is masked off.
    EXPECT_EQ(talking->entry->state & 0xFF, 'T');
    EXPECT_EQ(talking->GetQueueCount(), 0);
    EXPECT_EQ(view_.HideSpw("Guard"), 1);
    EXPECT_EQ(view_.HideSpw("Guard"), -1);
    EXPECT_EQ(view_.GetSpwCount(), 1);
}

TEST_F(ViewSpwTest, HoverClickAndCursorOverAnimations) {
    ASSERT_EQ(view_.ShowSpw("Guard", 1, kSpwLoop, true, true), 0);
    ASSERT_EQ(view_.ShowSpw("Key", 1, kSpwLoop, true, true), 1);
    std::int32_t upperX = 0, upperY = 0, lowerX = 0, lowerY = 0, keyX = 0, keyY = 0;
    // Column 256 lies inside the character's box (216 to 296). Its middle row is 256, so row 200
    // falls in the upper half and row 320 in the lower. The key covers 100 to 140 by 300 to 340,
    // and (120, 320) is its centre.
    FacePixelToScreen(256, 200, upperX, upperY);
    FacePixelToScreen(256, 320, lowerX, lowerY);
    FacePixelToScreen(120, 320, keyX, keyY);
    bool above = false;
    EXPECT_EQ(view_.FindSpwAt(upperX, upperY, &above), 0);
    EXPECT_TRUE(above);
    EXPECT_EQ(view_.FindSpwAt(lowerX, lowerY, &above), 0);
    EXPECT_FALSE(above);
    EXPECT_EQ(view_.FindSpwAt(keyX, keyY, &above), 1);
    EXPECT_EQ(view_.FindSpwAt(5, 5, &above), -1);

    struct Case {
        const char* what;
        std::int32_t x, y;
        const char* hand;
        std::int32_t object;
        const char* over;
        std::int32_t kind, index;
    };
    // The character's lower half reacts only with an object in hand; the cursor then has kind 1
    // and the held object's number, 3, as its index.
    const Case cases[] = {
        {"upper half of the character", upperX, upperY, "", -1, "Guard", 0, 11},
        {"lower half, empty hand: falls through", lowerX, lowerY, "", -1, "", 0, 5},
        {"lower half with an object in hand", lowerX, lowerY, "Key", 3, "Guard", 1, 3},
        {"the object", keyX, keyY, "", -1, "Key", 0, 10},
    };
    for (const Case& c : cases) {
        // The held object is known in two places, the HAND string and the hook's number, so both
        // are set together.
        SetStr("HAND", c.hand);
        HandObject() = c.object;
        // A value no row expects: an empty result then proves that OnMouseOver wrote it and did
        // not merely leave it alone.
        SetStr("MOUSE_OVER", "x");
        view_.OnMouseOver(c.x, c.y);
        EXPECT_STREQ(Str("MOUSE_OVER"), c.over) << c.what;
        // A known cursor before each row, so that the previous row's kind and index cannot pass
        // for this one's.
        game_.cursor.Set(0, 5);
        view_.UpdateCursor();
        EXPECT_EQ(game_.cursor.GetKind(), c.kind) << c.what;
        EXPECT_EQ(game_.cursor.GetIndex(), c.index) << c.what;
        view_.OnMouseClick(c.x, c.y);
        EXPECT_STREQ(Str("MOUSE_CLICK"), c.over) << c.what;
    }
    // The object's cursor with the overlay shown is 17.
    SetStr("HAND", "");
    HandObject() = -1;
    view_.OnMouseOver(keyX, keyY);
    // The click switch by definition name.
    EXPECT_TRUE(view_.EnableClick("Key", false));
    view_.OnMouseClick(keyX, keyY);
    EXPECT_STREQ(Str("MOUSE_CLICK"), "");
    EXPECT_TRUE(view_.EnableClick("Key", true));
    view_.OnMouseClick(keyX, keyY);
    EXPECT_STREQ(Str("MOUSE_CLICK"), "Key");
    // No definition has this name, so the switch reports false.
    EXPECT_FALSE(view_.EnableClick("Guard2", true));
    // Removing the hovered animation forgets it.
    EXPECT_EQ(view_.hoverAnimation, view_.GetViewSpw(1));
    view_.HideSpw("Key");
    EXPECT_EQ(view_.hoverAnimation, nullptr);
}

TEST_F(ViewSpwTest, TurnToTargetAimsTwoThirdsUpACharacter) {
    // Starts turned away from the character, so the aim cannot match merely because the view
    // already faces it.
    view_.SetAlpha(1.0);
    view_.UpdateCamera(surface_);
    ASSERT_EQ(view_.ShowSpw("Guard", 1, kSpwLoop, true, true), 0);
    // 99 is no angle the turn could produce, so both targets must have been written by
    // TurnToTarget.
    view_.autoMove.targetAlpha = view_.autoMove.targetBeta = 99;
    view_.TurnToTarget("Guard");
    // The box spans face rows 156-356 around the face's middle.
    const Velkgen::Vec3 centre = view_.GetSpw(0)->GetPoint(0, view_.faceCameras, false);
    double a = 0, b = 0;
    VectorToAngles(centre.x, centre.y, centre.z, a, b);
    EXPECT_NEAR(view_.autoMove.targetAlpha, a, 1e-3);
    // Up is a larger beta (world y points down); the top lies atan(100 / 255) above the centre, two
    // thirds of it is the aim.
    EXPECT_NEAR(view_.autoMove.targetBeta - b, 2.0 / 3.0 * std::atan(100.0 / 255.0), 0.03);
}

TEST_F(ViewSpwTest, WaitedAnimationStaysOnItsLastFrameAndEndsTheWait) {
    // The game's wait (mode 10) ends when the animation of that name is gone or has both flags.
    const auto findSpw = [&](const char* name, std::int32_t& flags) {
        const SpwAnim* anim = view_.GetSpw(view_.FindSpw(name));
        if (anim != nullptr)
            flags = anim->GetFlags();
        return anim != nullptr;
    };
    ASSERT_EQ(view_.ShowSpw("Guard", 1, kSpwOnce | kSpwWaited, true, true), 0);
    std::int32_t flags = 0;
    ASSERT_TRUE(findSpw("Guard", flags));
    // Both bits of 0x18 are needed for the end, so one of them alone still counts as playing.
    EXPECT_NE(flags & 0x18, 0x18);
    // 528 ms, enough for all four frames.
    for (int i = 0; i < 8; ++i)
        Step(66);
    // Kept on its last frame once played.
    ASSERT_TRUE(findSpw("Guard", flags));
    EXPECT_EQ(flags & 0x18, 0x18);
    EXPECT_EQ(view_.GetSpw(0)->GetShownFrame(), 3);
    // Without the wait it leaves the faces.
    view_.HideSpw("Guard");
    ASSERT_EQ(view_.ShowSpw("Guard", 1, kSpwOnce, true, true), 0);
    for (int i = 0; i < 8; ++i)
        Step(66);
    // Same length of play, but without kSpwWaited the finished animation is removed, which ends
    // the wait by its absence.
    EXPECT_EQ(view_.FindSpw("Guard"), -1);
    EXPECT_FALSE(findSpw("Guard", flags));
}

// An animation kept on its last frame is saved as ended (frame -1) and stays so after a load: it does not
// play again, and the faces show what they showed when it was saved.
TEST_F(ViewSpwTest, AnEndedAnimationStaysEndedAfterALoad) {
    // Played forward the bank of four stops on frame 3, in reverse on frame 0.
    const struct {
        std::int32_t flags;
        std::int32_t lastFrame;
    } cases[] = {{kSpwOnce | kSpwWaited, 3}, {kSpwOnce | kSpwReverse | kSpwWaited, 0}};
    const auto front = [&] {
        const Velkgen::CSurface& face = view_.faces[0];
        std::vector<std::uint8_t> pixels;
        // Copies width * 2 bytes per row, as the pixels are 16-bit; the padding between rows is
        // not part of the picture and stays out of the comparison.
        for (std::uint32_t y = 0; y < face.height; ++y)
            pixels.insert(pixels.end(), face.Row(y), face.Row(y) + face.width * 2);
        return pixels;
    };
    for (const auto& c : cases) {
        view_.RemoveAllSpw();
        ASSERT_EQ(view_.ShowSpw("Guard", 1, c.flags, true, true), 0) << c.flags;
        for (int i = 0; i < 8; ++i)
            Step(66);
        // GetFrame gives the play position, -1 once ended, while GetShownFrame gives the frame
        // still on the faces.
        ASSERT_EQ(view_.GetSpw(0)->GetFrame(), -1) << c.flags;
        ASSERT_EQ(view_.GetSpw(0)->GetShownFrame(), c.lastFrame) << c.flags;
        const std::vector<std::uint8_t> ended = front();
        std::vector<std::uint8_t> block(kViewSaveSize);
        view_.SaveState(block.data());
        // The first animation record starts at 989, right after the 4-byte count at 985, and holds
        // its frame 305 bytes in.
        EXPECT_EQ(GetLe32(block.data() + 989 + 305), -1) << c.flags;
        // Emptied before the load, so whatever is found afterwards came from the block.
        view_.RemoveAllSpw();
        ASSERT_TRUE(view_.LoadState(block.data(), block.size())) << c.flags;
        // As many steps as the first play took, so an animation that started again would show it.
        for (int i = 0; i < 8; ++i) {
            Step(66);
            ASSERT_EQ(view_.FindSpw("Guard"), 0) << c.flags << " step " << i;
            EXPECT_EQ(view_.GetSpw(0)->GetFrame(), -1) << c.flags << " step " << i;
            EXPECT_EQ(view_.GetSpw(0)->GetFlags() & 0x18, 0x18) << c.flags << " step " << i;
            EXPECT_EQ(view_.GetSpw(0)->GetShownFrame(), c.lastFrame) << c.flags << " step " << i;
            EXPECT_TRUE(front() == ended) << c.flags << " step " << i;
        }
    }
}

TEST_F(ViewSpwTest, SaveBlockBringsTheAnimationsBack) {
    ASSERT_EQ(view_.ShowSpw("Key", 1, kSpwLoop, true, true), 0);
    // Ping-pong keeps Guard playing, so the entry queued behind it is still waiting when the state
    // is saved.
    ASSERT_EQ(view_.ShowSpw("Guard", 1, kSpwPingPong, true, true), 1);
    view_.QueueSpw("Guard", 2, kSpwLoop, -1);
    for (int i = 0; i < 5; ++i)
        Step(66);
    const std::int32_t keyFrame = view_.GetSpw(0)->GetFrame(), guardFrame = view_.GetSpw(1)->GetFrame();
    std::vector<std::uint8_t> block(kViewSaveSize);
    view_.SaveState(block.data());
    EXPECT_EQ(GetLe32(block.data() + 985), 2);
    view_.RemoveAllSpw();
    ASSERT_TRUE(view_.LoadState(block.data(), block.size()));
    ASSERT_EQ(view_.GetSpwCount(), 2);
    // No Step lies between saving and this check, so the frames must match exactly.
    EXPECT_EQ(view_.GetSpw(0)->GetFrame(), keyFrame);
    EXPECT_EQ(view_.GetSpw(1)->GetFrame(), guardFrame);
    EXPECT_EQ(view_.GetViewSpw(1)->GetQueueCount(), 1);
    EXPECT_STREQ(view_.GetViewSpw(1)->definition->name, "Guard");
    EXPECT_EQ(view_.GetViewSpw(1)->entry->number, 1);

    // A file gone since: skipped with a warning naming it and the save; the next record takes its own slot.
    fs::remove(folder_.Path() / "Data" / "Spw" / "KeA11212.spz");
    Traces().clear();
    view_.stateFile = "Data\\Savegame\\Game.SAV";
    // Loaded over the two live animations without clearing them: one is left, so a load replaces
    // what was shown.
    ASSERT_TRUE(view_.LoadState(block.data(), block.size()));
    view_.stateFile.clear();
    ASSERT_EQ(view_.GetSpwCount(), 1);
    EXPECT_STREQ(view_.GetViewSpw(0)->definition->name, "Guard");
    ASSERT_FALSE(Traces().empty());
    EXPECT_NE(Traces()[0].find("KeA11212"), std::string::npos);
    EXPECT_TRUE(Traces()[0].ends_with(": skipped (Data\\Savegame\\Game.SAV)\n")) << Traces()[0];

    // A name leading outside the animation folder is skipped the same way; a 3-digit name resolves.
    std::uint8_t* record = block.data() + 989 + 2752;
    std::memset(record, 0, 256);
    std::strcpy(reinterpret_cast<char*>(record), "Data\\Spw\\GuA1012012.spw");
    std::uint8_t* first = block.data() + 989;
    std::memset(first, 0, 256);
    // A bank of this file name does exist in Data\Spw; it is the path before it that gets the
    // record skipped.
    std::strcpy(reinterpret_cast<char*>(first), "..\\..\\GuA11212.spw");
    ASSERT_TRUE(view_.LoadState(block.data(), block.size()));
    ASSERT_EQ(view_.GetSpwCount(), 1);
    // The name with three-digit views, GuA1012012, ended at the file with two-digit ones,
    // GuA11212.
    EXPECT_STREQ(view_.GetViewSpw(0)->GetFileName().GetText(), "Data\\Spw\\GuA11212.spw");
}

} // namespace warp_view_spw
