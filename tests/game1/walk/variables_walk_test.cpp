// The walk through the views of the puzzles kept in script variables (tools/world1/data/walk-variables.txt),
// end to end as the walk is: from the tower a passage leads into Mysteres.wam, where the ring is turned by
// its turtles, the dowsing rod raised and lowered by the script, the dragon beaten at its clouds, the stars
// set in their pattern, the mandalas laid, the ogham carved and the poet visited; his passage leads into
// Voiles.wam, where the fireflies are lit in the mandalas' order. Checked: the views entered, the puzzles'
// commands in the log, the mandalas' order at the end, the variable dump and the bag, and the raised rod
// against its golden picture (VELKGEN_UPDATE_GOLDEN=1 rewrites it).
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"
#include "tests/game2/core/golden_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using walk_testing::Lines;
using walk_testing::Starting;

constexpr int kFramesEvery = 60;
// The rod raised in CH 41, swinging over the ring.
constexpr int kRodFrame = 721;

std::vector<std::string> Repeated(const std::string& line, int times) {
    return std::vector<std::string>(static_cast<std::size_t>(times), line);
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class VariablesWalkTest : public walk_testing::WalkFixture {};

TEST_F(VariablesWalkTest, EveryPuzzleKeptInScriptVariablesIsSolved) {
    const testing_files::ChildResult result =
        walk_testing::PlayWalk(Folders(), "walk-variables.txt", kFramesEvery);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));

    EXPECT_EQ(
        Starting(log, "------- Warp"),
        (std::vector<std::string>{
            "------- Warp tv0001.hnm ------- chapter 1 --", "------- Warp tv0003.hnm ------- chapter 1 --",
            "------- Warp ch0040.hnm ------- chapter 1 --", "------- Warp ch0041.hnm ------- chapter 1 --",
            "------- Warp ss0031.hnm ------- chapter 1 --", "------- Warp yu0121.hnm ------- chapter 1 --",
            "------- Warp ti0010.hnm ------- chapter 1 --", "------- Warp ir0006.hnm ------- chapter 1 --",
            "------- Warp ir0073.hnm ------- chapter 1 --", "------- Warp sh0001.hnm ------- chapter 1 --"}));
    // The puzzles' commands: three turtle clicks; the five low clouds raised one by one; seven stars put
    // down; six mandalas laid; twelve strokes of the knife; six fireflies lit.
    std::vector<std::string> star = {"interp: SET(pz_etoile_started=1)", "interp: SET(NewSound=115)"};
    std::vector<std::string> stars;
    for (int n = 0; n < 7; ++n)
        stars.insert(stars.end(), star.begin(), star.end());
    EXPECT_EQ(Starting(log, "interp: SET("),
              Joined({Repeated("interp: SET(NewSound=218)", 3),
                      {"interp: SET(NewSound=206)", "interp: SET(NewSound=207)", "interp: SET(NewSound=208)",
                       "interp: SET(NewSound=209)", "interp: SET(NewSound=210)"},
                      stars,
                      Repeated("interp: SET(NewSound=400)", 6),
                      Repeated("interp: SET(newsound=4)", 12),
                      Repeated("interp: SET(NewSound=300)", 6)}));
    // The script's own lines: the rod found and its swing set, then lowered in the dragon's view; the
    // sky's answer; each mandala leaving the bag when laid.
    for (const char* line :
         {"interp: SET (SACADOS=BATON_SOURCE)", "interp: SET (NEARW77=4)", "interp: SET (NEARW77=0)",
          "interp: SET (etoiles_fini=1)", "interp: SET (SACADOS=NOT_MANDALA_CHINE)",
          "interp: SET (SACADOS=NOT_MANDALA_YUCATAN)", "interp: SET (ENABLESUJ=POETE_ASSIS,BONJOUR)"})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
    // Laid CHINE, BATEAU_IR, IRLANDE, BATEAU_CH, BATEAU_YU, YUCATAN: the order of mandalas 4, 6, 5, 1, 3, 2.
    const auto solution = std::find(log.begin(), log.end(), "--- Solution Mandalas ---");
    ASSERT_NE(solution, log.end());
    EXPECT_EQ(std::vector<std::string>(solution + 1, std::min(solution + 8, log.end())),
              (std::vector<std::string>{"Mandala 1 : numero 3", "Mandala 2 : numero 6",
                                        "Mandala 3 : numero 1", "Mandala 4 : numero 2",
                                        "Mandala 5 : numero 5", "Mandala 6 : numero 4", ""}));
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    EXPECT_EQ(Starting(log, "<<< erreur"), walk_testing::FirstWorldWarnings());

    const std::vector<std::string> variables = walk_testing::VariableDumpOfPuzzles(log);
    ASSERT_FALSE(variables.empty());
    EXPECT_EQ(variables, (std::vector<std::string>{"VUE=1",
                                                   "CHAPTER=1",
                                                   "MONDE=1",
                                                   "SUJET=-2",
                                                   "LIMITEANGLEWARPX=-1",
                                                   "LIMITEANGLEWARPY=70",
                                                   "ORDREMANDALA1=2",
                                                   "ORDREMANDALA2=4",
                                                   "ORDREMANDALA3=5",
                                                   "ORDREMANDALA4=3",
                                                   "ORDREMANDALA5=1",
                                                   "ORDREMANDALA6=6",
                                                   "FINPERLE=1",
                                                   "STATE_NUAGES_BAS=5",
                                                   "PERLE_CACHEE=66",
                                                   "NUAGETRANSPARENT=2",
                                                   "ETAT_ETOILE0=60",
                                                   "ETAT_ETOILE2=61",
                                                   "ETAT_ETOILE6=62",
                                                   "ETAT_ETOILE8=63",
                                                   "ETAT_ETOILE11=64",
                                                   "ETAT_ETOILE13=65",
                                                   "ETAT_ETOILE16=66",
                                                   "ETOILES_FINI=1",
                                                   "ETOILES_JUSTFINISHED=1",
                                                   "PZ_ETOILE_STARTED=1",
                                                   "NBLUCIOLEALLUMED=6",
                                                   "PUZZLE_LUCIOLES_FINI=1",
                                                   "NBMANDALAPOSED=6",
                                                   "FINOGHAM=1"}));
    // The bag: the rod, lowered but kept, and the knife; the stars went onto the sky and the mandalas onto
    // their places.
    const auto objects = std::find(log.begin(), log.end(), "---- Objets ----");
    ASSERT_NE(objects, log.end());
    EXPECT_EQ(std::vector<std::string>(objects + 1, std::min(objects + 4, log.end())),
              (std::vector<std::string>{"nbobjtotal=2", "*BATON_SOURCE (monde 1, spr 11)",
                                        "*COUTEAU_AILILL (monde 1, spr 13)"}));

    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", kRodFrame);
    testing_golden::RgbPicture picture;
    ASSERT_TRUE(testing_golden::ReadPng((frames_ / name).string(), picture)) << name;
    EXPECT_EQ(testing_golden::CompareWithGolden(picture,
                                                std::string(VELKGEN_GOLDEN_DIR) + "/variables-walk-" + name),
              "")
        << "the rod raised over the ring";
}

} // namespace
