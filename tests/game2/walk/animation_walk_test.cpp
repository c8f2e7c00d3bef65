// The walk through the yard's animations, end to end in one process: the game object started on the
// sample world's yard with its real view, main script and animation layer, on the headless back end
// and its virtual clock. The init part shows the packed ring and the flame and holds on the guard's
// arrival until it has played; the "next" chain then plays his bow and his standing loop. Checked: the
// frames by the game clock tick by tick, the cursor and the variables over the ring and the guard, the
// flame's two faces, the animations brought back on the same frames through the view's save block, and
// frames pixel by pixel against the golden pictures (VELKGEN_UPDATE_GOLDEN=1 rewrites them).
#include "game2/sound/pausable_clock.h"
#include "tests/game2/walk/walk_fixture.h"
#include "tools/world2/world2_animations.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

namespace world = Velkgen::World2;

using namespace game2_walk;

class AnimationWalkTest : public WalkTest {
protected:
    void SetUp() override {
        WalkTest::SetUp();
        // The animations run on the game clock: pinned, so that their frames do not depend on what ran
        // before.
        platform::VirtualClock::SetNanoseconds(3'000'000'000);
    }
    bool Start() { return WalkTest::Start(world::kCourtScene, world::kCourtView); }
    static ViewSpwAnim* Anim(const char* name) {
        GameView& view = TheGameView();
        return view.GetViewSpw(view.FindSpw(name));
    }
    void PointAt(const world::CourtRect& r, float fx, float fy) {
        std::int32_t sx = 0, sy = 0;
        FaceToScreen(r.face, static_cast<float>(r.left) + fx * static_cast<float>(r.right - r.left),
                     static_cast<float>(r.top) + fy * static_cast<float>(r.bottom - r.top), sx, sy);
        platform::HeadlessInput::PointerTo(sx, sy);
        Frame();
        Frame();
    }
    // The pixels of the screen over a box of a face, as the view's camera sees it now.
    static std::vector<std::uint8_t> Pixels(const world::CourtRect& r) {
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        FaceToScreen(r.face, static_cast<float>(r.left), static_cast<float>(r.top), left, top);
        FaceToScreen(r.face, static_cast<float>(r.right), static_cast<float>(r.bottom), right, bottom);
        const testing_golden::RgbPicture screen = Screen();
        std::vector<std::uint8_t> out;
        const std::int32_t from = std::max(left, 0),
                           to = std::min(right, static_cast<std::int32_t>(screen.width));
        for (std::int32_t y = std::max(top, 0);
             y < std::min(bottom, static_cast<std::int32_t>(screen.height)) && from < to; ++y) {
            const auto row = screen.rgb.begin() + static_cast<std::ptrdiff_t>(y) * screen.width * 3;
            out.insert(out.end(), row + from * 3, row + to * 3);
        }
        return out;
    }
    // The guard's mouth as drawn, a key among his mouth's pictures.
    std::string Mouth() {
        const std::vector<std::uint8_t> pixels = Pixels(world::kGuardMouth);
        return std::string(pixels.begin(), pixels.end());
    }
    // The different pictures of the guard's mouth over ticks frames.
    std::set<std::string> MouthOver(int ticks) {
        std::set<std::string> shapes;
        for (int tick = 0; tick < ticks; ++tick) {
            Frame();
            shapes.insert(Mouth());
        }
        return shapes;
    }
};

TEST_F(AnimationWalkTest, TheGuardArrivesTheRingIsTakenAndTheFlameSwings) {
    ASSERT_TRUE(Start());
    Frame();
    ASSERT_EQ(ViewId(), world::kCourtView);
    GameView& view = TheGameView();

    // The init part showed the ring and, behind it, the flame, and waits on the guard's arrival.
    ASSERT_EQ(view.GetSpwCount(), 3);
    EXPECT_EQ(view.FindSpw("Fire"), 0);
    EXPECT_EQ(view.FindSpw("Ring"), 1);
    EXPECT_EQ(view.FindSpw("Guard"), 2);
    EXPECT_STREQ(Anim("Ring")->GetFileName().GetText(), "Data\\Spw\\RiA12121.spz");
    EXPECT_STREQ(Anim("Fire")->GetFileName().GetText(), "Data\\Spw\\FiA1021021.spw");
    ViewSpwAnim* guard = Anim("Guard");
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->entry->number, 2);
    EXPECT_EQ(guard->GetFlags(), kSpwOnce | kSpwWaited);
    EXPECT_FALSE(guard->clickEnabled); // an arrival from the temple
    EXPECT_TRUE(Anim("Ring")->clickEnabled);

