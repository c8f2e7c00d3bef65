// The wheels and drawbridge on the fake: the edge cases, the two stages, and zone names that are no place.
#include "tests/game1/puzzles/pz_fake.h"

namespace {

class PzRouesTest : public pz_testing::PzTest {
protected:
    void SetUp() override {
        PzTest::SetUp();
        fake.Def(kPzDefObjet, "RIEN"); // object 0 stands for an empty hand
        for (int d = 1; d <= 5; ++d)
            disc_[d] = fake.Def(kPzDefObjet, "DISQUE" + std::to_string(d));
        for (int s = 1; s <= 5; ++s)
            roue_[s] =
                fake.AddAnim(fake.Def(kPzDefObjet, "RoueK" + std::to_string(s)), Velkgen::kTolSpwObject);
        for (const char* name : {"Pont_Leve", "Pont_Moitie", "Pont_Baisse"})
            fake.AddAnim(fake.Def(kPzDefObjet, name), Velkgen::kTolSpwObject);
        fake.Def(kPzDefObjet, "AUTRE");
        LoadScene(
            "lieu SS 1\nvue SS0012 12 0 0 0\nvue SS0013 13 0 0 0\n"
            "zclic 3 1 AXE_5ROUES1\nzclic 3 2 AXE_5ROUES2\nzclic 3 3 AXE_5ROUES3\nzclic 3 4 AXE_5ROUES4\n"
            "zclic 3 5 AXE_5ROUES5\nzclic 3 6 AXE_5ROUE2\nzclic 3 7 axe_5roues2\nzclic 3 8 AXE_5ROUES7\n"
            "zclic 3 9 AXE_5ROUES0\nzclic 3 10 AXE_5ROUES\nend\n",
            13);
        pz_roues_entree();
    }
    void Hold(int d) {
        fake.inventory.insert(disc_[d]);
        fake.V("OBJETENMAIN") = disc_[d];
    }
    void Click(int position) { pz_roues_gere_clic(Zone(position)); }
    Velkgen::TolSpw_Entry& Roue(int s) { return fake.anims[roue_[s]]; }
    std::int32_t Pos(int d) { return fake.V("pos_roue" + std::to_string(d)); }

    std::int32_t disc_[6] = {};
    int roue_[6] = {};
};

TEST_F(PzRouesTest, ADiscInHandGoesOnAnEmptyPlace) {
    Hold(3);
    Click(2);
    EXPECT_EQ(Roue(5).state, 1);
    EXPECT_EQ(Roue(5).currentFrame, 1);
    EXPECT_EQ(Roue(5).visible, 0);
    EXPECT_EQ(Pos(3), 2);
    EXPECT_EQ(fake.V("OBJETENMAIN"), 0);
    EXPECT_EQ(fake.inventory.count(disc_[3]), 0u);
}

TEST_F(PzRouesTest, AnEmptyHandTakesTheDiscOfAPlace) {
    fake.V("pos_roue4") = 3;
    pz_roues_entree();
    EXPECT_EQ(Roue(1).state, 1);
    EXPECT_EQ(Roue(1).currentFrame, 2);
    Click(3);
    EXPECT_EQ(Roue(1).state, 0);
    EXPECT_EQ(Pos(4), 0);
    EXPECT_EQ(fake.V("OBJETENMAIN"), disc_[4]);
    EXPECT_EQ(fake.inventory.count(disc_[4]), 1u);
}

TEST_F(PzRouesTest, ZonesThatAreNoPlaceOfTheAxleAreIgnored) {
    Hold(1);
    // A name without the last S, in lower case, a digit that is no place, or no digit at all.
    for (int zone : {6, 7, 8, 9, 10}) {
        SCOPED_TRACE(zone);
        fake.Take();
        pz_roues_gere_clic(Zone(zone));
        EXPECT_TRUE(fake.Take().empty());
        EXPECT_EQ(fake.V("OBJETENMAIN"), disc_[1]);
    }
    for (int s = 1; s <= 5; ++s)
        EXPECT_EQ(Roue(s).state, 0);
}

TEST_F(PzRouesTest, BothStagesLowerTheBridge) {
    for (int d = 1; d <= 5; ++d) {
        Hold(d);
        Click(d);
    }
    EXPECT_EQ(fake.With("cmd "), (std::vector<std::string>{"cmd (cinema=24)"}));
    EXPECT_EQ(fake.V("findisque1"), 1);
    EXPECT_EQ(fake.anims[6].state, 1); // Pont_Moitie
    // The same order again does nothing more.
    fake.Take();
    Click(1);
    Hold(1);
    Click(1);
    EXPECT_TRUE(fake.With("cmd ").empty());
    // 5-3-1-4-2 by swaps: each click takes the disc of the place and puts the one in hand.
    fake.V("OBJETENMAIN") = 0;
    for (int position : {1, 5, 2, 3, 1})
        Click(position);
    EXPECT_EQ((std::vector<int>{Pos(1), Pos(2), Pos(3), Pos(4), Pos(5)}), (std::vector<int>{5, 3, 1, 4, 2}));
    EXPECT_EQ(fake.With("cmd "), (std::vector<std::string>{"cmd (cinema=25)"}));
    EXPECT_EQ(fake.V("findisque2"), 1);
    EXPECT_EQ(fake.anims[7].state, 1); // Pont_Baisse
    // The axle ignores clicks from now on.
    fake.Take();
    Click(1);
    EXPECT_TRUE(fake.Take().empty());
}

} // namespace
