// The mandalas and the fireflies together on the fake: a table of laying orders and lit fireflies, the
// warning of a zone outside 1-6, and the exit log byte for byte.
#include "tests/game1/puzzles/pz_fake.h"

namespace {

constexpr const char* kObjects[7] = {"",
                                     "MANDALA_BATEAU_IR",
                                     "MANDALA_BATEAU_CH",
                                     "MANDALA_BATEAU_YU",
                                     "MANDALA_IRLANDE",
                                     "MANDALA_CHINE",
                                     "MANDALA_YUCATAN"};
constexpr const char* kZones[7] = {"",         "ZONE_IRB", "ZONE_CHB", "ZONE_YUB",
                                   "ZONE_IRA", "ZONE_CHA", "ZONE_YUA"};

// The fixture builds two views: view 10, where mandalas are laid, and view 1, where fireflies are
// lit. Lay and Light each drive one click handler, and the game variables of the fake carry the
// state between them: OrdreMandala1 to 6 keep each mandala's place in the laying order, and the
// counters tell how far the player has come. In both kObjects and kZones index 0 is a filler, so
// mandala k belongs in zone k.
class PzLuciolesTest : public pz_testing::PzTest {
protected:
    void SetUp() override {
        PzTest::SetUp();
        fake.Def(kPzDefObjet, "RIEN");
        for (int k = 1; k <= 6; ++k)
            fake.Def(kPzDefObjet, kObjects[k]);
        std::string scene = "lieu TI 1\nvue TI0010 10 0 0 0\n";
        for (int k = 1; k <= 6; ++k)
            scene += "zclic 3 " + std::to_string(k) + " " + kZones[k] + "\n";
        // Zone 7 has the name of zone 4 in lower case, to check that names are compared with their
        // case. View 1 follows, with a seventh firefly that is outside the valid range.
        scene += "zclic 3 7 zone_ira\nlieu SH 2\nvue SH0001 1 0 0 0\n";
        for (int n = 1; n <= 7; ++n)
            scene += "zclic 1 " + std::to_string(n) + " luciole" + std::to_string(n) + "\n";
        // The link shares number 3 with a firefly and differs from it by its type, 2.
        scene += "zclic 2 3 lien\nend\n";
        LoadScene(scene, 10);
    }
    // Puts the mandala straight into the hand, without a pick-up, then clicks. The numbers 1 to 7
    // occur in both views, so the view is entered before the zone is chosen.
    void Lay(int mandala, int zone) {
        Enter(10);
        fake.V("ObjetEnMain") = fake.DefName_GetIdName(kPzDefObjet, kObjects[mandala]);
        pz_mandala_gere_clic(Zone(zone));
    }
    void Light(int zone) {
        Enter(1);
        pz_lucioles_gere_clic(Zone(zone));
    }
};

TEST_F(PzLuciolesTest, TheFirefliesRepeatTheLayingOrder) {
    // Firefly n stands for mandala 4, 1, 2, 5, 3, 6.
    const struct {
        // Only the sixth lit firefly settles the result in these rows. In the last row mandala 4
        // is laid fifth, yet firefly 1, which stands for it, is lit first; the row is still solved
        // because firefly 6 comes last and mandala 6 was laid sixth.
        std::vector<int> laid; // mandalas in laying order
        std::vector<int> lit;  // fireflies in lighting order
        bool solved;
    } cases[] = {
        {{1, 2, 3, 4, 5, 6}, {2, 3, 5, 1, 4, 6}, true},
        {{1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}, false}, // the sixth lit is zone 1, mandala 4, laid fourth
        {{6, 5, 4, 3, 2, 1}, {1, 1, 1, 1, 1, 6}, false}, // mandala 6 was laid first
        {{6, 5, 4, 3, 2, 1}, {6, 6, 6, 6, 6, 2}, true},  // zone 2 is mandala 1, laid sixth
        {{5, 1, 2, 3, 4, 6}, {1, 2, 3, 4, 5, 6}, true},
    };
    for (const auto& c : cases) {
        // The counters and the solved mark live in the variables, so without this a row would
        // start from the counts of the row before.
        fake.vars.clear();
        fake.log.clear();
        for (std::size_t i = 0; i < c.laid.size(); ++i)
            Lay(c.laid[i], c.laid[i]);
        // The order counts from 1: with 6 laid first, OrdreMandala6 is 1 and OrdreMandala1 is 6.
        for (std::size_t i = 0; i < c.laid.size(); ++i)
            EXPECT_EQ(fake.V("OrdreMandala" + std::to_string(c.laid[i])), static_cast<int>(i) + 1);
        EXPECT_EQ(fake.V("NbMandalaPosed"), 6);
        for (int zone : c.lit)
            Light(zone);
        EXPECT_EQ(fake.V("NbLucioleAllumed"), 6);
        EXPECT_EQ(fake.V("Puzzle_Lucioles_Fini"), c.solved ? 1 : 0);
        EXPECT_EQ(fake.With("cmd (NewSound=400)").size(), 6u);
        EXPECT_EQ(fake.With("cmd (NewSound=300)").size(), 6u);
        EXPECT_EQ(fake.With("deltas").size(), 6u);
    }
}

TEST_F(PzLuciolesTest, TheFirstTwoLaidAndTheWrongZones) {
    // The number stored is the turn, not the mandala: 5 goes down first and gets 1.
    Lay(5, 5);
    Lay(1, 1);
    EXPECT_EQ(fake.V("OrdreMandala5"), 1);
    EXPECT_EQ(fake.V("OrdreMandala1"), 2);
    // Another mandala's zone, or a zone whose name differs in case, changes nothing.
    fake.Take();
    Lay(2, 3);
    Lay(4, 7);
    EXPECT_TRUE(fake.With("cmd ").empty());
    EXPECT_EQ(fake.V("NbMandalaPosed"), 2);
    EXPECT_EQ(fake.V("OrdreMandala2"), 0);
    EXPECT_EQ(fake.V("OrdreMandala4"), 0);
}

TEST_F(PzLuciolesTest, AFireflyOutsideOneToSixWarnsAndANavigationLinkChangesNothing) {
    // One step before the end: five fireflies are lit and mandala 6 was laid sixth, so one more
    // valid click on firefly 6 solves it.
    fake.V("OrdreMandala6") = 6;
    fake.V("NbLucioleAllumed") = 5;
    Light(7);
    EXPECT_EQ(fake.Take(),
              (std::vector<std::string>{"warning pz_lucioles_gere_clic(): zone_clicked->numero=7",
                                        "cmd (NewSound=300)"}));
    EXPECT_EQ(fake.V("NbLucioleAllumed"), 5);
    // The link is found by its type, since its number also belongs to a firefly.
    for (zclic* zone = fake.current->zones.first; zone != nullptr; zone = zone->next)
        if (zone->type == 2)
            pz_lucioles_gere_clic(zone);
    EXPECT_TRUE(fake.Take().empty());
    // This solves the puzzle only if the count is still 5, so neither click before it was counted.
    Light(6);
    EXPECT_EQ(fake.V("Puzzle_Lucioles_Fini"), 1);
}

TEST_F(PzLuciolesTest, TheExitLog) {
    const struct {
        std::vector<int> order; // OrdreMandala1-6
        std::vector<std::string> lines;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0},
         {"log --- Solution Mandalas ---", "log Mandala 1 : numero 0", "log Mandala 2 : numero 0",
          "log Mandala 3 : numero 0", "log Mandala 4 : numero 0", "log Mandala 5 : numero 0",
          "log Mandala 6 : numero 0", "log "}},
        {{1, 2, 3, 4, 5, 6},
         {"log --- Solution Mandalas ---", "log Mandala 1 : numero 4", "log Mandala 2 : numero 6",
          "log Mandala 3 : numero 5", "log Mandala 4 : numero 1", "log Mandala 5 : numero 3",
          "log Mandala 6 : numero 2", "log "}},
    };
    for (const auto& c : cases) {
        for (int k = 1; k <= 6; ++k)
            fake.V("OrdreMandala" + std::to_string(k)) = c.order[static_cast<std::size_t>(k - 1)];
        fake.Take();
        pz_mandala_log();
        EXPECT_EQ(fake.Take(), c.lines);
    }
}

} // namespace