    // Frame by frame the arrival steps on with the game clock, 15 frames a second, while the script
    // holds: nothing is queued yet.
    std::vector<std::int32_t> steps;
    bool shot = false;
    const std::uint32_t started = GameClock.GetElapsedTime();
    while (game_.GetMode(0) == ModeWaitAnimation && steps.size() < 200) {
        const std::int32_t frame = guard->GetFrame();
        if (frame >= 0) {
            const std::uint32_t passed = GameClock.GetElapsedTime() - started;
            EXPECT_NEAR(frame, static_cast<std::int32_t>(passed * 15 / 1000), 1) << passed;
        }
        EXPECT_EQ(guard->GetQueueCount(), 0);
        if (steps.empty() || steps.back() != frame)
            steps.push_back(frame);
        if (frame == 3 && !shot) {
            CheckFrame("walk_court_arrival.png");
            shot = true;
        }
        Frame();
    }
    const std::vector<std::int32_t> expected = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(steps, expected);
    // Ended and kept: it still shows its last frame.
    EXPECT_EQ(guard->GetFrame(), -1);
    EXPECT_EQ(guard->GetDrawFrame(), world::kGuardArrivalFrames - 1);
    EXPECT_EQ(view.FindSpw("Guard"), 2);

    // The chain: the bow, then the standing loop, which the script made clickable.
    ASSERT_TRUE(RunUntil([] { return Anim("Guard") != nullptr && Anim("Guard")->entry->number == 3; }, 10));
    EXPECT_EQ(Anim("Guard")->GetQueueCount(), 1);
    ASSERT_TRUE(RunUntil([] { return Anim("Guard")->entry->number == 1; }, 60));
    ASSERT_TRUE(Settle());
    guard = Anim("Guard");
    EXPECT_EQ(guard->GetQueueCount(), 0);
    EXPECT_EQ(guard->GetFlags(), kSpwLoop);
    EXPECT_TRUE(guard->clickEnabled);
    EXPECT_STREQ(guard->GetFileName().GetText(), "Data\\Spw\\GuA12121.spw");

    // Tick by tick the ring's glint and the guard's spear follow the clock; the screen changes exactly
    // when one of the visible frames does.
    {
        std::vector<std::int32_t> before = {Anim("Ring")->GetFrame(), guard->GetFrame()};
        testing_golden::RgbPicture last = Screen();
        std::set<std::int32_t> ringFrames;
        int changes = 0;
        for (int tick = 0; tick < 30; ++tick) {
            Frame();
            const std::vector<std::int32_t> now = {Anim("Ring")->GetFrame(), guard->GetFrame()};
            const testing_golden::RgbPicture shot = Screen();
            EXPECT_EQ(shot.rgb != last.rgb, now != before) << "tick " << tick;
            changes += now != before;
            ringFrames.insert(now[0]);
            before = now;
            last = shot;
        }
        EXPECT_EQ(ringFrames, (std::set<std::int32_t>{0, 1}));
        EXPECT_GE(changes, 6);
    }

    // Over the ring the object's cursor; over the guard's upper half the character's; his lower half with
    // an empty hand is not his.
    PointAt(world::kRingRect, 0.5f, 0.5f);
    EXPECT_EQ(StrVar("MOUSE_OVER"), "Ring");
    EXPECT_EQ(game_.cursor.GetIndex(), 10);
    PointAt(world::kGuardStanding, 0.5f, 0.15f);
    EXPECT_EQ(StrVar("MOUSE_OVER"), "Guard");
    EXPECT_EQ(game_.cursor.GetIndex(), 11);
    CheckFrame("walk_court_guard.png");
    PointAt(world::kGuardStanding, 0.5f, 0.85f);
    EXPECT_EQ(StrVar("MOUSE_OVER"), "");
    EXPECT_NE(game_.cursor.GetIndex(), 11);

    // The view's block taken here brings the animations back on the same frames after the layer was
    // emptied, and the screen with them.
    Frame();
    const testing_golden::RgbPicture saved = Screen();
    std::vector<std::uint8_t> block(static_cast<std::size_t>(WarpView::GetSaveSize()));
    view.SaveState(block.data());
    struct Shown {
        std::string name;
        std::int32_t frame, flags;
        bool operator==(const Shown&) const = default;
    };
    const auto shown = [&view] {
        std::vector<Shown> out;
        for (std::int32_t i = 0; i < view.GetSpwCount(); ++i)
            out.push_back({view.GetViewSpw(i)->definition->name, view.GetViewSpw(i)->GetFrame(),
                           view.GetViewSpw(i)->GetFlags()});
        return out;
    };
    const std::vector<Shown> before = shown();
    view.RemoveAllSpw();
    Frame(0);
    EXPECT_NE(Screen().rgb, saved.rgb);
    ASSERT_TRUE(view.LoadState(block.data(), block.size()));
    EXPECT_EQ(shown(), before);
    Frame(0);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(Screen().rgb, saved.rgb);

