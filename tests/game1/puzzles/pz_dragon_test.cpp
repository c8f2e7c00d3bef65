// The clouds, pearl and dragon on the fake: a whole game, the see-through cloud on re-entry, the clicks
// ignored while the dragon flies or a cloud is see-through, and the variables a save or script may spoil.
#include "tests/game1/puzzles/pz_fake.h"

namespace {

class PzDragonTest : public pz_testing::PzTest {
protected:
    void SetUp() override {
        PzTest::SetUp();
        fake.Def(kPzDefObjet, "RIEN");
        for (const char* name :
             {"NUAGE_BAS1", "NUAGE_BAS2", "NUAGE_BAS3", "NUAGE_BAS4", "NUAGE_BAS5", "DRAGON_NUAGE",
              "PERLE_NUAGE_GAUCHE", "PERLE_NUAGE_DROITE", "NUAGE_GAUCHE", "NUAGE_DROITE", "PERLE_TROU"})
            anim_[name] = fake.AddAnim(fake.Def(kPzDefObjet, name), Velkgen::kTolSpwObject);
        fake.anims[anim_["DRAGON_NUAGE"]].frameCount = 60;
        fake.Def(kPzDefZone, "AUTRE");
        fake.Def(kPzDefZone, "CLIC_NUAGE_GAUCHE");
        fake.Def(kPzDefZone, "CLIC_NUAGE_DROITE");
        fake.Def(kPzDefZone, "CLIC_DRAGON");
        LoadScene("lieu SS 1\nvue SS0031 31 0 0 0\nzclic 3 1 gauche\nzclic 3 2 droite\nzclic 3 3 dragon\n"
                  "zclic 3 0 autre\nend\n",
                  31);
    }
    Velkgen::TolSpw_Entry& A(const char* name) { return fake.anims[anim_[name]]; }
    // The flight after a start: two frames into phase 3, then flying until the dragon is back at rest.
    void Fly() {
        ASSERT_EQ(pz_dragon_phase(), 1);
        EXPECT_EQ(A("DRAGON_NUAGE").animated, 1);
        pz_dragon_continue();
        EXPECT_EQ(pz_dragon_phase(), 2);
        A("DRAGON_NUAGE").currentFrame = 10;
        pz_dragon_continue();
        pz_dragon_continue();
        EXPECT_EQ(pz_dragon_phase(), 3);
        A("DRAGON_NUAGE").currentFrame = 50;
        pz_dragon_continue();
        EXPECT_EQ(pz_dragon_phase(), 0);
        EXPECT_EQ(A("DRAGON_NUAGE").animated, 0);
    }
    // The 30 frames of a see-through cloud.
    void SeeThrough() {
        for (int frame = 0; frame < 30; ++frame) {
            EXPECT_NE(fake.V("Time_nuage_transparent"), 0);
            pz_dragon_continue();
        }
        EXPECT_EQ(fake.V("Time_nuage_transparent"), 0);
    }
    std::vector<int> LowFrames() {
        std::vector<int> frames;
        for (const char* name : {"NUAGE_BAS1", "NUAGE_BAS2", "NUAGE_BAS3", "NUAGE_BAS4", "NUAGE_BAS5"}) {
            frames.push_back(A(name).currentFrame);
            EXPECT_EQ(A(name).animated, 0);
        }
        return frames;
    }
    std::map<std::string, int> anim_;
};

TEST_F(PzDragonTest, AWholeGame) {
    A("PERLE_TROU").state = 1;
    A("PERLE_NUAGE_GAUCHE").state = 1;
    pz_dragon_entree();
    EXPECT_EQ(pz_mode, 4);
    EXPECT_EQ(A("DRAGON_NUAGE").currentFrame, 50);
    EXPECT_EQ(A("PERLE_TROU").state, 0);
    EXPECT_EQ(A("PERLE_NUAGE_GAUCHE").state, 0);
    EXPECT_EQ(LowFrames(), (std::vector<int>{0, 0, 0, 0, 0}));
    // No pearl hidden yet: the clouds do nothing, the dragon starts the game.
    pz_dragon_gere_clic(Zone(1));
    EXPECT_EQ(fake.V("Time_nuage_transparent"), 0);
    pz_dragon_gere_clic(Zone(3));

    // The guess of each flight (1 left, 2 right), the letter hidden, the sound after it.
    const struct {
        char hidden;
        int zone;
        const char* sound; // null for none
        std::vector<int> low;
    } flights[] = {
        {'A', 2, nullptr, {0, 0, 0, 0, 0}},              // wrong with none raised: nothing but a new flight
        {'B', 2, "cmd (NewSound=206)", {1, 0, 0, 0, 0}}, //
        {'B', 1, "cmd (NewSound=205)", {0, 0, 0, 0, 0}}, // wrong lowers one
        {'A', 1, "cmd (NewSound=206)", {1, 0, 0, 0, 0}}, //
        {'B', 2, "cmd (NewSound=207)", {1, 1, 0, 0, 0}}, //
        {'A', 1, "cmd (NewSound=208)", {1, 1, 1, 0, 0}}, // the sixth flight hides left again
        {'B', 2, "cmd (NewSound=209)", {1, 1, 1, 1, 0}}, //
        {'B', 2, "cmd (NewSound=210)", {1, 1, 1, 1, 1}}, //
    };
    int n = 0;
    for (const auto& f : flights) {
        SCOPED_TRACE(n++);
        EXPECT_EQ(fake.V("Perle_cachee"), f.hidden);
        // Clicks during the flight do nothing.
        pz_dragon_gere_clic(Zone(f.zone));
        EXPECT_EQ(fake.V("Time_nuage_transparent"), 0);
        Fly();
        fake.Take();
        pz_dragon_gere_clic(Zone(f.zone));
        const bool right = f.hidden == (f.zone == 1 ? 'A' : 'B');
        EXPECT_EQ(fake.V("Action_nuage_bas"), right ? 1 : 2);
        EXPECT_EQ(fake.V("NuageTransparent"), f.zone);
        const char* cloud = f.zone == 1 ? "NUAGE_GAUCHE" : "NUAGE_DROITE";
        const char* pearl = f.zone == 1 ? "PERLE_NUAGE_GAUCHE" : "PERLE_NUAGE_DROITE";
        EXPECT_EQ(A(cloud).halfRate, 50);
        EXPECT_EQ(A(pearl).state, right ? 1 : 0);
        // Clicks while the cloud is see-through do nothing.
        pz_dragon_gere_clic(Zone(3 - f.zone));
        EXPECT_EQ(fake.V("NuageTransparent"), f.zone);
        SeeThrough();
        EXPECT_EQ(A(cloud).halfRate, 0);
        EXPECT_EQ(A(pearl).state, 0);
        EXPECT_EQ(fake.With("cmd "),
                  f.sound != nullptr ? std::vector<std::string>{f.sound} : std::vector<std::string>{});
        EXPECT_EQ(LowFrames(), f.low);
    }
    EXPECT_EQ(fake.V("FINPERLE"), 1);
    EXPECT_EQ(fake.V("State_nuages_bas"), 5);
    EXPECT_EQ(A("PERLE_TROU").state, 1);
    EXPECT_EQ(fake.With("enable "), std::vector<std::string>{"enable 11 2 0"});
    // No more flights, and clicks do nothing.
    EXPECT_EQ(pz_dragon_phase(), 0);
    pz_dragon_gere_clic(Zone(3));
    EXPECT_EQ(pz_dragon_phase(), 0);

    // Leaving ends the mode; re-entering shows five raised clouds and sets no mode.
    pz_dragon_sortie();
    EXPECT_EQ(pz_mode, 0);
    for (const char* name : {"NUAGE_BAS1", "NUAGE_BAS2", "NUAGE_BAS3", "NUAGE_BAS4", "NUAGE_BAS5"})
        A(name).currentFrame = 0;
    fake.V("State_nuages_bas") = 2;
    pz_dragon_entree();
    EXPECT_EQ(pz_mode, 0);
    EXPECT_EQ(fake.V("State_nuages_bas"), 5);
    EXPECT_EQ(LowFrames(), (std::vector<int>{1, 1, 1, 1, 1}));
}

TEST_F(PzDragonTest, ASeeThroughCloudRunsOnAfterReEntry) {
    fake.V("Perle_cachee") = 'B';
    fake.V("Time_nuage_transparent") = 12;
    fake.V("NuageTransparent") = 2;
    fake.V("Action_nuage_bas") = 1;
    fake.V("State_nuages_bas") = 2;
    fake.V("Num_sequence_dragon") = 3;
    pz_dragon_entree();
    EXPECT_EQ(A("NUAGE_DROITE").halfRate, 50);
    EXPECT_EQ(A("PERLE_NUAGE_DROITE").state, 1);
    EXPECT_EQ(LowFrames(), (std::vector<int>{1, 1, 0, 0, 0}));
    for (int frame = 0; frame < 12; ++frame)
        pz_dragon_continue();
    EXPECT_EQ(A("NUAGE_DROITE").halfRate, 0);
    EXPECT_EQ(fake.With("cmd "), std::vector<std::string>{"cmd (NewSound=208)"});
    EXPECT_EQ(pz_dragon_phase(), 1);
    EXPECT_EQ(fake.V("Perle_cachee"), 'A');
    EXPECT_EQ(fake.V("Num_sequence_dragon"), 4);
}

TEST_F(PzDragonTest, ASeeThroughCloudOutsideOneAndTwoMakesNoneSeeThroughAndTouchesNone) {
    for (int i = 0; i < fake.animCount; ++i)
        fake.anims[i].halfRate = 7;
    fake.V("Time_nuage_transparent") = 3;
    fake.V("NuageTransparent") = 5;
    fake.V("Action_nuage_bas") = 2;
    pz_dragon_entree();
    for (int frame = 0; frame < 3; ++frame)
        pz_dragon_continue();
    for (int i = 0; i < fake.animCount; ++i)
        EXPECT_EQ(fake.anims[i].halfRate, 7) << i;
    EXPECT_EQ(pz_dragon_phase(), 1);
}

TEST_F(PzDragonTest, AHidingPlaceOutsideTheOrderCountsAsItsStart) {
    for (std::int32_t spoilt : {5, 9, -1, -100000}) {
        pz_dragon_entree();
        fake.V("Perle_cachee") = 0;
        fake.V("Num_sequence_dragon") = spoilt;
        pz_dragon_gere_clic(Zone(3));
        EXPECT_EQ(fake.V("Perle_cachee"), 'A') << spoilt;
        EXPECT_EQ(fake.V("Num_sequence_dragon"), 1) << spoilt;
    }
}

TEST_F(PzDragonTest, AnObjectNotLoadedIsAFatalReport) {
    fake.animCount = 5;
    // Named with its bank when the view left one out.
    for (const char* bank : {"", "spw\\nbA1031000.SPW"}) {
        if (*bank != '\0')
            fake.leftOut[6] = bank;
        try {
            pz_dragon_entree();
            FAIL() << "no report";
        } catch (const pz_testing::PzFatal& fatal) {
            EXPECT_EQ(fatal.what(), std::string("pz_dragon find_idx(6) introuvable") +
                                        (*bank != '\0' ? "; its bank spw\\nbA1031000.SPW was left out" : ""));
        }
    }
}

} // namespace
