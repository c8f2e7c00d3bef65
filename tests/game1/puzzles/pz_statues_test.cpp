// The statuettes on the fake: the edge cases, places that are no place, view 7, and the puzzle solved.
#include "tests/game1/puzzles/pz_fake.h"

namespace {

// Indexed by statuette, 1 to 6, and giving the place it belongs on: statuette 4 belongs on place
// 1, statuette 1 on place 4. Entry 0 is unused.
constexpr int kOwn[7] = {0, 4, 3, 5, 1, 2, 6};

// Builds six statuettes, each with two animations, and a scene with views 6 and 7 whose click
// zones are the places.
class PzStatuesTest : public pz_testing::PzTest {
protected:
    void SetUp() override {
        PzTest::SetUp();
        for (int i = 0; i < 10; ++i)
            fake.Def(kPzDefPerso, "P" + std::to_string(i));
        fake.Def(kPzDefObjet, "RIEN"); // object 0 stands for an empty hand
        for (int n = 1; n <= 6; ++n)
            object_[n] = fake.Def(kPzDefObjet, "OB_FIG" + std::to_string(n) + "HERBE", 20 + n);
        other_ = fake.Def(kPzDefObjet, "CLE");
        for (int n = 1; n <= 5; ++n)
            id_[n] = fake.Def(kPzDefPerso, "FIGURINE" + std::to_string(n));
        // The sixth statuette is animated under its object id, so its entries are of the object
        // kind where the other five are characters.
        id_[6] = object_[6];
        for (int n = 1; n <= 6; ++n) {
            first_[n] = fake.AddAnim(id_[n], n == 6 ? Velkgen::kTolSpwObject : Velkgen::kTolSpwCharacter, 1);
            second_[n] =
                fake.AddAnim(id_[n], n == 6 ? Velkgen::kTolSpwObject : Velkgen::kTolSpwCharacter, 2, 0);
        }
        std::string places;
        for (int p = 1; p <= 6; ++p)
            places += "zclic 3 " + std::to_string(p) + " SOL_FIGUR" + std::to_string(p) + "\n";
        // Zones 1 to 6 are the real places. Zones 7 to 9 have near-miss names: a number above 6, a
        // number 0, and a prefix one letter off.
        LoadScene(
            "lieu SS 1\nvue SS0006 6 0 0 0\n" + places +
                "zclic 3 7 SOL_FIGUR7\nzclic 3 8 SOL_FIGUR0\nzclic 3 9 SOL_FIGUE1\nvue SS0007 7 0 0 0\nend\n",
            6);
    }
    // Writes the variable only. Call it before pz_statues_entree(), which sets the animations from
    // these variables.
    void Place(int n, int p) { fake.V("pos_statue" + std::to_string(n)) = p; }
    // Sets both the inventory and the hand, since a click that puts a statuette down has to clear
    // both.
    void Hold(std::int32_t object) {
        fake.inventory.insert(object);
        fake.V("OBJETENMAIN") = object;
    }
    Velkgen::TolSpw_Entry& Anim(int n) { return fake.anims[first_[n]]; }
    std::int32_t Pos(int n) { return fake.V("pos_statue" + std::to_string(n)); }