    // A click on the ring sets "MOUSE_CLICK" to its name: the script counts it and takes it away.
    PointAt(world::kRingRect, 0.5f, 0.5f);
    Click();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(IntVar("SCORE"), 5);
    EXPECT_EQ(view.FindSpw("Ring"), -1);
    EXPECT_EQ(view.GetSpwCount(), 2);

    // Turned to the edge of the front and right faces, the flame swings forth and back across it.
    platform::HeadlessInput::PointerTo(320, 240);
    view.SetAlpha(-kViewPi / 4); // the other way: out of sight
    Frame();
    SpwAnim* fire = Anim("Fire");
    ASSERT_NE(fire, nullptr);
    EXPECT_FALSE(fire->IsVisible(view.camera, view.faceCameras, fire->GetFrame()));
    view.SetAlpha(kViewPi / 4);
    Frame();
    EXPECT_TRUE(fire->IsVisible(view.camera, view.faceCameras, fire->GetFrame()));
    std::vector<std::int32_t> swing;
    for (int tick = 0; tick < 40; ++tick) {
        if (swing.empty() || swing.back() != fire->GetFrame())
            swing.push_back(fire->GetFrame());
        Frame();
    }
    ASSERT_GE(swing.size(), 8U);
    for (std::size_t i = 1; i + 1 < swing.size(); ++i) {
        if (swing[i] == 0 || swing[i] == world::kFireFrames - 1) {
            EXPECT_EQ(swing[i - 1], swing[i + 1]) << "turns back at " << i;
        }
    }
    SpwRects rects;
    ASSERT_TRUE(fire->GetRects(fire->GetFrame(), rects));
    EXPECT_TRUE(rects[0].present && rects[0].right == kSpwFaceSize);
    EXPECT_TRUE(rects[5].present && rects[5].left == 0);
    CheckFrame("walk_court_fire.png");

    EXPECT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_TRUE(platform::HeadlessMessageBox::Shown().empty());
}

// Spoken to, the guard says his line with his talking bank drawn over his standing loop: his mouth moves
// while he speaks, and neither before nor after.
TEST_F(AnimationWalkTest, TheGuardSpokenToMovesHisMouthWhileHeSpeaks) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil([] { return Anim("Guard") != nullptr && Anim("Guard")->entry->number == 1; }, 200));
    ASSERT_TRUE(Settle());
    GameView& view = TheGameView();

    // Standing, his spear rises and falls but his mouth stays shut.
    EXPECT_EQ(MouthOver(30).size(), 1U);

    PointAt(world::kGuardStanding, 0.5f, 0.35f);
    EXPECT_EQ(StrVar("MOUSE_OVER"), "Guard");
    Click();
    ASSERT_TRUE(RunUntil([&view] { return view.active && view.speaking; }, 200));
    ASSERT_GE(view.talkingSlot, 0);
    EXPECT_EQ(view.GetViewSpw(view.talkingSlot)->entry->number, world::kGuardTalking);
    EXPECT_EQ(view.GetViewSpw(view.talkingSlot)->entry->state, 'T');
    std::set<std::string> speaking;
    int ticks = 0;
    bool shot = false;
    while (view.active && view.speaking && ticks++ < 400) {
        speaking.insert(Mouth());
        // His mouth wide open, and the line's subtitle under him.
        if (!shot && view.GetSpw(view.talkingSlot)->GetDrawFrame() == 2) {
            CheckFrame("walk_court_guard_talking.png");
            shot = true;
        }
        Frame();
    }
    EXPECT_TRUE(shot);
    EXPECT_GT(ticks, 100); // the line's five seconds
    EXPECT_GE(speaking.size(), 3U);

    // The line said, the talking bank is gone and the mouth is still again.
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(view.active);
    EXPECT_EQ(view.GetSpwCount(), 3);
    EXPECT_EQ(MouthOver(30).size(), 1U);
    EXPECT_EQ(StrVar("MOUSE_CLICK"), "");

    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

} // namespace
