// The turtles and engraved ring on the fake: the frames stepped tick by tick, the clicks at rest only, the
// mode kept among views CH 40 to 64.
#include "tests/game1/puzzles/pz_fake.h"

namespace {

using pz_testing::PzFatal;

constexpr std::int32_t kRingFrames = 20;

class PzTortuesTest : public pz_testing::PzTest {
protected:
    void SetUp() override {
        PzTest::SetUp();
        fake.Def(kPzDefObjet, "RIEN");
        ring_ = fake.AddAnim(fake.Def(kPzDefObjet, "ANNEAU_GRAVE"), Velkgen::kTolSpwObject);
        fake.anims[ring_].frameCount = kRingFrames;
        fake.Def(kPzDefZone, "AUTRE");
        fake.Def(kPzDefZone, "TORTUE_GAUCHE");
        fake.Def(kPzDefZone, "TORTUE_DROITE");
        LoadScene("lieu CH 1\nvue CH0040 40 0 0 0\nzclic 3 1 gauche\nzclic 3 2 droite\nzclic 3 0 autre\n"
                  "vue CH0064 64 0 0 0\nvue CH0065 65 0 0 0\nend\n",
                  40);
    }
    // One tick of the frame clock per step until the counter is 0; the frames after each tick.
    std::vector<int> Turn() {
        std::vector<int> frames;
        for (int tick = 0; tick < 30 && pz_tortues_compteur != 0; ++tick) {
            fake.newFrame = true;
            pz_tortues_continue();
            EXPECT_FALSE(fake.newFrame) << "the step takes the flag";
            frames.push_back(fake.anims[ring_].currentFrame);
            EXPECT_EQ(pz_tortues_frame, frames.back());
        }
        return frames;
    }
    static std::vector<int> Range(int from, int count, int step) {
        std::vector<int> frames;
        for (int i = 0, f = from; i < count; ++i) {
            f = (f + step + kRingFrames) % kRingFrames;
            frames.push_back(f);
        }
        return frames;
    }
    int ring_ = 0;
};

TEST_F(PzTortuesTest, EachTurtleStepsTheRingFrameByFrame) {
    struct Case {
        int frame;
        int zone; // 1 left, 2 right
        std::vector<int> frames;
    };
    std::vector<int> wrapLeft = {0};
    for (int f = 1; f <= 9; ++f)
        wrapLeft.push_back(f);
    const Case cases[] = {
        {0, 1, Range(0, 9, 1)},                      // from 0 a left click steps 9 frames
        {9, 1, Range(9, 10, 1)},                     // from 9 it steps 10
        {19, 1, wrapLeft},                           // the wrap to 0 takes one step of the counter
        {15, 1, {16, 17, 18, 19, 0, 1, 2, 3, 4, 5}}, // ten ticks, the wrap one of them
        {9, 2, Range(9, 9, -1)},                     // from 9 the right one steps back 9 to frame 0
        {0, 2, Range(0, 10, -1)},                    // from 0 it steps back 10, through the last frame
        {4, 2, Range(4, 10, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + " zone " + std::to_string(c.zone));
        pz_mode = 0;
        pz_tortues_entree_warp();
        pz_tortues_frame = c.frame;
        fake.anims[ring_].currentFrame = c.frame;
        fake.Take();
        pz_tortues_gere_clic(Zone(c.zone));
        EXPECT_EQ(fake.Take(), std::vector<std::string>{"cmd (NewSound=218)"});
        EXPECT_EQ(Turn(), c.frames);
        EXPECT_EQ(pz_tortues_compteur, 0);
    }
}

TEST_F(PzTortuesTest, ClicksWhileTheRingTurnsAndOtherZonesAreIgnored) {
    pz_tortues_entree_warp();
    pz_tortues_gere_clic(Zone(1));
    EXPECT_EQ(pz_tortues_compteur, 9);
    fake.Take();
    pz_tortues_gere_clic(Zone(2));
    pz_tortues_gere_clic(Zone(1));
    EXPECT_TRUE(fake.Take().empty());
    EXPECT_EQ(pz_tortues_compteur, 9);
    // Without a new tick of the frame clock nothing moves.
    pz_tortues_continue();
    EXPECT_EQ(fake.anims[ring_].currentFrame, 0);
    EXPECT_EQ(pz_tortues_compteur, 9);
    Turn();
    pz_tortues_gere_clic(Zone(0));
    EXPECT_TRUE(fake.Take().empty());
    EXPECT_EQ(pz_tortues_compteur, 0);
}

TEST_F(PzTortuesTest, TheFrameIsKeptAmongTheViewsAndRestartsOnANewVisit) {
    zclic* other = Zone(0);
    pz_tortues_entree_warp();
    EXPECT_EQ(pz_mode, 2);
    EXPECT_EQ(fake.anims[ring_].visible, 0);
    EXPECT_EQ(fake.anims[ring_].state, 1);
    pz_tortues_gere_clic(Zone(1));
    Turn();
    EXPECT_EQ(pz_tortues_frame, 9);
    // Another view of the ring keeps the frame.
    Enter(64);
    fake.anims[ring_].currentFrame = 0;
    pz_tortues_entree_warp();
    EXPECT_EQ(fake.anims[ring_].currentFrame, 9);
    // Leaving ends the mode without changing the frame; a new visit starts at 0.
    Enter(65);
    pz_tortues_entree_warp();
    EXPECT_EQ(pz_mode, 0);
    EXPECT_EQ(pz_tortues_frame, 9);
    Enter(40);
    pz_tortues_entree_warp();
    EXPECT_EQ(pz_tortues_frame, 0);
    EXPECT_EQ(fake.anims[ring_].currentFrame, 0);
    // A game loaded inside the views (saved mode 2) keeps its frame; a frame past the ring is not shown.
    pz_tortues_frame = 7;
    pz_tortues_entree_warp();
    EXPECT_EQ(fake.anims[ring_].currentFrame, 7);
    pz_tortues_frame = kRingFrames;
    fake.anims[ring_].currentFrame = 3;
    pz_tortues_entree_warp();
    EXPECT_EQ(fake.anims[ring_].currentFrame, 3);
    // The click and the step outside the views quit too.
    Enter(65);
    pz_mode = 2;
    pz_tortues_gere_clic(other);
    EXPECT_EQ(pz_mode, 0);
    pz_mode = 2;
    pz_tortues_continue();
    EXPECT_EQ(pz_mode, 0);
}

TEST_F(PzTortuesTest, TheLastEntryOfTheRingIsUsedAndNoneIsAFatalReport) {
    const int second = fake.AddAnim(fake.anims[ring_].id, Velkgen::kTolSpwObject, 2);
    EXPECT_EQ(find_num_spw_anneau(), second);
    pz_tortues_entree_warp();
    EXPECT_EQ(fake.anims[second].state, 1);
    EXPECT_EQ(fake.anims[ring_].state, 0);
    fake.animCount = 0;
    try {
        find_num_spw_anneau();
        FAIL() << "no report";
    } catch (const PzFatal& fatal) {
        EXPECT_STREQ(fatal.what(), "find_num_spw_anneau() !!");
    }
    fake.leftOut[fake.anims[ring_].id] = "spw\\anA1064000.SPW";
    try {
        find_num_spw_anneau();
        FAIL() << "no report";
    } catch (const PzFatal& fatal) {
        EXPECT_STREQ(fatal.what(), "find_num_spw_anneau() !!; its bank spw\\anA1064000.SPW was left out");
    }
}

} // namespace