    std::int32_t object_[7] = {}, id_[7] = {};
    std::int32_t other_ = 0;
    int first_[7] = {}, second_[7] = {};
};

TEST_F(PzStatuesTest, AStatuetteInHandGoesOnAnEmptyPlace) {
    pz_statues_entree();
    Hold(object_[2]);
    pz_statues_gere_clic(Zone(3));
    EXPECT_EQ(Pos(2), 3);
    EXPECT_EQ(Anim(2).state, 1);
    // The frame follows the place: place 3 gives frame 2, just as place 1 gives frame 0 in the
    // view 7 test.
    EXPECT_EQ(Anim(2).currentFrame, 2);
    EXPECT_EQ(fake.V("OBJETENMAIN"), 0);
    EXPECT_EQ(fake.inventory.count(object_[2]), 0u);
    const std::vector<std::string> log = fake.Take();
    EXPECT_NE(std::find(log.begin(), log.end(), "cmd (NewSound=202)"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "main - 0"), log.end());
}

// Place 5 belongs to statuette 3, so statuette 1 is wrong there and can be lifted; it goes to the
// hand and the inventory as statuette 2 takes its place.
TEST_F(PzStatuesTest, PuttingOnAWronglyPlacedOneSwaps) {
    Place(1, 5);
    pz_statues_entree();
    Hold(object_[2]);
    pz_statues_gere_clic(Zone(5));
    EXPECT_EQ(Pos(2), 5);
    EXPECT_EQ(Pos(1), 0);
    EXPECT_EQ(Anim(1).state, 0);
    EXPECT_EQ(fake.V("OBJETENMAIN"), object_[1]);
    EXPECT_EQ(fake.inventory.count(object_[1]), 1u);
    EXPECT_EQ(fake.inventory.count(object_[2]), 0u);
}

TEST_F(PzStatuesTest, OneOnItsOwnPlaceStays) {
    Place(4, 1);
    pz_statues_entree();
    // The empty hand must come first, because Hold() is not undone between the rounds.
    for (std::int32_t hand : {0, object_[2]}) {
        SCOPED_TRACE(hand);
        if (hand != 0)
            Hold(hand);
        fake.Take();
        pz_statues_gere_clic(Zone(1));
        EXPECT_TRUE(fake.Take().empty());
        EXPECT_EQ(Pos(4), 1);
        EXPECT_EQ(Anim(4).state, 1);
    }
}

// The key cannot be put down, so the click acts as with an empty hand: statuette 3, wrong on place
// 2, is picked up and no putting-down sound is played.
TEST_F(PzStatuesTest, AnotherObjectInHandStaysInTheInventory) {
    Place(3, 2);
    pz_statues_entree();
    Hold(other_);
    pz_statues_gere_clic(Zone(2));
    EXPECT_EQ(fake.V("OBJETENMAIN"), object_[3]);
    EXPECT_EQ(Pos(3), 0);
    EXPECT_EQ(fake.inventory.count(other_), 1u);
    EXPECT_EQ(fake.inventory.count(object_[3]), 1u);
    EXPECT_TRUE(fake.With("cmd (NewSound").empty());
}

TEST_F(PzStatuesTest, PlacesThatAreNoPlaceAreIgnored) {
    // Statuette 1 is wrong on place 1, so if zone 9 were read as place 1 the click would swap and
    // leave a trace in the log.
    Place(1, 1);
    pz_statues_entree();
    Hold(object_[2]);
    for (int zone : {7, 8, 9}) {
        fake.Take();
        pz_statues_gere_clic(Zone(zone));
        EXPECT_TRUE(fake.Take().empty()) << zone;
    }
    EXPECT_EQ(fake.V("OBJETENMAIN"), object_[2]);
}

TEST_F(PzStatuesTest, ViewSevenLoopsTheSecondAnimationOfThoseInPlace) {
    Place(1, 4);
    Place(6, 6);
    // Place 1 is not the place of statuette 2, so it keeps its first animation, started but
    // hidden, while statuettes 1 and 6 get their second one.
    Place(2, 1);
    Enter(7);
    pz_statues_entree();
    for (int n : {1, 6}) {
        const Velkgen::TolSpw_Entry& entry = fake.anims[second_[n]];
        EXPECT_EQ(entry.state, 1) << n;
        EXPECT_EQ(entry.currentFrame, 0) << n;
        EXPECT_EQ(entry.visible, 1) << n;
        EXPECT_EQ(entry.animated, 1) << n;
    }
    EXPECT_EQ(Anim(2).state, 1);
    EXPECT_EQ(Anim(2).currentFrame, 0);
    EXPECT_EQ(Anim(2).visible, 0);
    EXPECT_EQ(Anim(3).state, 0);
}

// Each place is still empty when its statuette arrives, so no swap occurs, and the solving command
// must appear exactly once over the six clicks.
TEST_F(PzStatuesTest, AllOnTheirPlacesSolveIt) {
    pz_statues_entree();
    for (int n = 1; n <= 6; ++n) {
        Hold(object_[n]);
        pz_statues_gere_clic(Zone(kOwn[n]));
    }
    EXPECT_EQ(fake.V("etat5statues"), 1);
    EXPECT_EQ(fake.With("cmd (etat5statues"), (std::vector<std::string>{"cmd (etat5statues=1)"}));
    EXPECT_EQ(fake.With("hnm"), (std::vector<std::string>{"hnm ???"}));
    fake.Take();
    pz_statues_gere_clic(Zone(1));
    EXPECT_TRUE(fake.Take().empty());
}

} // namespace
