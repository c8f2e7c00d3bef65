// The chest, the skull and the cross on the fake.
#include "tests/game1/puzzles/pz_fake.h"

namespace {

using pz_testing::PzFatal;

// The ids follow the order of definition: the empty hand is 0, the chest 1 and the chopstick 2,
// which are the numbers found in the logs and in the fatal report.
class PzCoffreTest : public pz_testing::PzTest {
protected:
    void SetUp() override {
        PzTest::SetUp();
        fake.Def(kPzDefObjet, "RIEN");
        coffre_ = fake.AddAnim(fake.Def(kPzDefObjet, "COFFRE_CHINE"), Velkgen::kTolSpwObject);
        baguette_ = fake.AddAnim(fake.Def(kPzDefObjet, "BAGUETTE"), Velkgen::kTolSpwObject);
        fake.Def(kPzDefZone, "AUTRE");
        fake.Def(kPzDefZone, "PRENDRE_BAGUETTE");
        // View 5 is where the chest can be opened. View 3 has the same zone but no opening, and
        // view 9 lies outside the puzzle.
        LoadScene("lieu SS 1\nvue SS0005 5 0 0 0\nzclic 3 1 coffre\nzclic 3 0 autre\nvue SS0003 3 0 0 0\n"
                  "zclic 3 1 coffre\nvue SS0009 9 0 0 0\nend\n",
                  5);
    }
    int coffre_ = 0, baguette_ = 0;
};

TEST_F(PzCoffreTest, FourStepsOpenItAndTheFifthTakesTheChopstick) {
    pz_coffre_entree();
    EXPECT_EQ(pz_mode, 5);
    EXPECT_EQ(fake.anims[coffre_].currentFrame, 4);
    // The chest starts at frame 4 and each of the first four clicks lowers it by one, down to 0.
    // The sixth click is one too many and must add nothing: the log holds a single taking.
    for (int step = 1; step <= 6; ++step)
        pz_coffre_gere_clic(Zone(1));
    EXPECT_EQ(fake.With("cmd "), (std::vector<std::string>{"cmd (NewSound=211)", "cmd (NewSound=212)",
                                                           "cmd (NewSound=213)", "cmd (NewSound=214)"}));
    EXPECT_EQ(fake.anims[coffre_].currentFrame, 0);
    EXPECT_EQ(fake.anims[coffre_].visible, 0);
    EXPECT_EQ(fake.With("enable "), (std::vector<std::string>{"enable 2 2 0"}));
    EXPECT_EQ(fake.With("prend en main"), (std::vector<std::string>{"prend en main 2"}));
    EXPECT_EQ(fake.With("disable "), (std::vector<std::string>{"disable 2 2 keep"}));
    EXPECT_EQ(fake.anims[baguette_].state, 0);
    EXPECT_EQ(fake.V("BAGUETTE_PRISE"), 1);
}

TEST_F(PzCoffreTest, ElsewhereAClickOnlyRedrawsTheChest) {
    // The frame shown is 4 less the steps done, so one step gives frame 3.
    fake.V("frame_coffre_chine") = 1;
    for (std::int32_t view : {5, 3}) {
        Enter(view);
        fake.Take();
        // Each round breaks one condition: the right view with the wrong zone, then the right zone
        // in the wrong view.
        pz_coffre_gere_clic(view == 5 ? Zone(0) : Zone(1));
        EXPECT_TRUE(fake.Take().empty()) << view;
        EXPECT_EQ(fake.anims[coffre_].currentFrame, 3);
    }
    // Outside views 1-7 the entry does nothing.
    Enter(9);
    pz_coffre_entree();
    // The mode was never set in this test, since only clicks came before, so 0 shows that the
    // entry left it alone.
    EXPECT_EQ(pz_mode, 0);
}

TEST_F(PzCoffreTest, AChestNotLoadedIsAFatalReport) {
    // Without animations the search for the chest finds nothing, which is what sets off the
    // report.
    fake.animCount = 0;
    // Named with the scene file that lacks it, when one is loaded.
    for (const char* scene : {"", "Coffre.wam"}) {
        fake.sceneName = scene;
        try {
            pz_coffre_entree();
            // Reached only if the entry returns normally; without it a missing report would pass
            // the test.
            FAIL() << "no report";
        } catch (const PzFatal& fatal) {
            EXPECT_EQ(fatal.what(), std::string("pz_coffre vue 5 ! find_idx_pzcoffre(1) introuvable") +
                                        (*scene != '\0' ? " (wam\\Coffre.wam)" : ""));
        }
    }
    // And with its bank, when the view left one out.
    fake.leftOut[1] = "spw\\coA1005000.SPW";
    try {
        pz_coffre_entree();
        FAIL() << "no report";
    } catch (const PzFatal& fatal) {
        EXPECT_EQ(fatal.what(),
                  std::string("pz_coffre vue 5 ! find_idx_pzcoffre(1) introuvable (wam\\Coffre.wam)"
                              "; its bank spw\\coA1005000.SPW was left out"));
    }
}

class PzCraneTest : public pz_testing::PzTest {
protected:
    void SetUp() override {
        PzTest::SetUp();
        fake.Def(kPzDefObjet, "RIEN");
        crane_ = fake.Def(kPzDefObjet, "CRANE_SPRITE");
        fake.AddAnim(crane_, Velkgen::kTolSpwObject, 1, 0);
        // Five relics and a key: the key is an object that the skull must refuse.
        for (const char* relic :
             {"CRANE_CROIX", "CRANE_RUCHE", "CRANE_PUIT", "CRANE_CHAPELLE", "CRANE_W18", "CLE"})
            fake.Def(kPzDefObjet, relic);
        fake.Def(kPzDefZone, "AUTRE");
        fake.Def(kPzDefZone, "CRANE_ZONE");
        LoadScene(
            "lieu IR 1\nvue IR0040 40 0 0 0\nvue IR0042 42 0 0 0\nzclic 3 1 crane\nzclic 3 0 autre\nend\n",
            42);
    }
    std::int32_t crane_ = 0;
};

TEST_F(PzCraneTest, EntryShowsTheFramesOfTheText) {
    // A digit equal to its own position shows that frame, and 9 shows none: "0129959" has 0, 1, 2
    // and 5 in place, so those four frames appear.
    std::strcpy(pz_crane_text, "0129959");
    Enter(40);
    pz_crane_entree(40);
    EXPECT_EQ(fake.Frames(crane_), (std::vector<int>{0, 1, 2, 5}));
    std::strcpy(pz_crane_text, "0199999");
    // The second entry must also drop frames 2 and 5 left by the first, so the frames are rebuilt
    // from the text and not added to.
    pz_crane_entree(40);
    EXPECT_EQ(fake.Frames(crane_), (std::vector<int>{0, 1}));
}

TEST_F(PzCraneTest, ARelicOnTheSkullAddsItsFrame) {
    pz_crane_entree(42);
    // The cases build on each other. The key and the click beside the skull leave "0199999", then
    // one relic writes 4 at position 4 and the next writes 6 at position 6.
    struct {
        const char* hand;
        std::int32_t zone;
        const char* text;
        std::vector<int> frames;
    } cases[] = {
        {"CLE", 1, "0199999", {0, 1}},
        {"CRANE_PUIT", 0, "0199999", {0, 1}},
        {"CRANE_PUIT", 1, "0199499", {0, 1, 4}},
        {"CRANE_W18", 1, "0199496", {0, 1, 4, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.hand) + " " + std::to_string(c.zone));
        fake.V("OBJETENMAIN") = fake.DefName_GetIdName(kPzDefObjet, c.hand);
        fake.Take();
        pz_crane_gere_clic(Zone(c.zone));
        EXPECT_STREQ(pz_crane_text, c.text);
        EXPECT_EQ(fake.Frames(crane_), c.frames);
        // Only a relic used on the skull's own zone empties the cursor and plays the sound; the
        // other cases must log nothing.
        const bool relic = c.zone == 1 && std::string(c.hand) != "CLE";
        const std::vector<std::string> expected =
            relic ? std::vector<std::string>{"curseur - 0", "cmd (NewSound=7)"} : std::vector<std::string>{};
        EXPECT_EQ(fake.Take(), expected);
    }
}

class PzCroixTest : public pz_testing::PzTest {
protected:
    void SetUp() override {
        PzTest::SetUp();
        fake.Def(kPzDefObjet, "RIEN");
        // The 33 is the cross's sprite number, which comes back in the log when it is taken in
        // hand.
        croix_ = fake.Def(kPzDefObjet, "CROIX_BRIGID", 33);
        anim_ = fake.Def(kPzDefObjet, "CROIXBRIGIT_SPRITE");
        fake.AddAnim(anim_, Velkgen::kTolSpwObject, 1, 0);
        LoadScene("lieu IR 1\nvue IR0002 2 0 0 0\nzclic 3 1 mur1\nzclic 3 3 mur3\nzclic 3 4 mur4\n"
                  "zclic 3 0 mur0\nzclic 3 255 mur255\nend\n",
                  2);
        // The entry runs before each test with no cross hanging, so the tests start from place 0.
        pz_croix_entree();
    }
    // Both are needed for a held object: owning it and having it in hand.
    void Hold() {
        fake.inventory.insert(croix_);
        fake.V("OBJETENMAIN") = croix_;
    }
    std::int32_t croix_ = 0, anim_ = 0;
};

TEST_F(PzCroixTest, HangingTakingDownAndSolving) {
    Hold();
    fake.Take();
    // The frame is the zone's number less one, so place 3 shows frame 2. Only place 1 solves the
    // puzzle, hence FINCROIX stays 0.
    pz_croix_gere_clic(Zone(3));
    EXPECT_EQ(fake.Frames(anim_), (std::vector<int>{2}));
    EXPECT_EQ(pz_croix_place, 3);
    EXPECT_EQ(fake.V("FINCROIX"), 0);
    EXPECT_EQ(fake.inventory.count(croix_), 0u);
    EXPECT_EQ(fake.With("cmd "), (std::vector<std::string>{"cmd (NewSound=8)", "cmd (NewSound=9)"}));
    // Re-entering (the view's animations loaded afresh) shows it where it hangs.
    Velkgen::TolSpw_ClearFrameTab(fake.anims, fake.animCount, anim_);
    // The frames were just cleared, so frame 2 can only come from the place kept in
    // pz_croix_place.
    pz_croix_entree();
    EXPECT_EQ(fake.Frames(anim_), (std::vector<int>{2}));
    fake.Take();
    // The hand is empty now, so a click on the place where the cross hangs takes it back.
    pz_croix_gere_clic(Zone(3));
    EXPECT_TRUE(fake.Frames(anim_).empty());
    EXPECT_EQ(fake.V("OBJETENMAIN"), croix_);
    EXPECT_EQ(fake.inventory.count(croix_), 1u);
    EXPECT_EQ(pz_croix_place, 0);
    EXPECT_EQ(fake.Take(), (std::vector<std::string>{"curseur objets 33", "en main 1", "prend 1 spr 33",
                                                     "cmd (NewSound=9)"}));
    // The cross is already in hand from the taking down, so no Hold is needed before this winning
    // click.
    pz_croix_gere_clic(Zone(1));
    EXPECT_EQ(fake.V("FINCROIX"), 1);
    EXPECT_EQ(fake.Frames(anim_), (std::vector<int>{0}));
    EXPECT_EQ(fake.With("CtrlScenarIN").size(), 1u);
}

TEST_F(PzCroixTest, OtherClicksOnlyPlaySoundNine) {
    fake.Take();
    // The hand is empty and nothing hangs at place 4, so there is nothing to hang or to take.
    pz_croix_gere_clic(Zone(4));
    EXPECT_EQ(fake.Take(), (std::vector<std::string>{"cmd (NewSound=9)"}));
    // Zone ids 0 and 255 give no frame: the cross stays in hand.
    Hold();
    // Place 0 already means "not hanging", and 255 lies just past the last usable place, 254.
    // Accepting either would take the cross from the hand without showing it.
    for (std::int32_t zone : {0, 255}) {
        fake.Take();
        pz_croix_gere_clic(Zone(zone));
        EXPECT_EQ(fake.Take(), (std::vector<std::string>{"cmd (NewSound=9)"})) << zone;
        EXPECT_EQ(fake.V("OBJETENMAIN"), croix_);
        EXPECT_EQ(fake.inventory.count(croix_), 1u);
        EXPECT_EQ(pz_croix_place, 0);
    }
    // A restored place of 255 shows nothing.
    pz_croix_place = 255;
    pz_croix_entree();
    EXPECT_TRUE(fake.Frames(anim_).empty());
    // Leaving must put the cursor back to 0, whatever the place holds.
    pz_croix_sortie();
    EXPECT_EQ(fake.With("curseur").back(), "curseur - 0");
}

} // namespace
