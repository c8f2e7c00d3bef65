// The stars on the fake: putting down and taking back, the pattern, the sky rebuilt at entry.
#include "tests/game1/puzzles/pz_fake.h"

namespace {

// Plays the star puzzle through its entry and click functions against the recording host, then
// compares the variables, the sky's frame table and the log. SetUp gives the view seventeen zones,
// ids 0 to 16, and a sky whose shown frames are the zone numbers holding a star. Definition order
// matters, because an object's id is its place: RIEN is 0, the sky 1, stars 102 to 115 are 2 to
// 15, and the key 16. Tests call the entry first, then Put or a bare click.
class PzEtoilesTest : public pz_testing::PzTest {
protected:
    void SetUp() override {
        PzTest::SetUp();
        fake.Def(kPzDefObjet, "RIEN");
        sky_ = fake.Def(kPzDefObjet, "Etoiles_Puz");
        // The last argument, animated 0, makes this a frame-table animation, so Frames(sky_) can
        // list several stars at once.
        fake.AddAnim(sky_, Velkgen::kTolSpwObject, 1, 0);
        for (int n = 102; n <= 115; ++n)
            fake.Def(kPzDefObjet, "ETOILE" + std::to_string(n));
        key_ = fake.Def(kPzDefObjet, "CLE");
        std::string scene = "lieu YU 1\nvue YU0121 121 0 0 0\n";
        for (int n = 0; n <= 16; ++n)
            scene += "zclic 50 " + std::to_string(n) + " etoile" + std::to_string(n) + "\n";
        LoadScene(scene + "end\n", 121);
    }
    std::int32_t Star(int n) {
        return fake.DefName_GetIdName(kPzDefObjet, ("ETOILE" + std::to_string(n)).c_str());
    }
    std::int32_t& Place(int zone) { return fake.V("etat_etoile" + std::to_string(zone)); }
    void Put(int zone, std::int32_t object) {
        fake.V("OBJETENMAIN") = object;
        // The object goes into the inventory as well as the hand, so a test can see the puzzle
        // remove it from both.
        fake.inventory.insert(object);
        pz_etoiles_gere_clic(Zone(zone));
    }
    std::int32_t sky_ = 0, key_ = 0;
};

TEST_F(PzEtoilesTest, AStarPutDownAndTakenBack) {
    pz_etoiles_entree();
    fake.Take();
    Put(4, Star(107));
    EXPECT_EQ(Place(4), Star(107));
    EXPECT_EQ(fake.Frames(sky_), std::vector<int>{4});
    EXPECT_EQ(fake.V("OBJETENMAIN"), 0);
    EXPECT_EQ(fake.inventory.count(Star(107)), 0u);
    EXPECT_EQ(fake.V("pz_etoile_started"), 1);
    EXPECT_EQ(fake.With("cmd "),
              (std::vector<std::string>{"cmd (pz_etoile_started=1)", "cmd (NewSound=115)"}));
    // Something in hand: the star stays.
    fake.Take();
    fake.V("OBJETENMAIN") = key_;
    pz_etoiles_gere_clic(Zone(4));
    EXPECT_TRUE(fake.With("cmd ").empty());
    EXPECT_EQ(Place(4), Star(107));
    // An empty hand takes the same star back.
    fake.V("OBJETENMAIN") = 0;
    pz_etoiles_gere_clic(Zone(4));
    EXPECT_EQ(Place(4), 0);
    EXPECT_TRUE(fake.Frames(sky_).empty());
    EXPECT_EQ(fake.V("OBJETENMAIN"), Star(107));
    EXPECT_EQ(fake.With("prend en main"),
              std::vector<std::string>{"prend en main " + std::to_string(Star(107))});
    EXPECT_EQ(fake.With("cmd "), std::vector<std::string>{"cmd (NewSound=114)"});
}

TEST_F(PzEtoilesTest, OnlyStarsArePutDown) {
    pz_etoiles_entree();
    fake.Take();
    // The key (16) and the sky (1) sit just outside the star ids 2 to 15, so both ends of the
    // range are tried; 0 is the empty hand on an empty zone.
    for (std::int32_t object : {key_, std::int32_t{0}, sky_}) {
        fake.V("OBJETENMAIN") = object;
        pz_etoiles_gere_clic(Zone(9));
        EXPECT_EQ(Place(9), 0);
    }
    EXPECT_TRUE(fake.With("cmd ").empty());
    Put(9, Star(102));
    Put(10, Star(115));
    EXPECT_EQ(fake.Frames(sky_), (std::vector<int>{9, 10}));
}

TEST_F(PzEtoilesTest, ThePatternIsCompleteAtTheClickThatFillsItsLastZone) {
    pz_etoiles_entree();
    int star = 102;
    Put(1, Star(star++));
    // With zone 1 already filled, stars 103 to 108 go into these six zones and the flag must stay
    // 0 until zone 16 gets star 109.
    for (int zone : {0, 2, 6, 8, 11, 13}) {
        Put(zone, Star(star++));
        EXPECT_EQ(fake.V("Etoiles_JustFinished"), 0) << zone;
    }
    fake.Take();
    Put(16, Star(star++));
    EXPECT_EQ(fake.V("Etoiles_JustFinished"), 1);
    EXPECT_EQ(fake.Take().back(), "CtrlScenarIN");
    // Every later click tests and signals again, even one that changes nothing.
    fake.V("Etoiles_JustFinished") = 0;
    fake.V("OBJETENMAIN") = key_;
    pz_etoiles_gere_clic(Zone(3));
    EXPECT_EQ(fake.V("Etoiles_JustFinished"), 1);
    EXPECT_EQ(fake.Take().back(), "CtrlScenarIN");
    // Once the script says it is over, the sky no longer reacts.
    fake.V("etoiles_fini") = 1;
    // An empty hand on an occupied zone would normally take the star back, so an empty log and a
    // filled zone 0 show that the click was ignored.
    fake.V("OBJETENMAIN") = 0;
    pz_etoiles_gere_clic(Zone(0));
    EXPECT_TRUE(fake.Take().empty());
    EXPECT_NE(Place(0), 0);
}

TEST_F(PzEtoilesTest, TheEntryShowsTheStarsOfTheVariables) {
    fake.anims[0].currentFrame = 5;
    fake.anims[0].animated = 1;
    // Frame 12 has no variable behind it, so it must vanish when the entry rebuilds the table.
    fake.AddSpwToFrameTab(sky_, 12);
    Place(3) = Star(103);
    Place(16) = Star(110);
    pz_etoiles_entree();
    EXPECT_EQ(fake.Frames(sky_), (std::vector<int>{3, 16}));
    EXPECT_EQ(fake.anims[0].currentFrame, 0);
    EXPECT_EQ(fake.anims[0].animated, 0);
    EXPECT_EQ(fake.anims[0].state, 1);
}

} // namespace
