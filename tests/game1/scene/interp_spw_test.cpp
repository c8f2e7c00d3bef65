// The interpreter on view animations written by the SPW writer and loaded by the animation layer: the
// conditions on frames, a special event, and the state list.
#include "engine/media/tol_spw.h"
#include "engine/scene/wam.h"
#include "game1/scene/tol_wam.h"
#include "tests/game1/scene/interp_fixture.h"
#include "tools/spw/spw_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using interp_testing::InterpTest;
using Velkgen::TolSpw_GetEntry;

class SpwInterpTest : public InterpTest {
protected:
    void SetUp() override {
        InterpTest::SetUp();
        recorder_.reset(); // the interpreter reaches the animation layer itself
        Velkgen::TolSpw_MainInit();
        Velkgen::TolSpw_ClearStates();
    }
    void TearDown() override {
        Velkgen::TolSpw_End();
        Velkgen::TolSpw_ClearStates();
        InterpTest::TearDown();
    }
    // Loads an animation of that many 2 x 2 frames for the sprite set (id, kind).
    void LoadAnimation(std::int32_t id, std::int32_t kind, int frames, std::int32_t number) {
        std::vector<Velkgen::SpwTool::SpwFrame> list(static_cast<std::size_t>(frames));
        Velkgen::SpwTool::RgbaPicture square(2, 2);
        for (std::size_t i = 0; i < square.rgba.size(); ++i)
            square.rgba[i] = 200;
        for (Velkgen::SpwTool::SpwFrame& frame : list)
            frame.faces[0] = {true, square, 4, 8};
        const std::string name = "anim" + std::to_string(id) + "_" + std::to_string(number) + ".spw";
        Velkgen::SpwTool::WriteSpw(folder_ / name, list, Velkgen::SpwTool::SpwOptions{});
        Velkgen::TolSpwAnimationRecord anim;
        anim.initialState = 1;
        anim.animatedFlag = 1;
        anim.number = number;
        ASSERT_EQ(Velkgen::TolSpw_load(name.c_str(), Velkgen::TolSpwObjectRecord{id, kind, 0}, anim), 1);
    }
};

TEST_F(SpwInterpTest, FramesOfLoadedAnimations) {
    LoadAnimation(1, 2, 10, 1); // Lampe
    LoadAnimation(1, 1, 10, 1); // Brume
    TolSpw_GetEntry(0).currentFrame = 6;
    TolSpw_GetEntry(1).currentFrame = 3;
    ASSERT_TRUE(Load(1, "/con (NUMFRAMEOBJET=Lampe,6)&(NUMFRAMEPERSO=Brume,3)&(NUMFRAMEPERSO=Ash,-1)\n"));
    EXPECT_NE(Interp_EvalCondition(Interp_GetChapterText() + 4), nullptr);
    EXPECT_EQ(Fatals(), 0);
}

TEST_F(SpwInterpTest, DemonEventRewindsItsAnimation) {
    LoadScene("temple.wam", "lieu TEMPLE 1\nvue v25 25 0 0 0\nend\n");
    TolWam_SetCurrentVue(wam_cherche_vue_id(TolWam_GetCurrentLieu(), 25));
    LoadAnimation(2, 1, 70, 1); // DEMON_RAT
    V("TestSpecialEvent") = 1;
    TolSpw_GetEntry(0).currentFrame = 59;
    Interp_GereFrame();
    EXPECT_EQ(V("TestSpecialEvent"), 1);
    TolSpw_GetEntry(0).currentFrame = 60;
    TolSpw_GetEntry(0).endFrame = 12;
    Interp_GereFrame();
    EXPECT_EQ(V("TestSpecialEvent"), 0);
    EXPECT_EQ(V("SpecialEventDone"), 1);
    EXPECT_EQ(TolSpw_GetEntry(0).currentFrame, 0);
    EXPECT_EQ(TolSpw_GetEntry(0).endFrame, 70); // from its record: to the last frame

    // Events 7 and 8 watch animation 2 of CHAC.
    LoadScene("chac.wam", "lieu C 1\nvue v123 123 0 0 0\nend\n");
    TolWam_SetCurrentVue(wam_cherche_vue_id(TolWam_GetCurrentLieu(), 123));
    LoadAnimation(8, 1, 70, 1);
    LoadAnimation(8, 1, 70, 2);
    TolSpw_GetEntry(1).currentFrame = 60; // animation 1
    V("TestSpecialEvent") = 7;
    Interp_GereFrame();
    EXPECT_EQ(V("TestSpecialEvent"), 7);
    TolSpw_GetEntry(2).currentFrame = 60;
    Interp_GereFrame();
    EXPECT_EQ(V("SpecialEventDone"), 7);
}

TEST_F(SpwInterpTest, HiddenByTheStateListAndFrameCheval) {
    Velkgen::TolSpw_SetState(1, 0, 2); // Lampe hidden
    EXPECT_TRUE(Interp_is_perso_hidden("Lampe"));
    EXPECT_FALSE(Interp_is_perso_hidden("Brume"));

    V("FRAMECHEVAL") = 4;
    LoadAnimation(2, 2, 10, 1); // CHEVAL starts at FRAMECHEVAL
    EXPECT_EQ(TolSpw_GetEntry(0).currentFrame, 4);
}

} // namespace
