// The walks through the views of the puzzles kept in script variables, end to end as a player plays them.
// tools/world1/data/walk-variables.txt: from the tower a passage leads into Mysteres.wam, where the ring is
// turned by its turtles, the dowsing rod raised and lowered by the script, the dragon beaten at its clouds,
// the stars set in their pattern and the mandalas laid. tools/world1/data/walk-poet.txt, from a save in
// front of the ogham stone as the first walk leaves the game: the ogham carved and the poet's blackbird
// played to its end; his passage leads into Voiles.wam, where the fireflies are lit in the mandalas' order.
// Checked: the views entered, the puzzles' commands in the log, the mandalas' order at the end, the
// blackbird's songs loaded and heard, its answers heard, the variable dump and the bag, and the raised rod
// and the song icons against their golden pictures (VELKGEN_UPDATE_GOLDEN=1 rewrites them).
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"
#include "tests/game2/core/golden_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using walk_testing::Lines;
using walk_testing::Repeated;
using walk_testing::Starting;

constexpr int kVariablesFramesEvery = 60;
// The rod raised in CH 41, swinging over the ring.
constexpr int kRodFrame = 721;
// The blackbird's song icons in place of the poet's subjects, in the last turn.
constexpr int kSongIconsFrame = 2041;
// The walk's date, from which the game's generator, and so the blackbird's songs, are drawn.
constexpr const char* kDate = "2026-12-13 11:00:00";

// The blackbird's turns as the input file plays them: when each starts (the click on the poet), the icon
// pointed at first and the icon chosen. A turn's first icon is pointed at 4.3 seconds after its start,
// the chosen one 4.9 seconds after it, and the choice is clicked at 5.5 seconds.
struct BlackbirdTurn {
    double start;
    int heard;
    int chosen;
};
constexpr BlackbirdTurn kTurns[] = {{13.09, 0, 3}, {19.09, 2, 1}, {25.09, 4, 1}, {31.09, 3, 1}};
constexpr double kHeardAt = 4.3, kChosenAt = 4.9, kClickAt = 5.5, kTurnEnd = 6.0;

// The recorded sound's left channel at its rate (22050 Hz stereo, 16 bits).
struct Recording {
    std::vector<std::int16_t> left;
    int rate = 22050;
};

Recording ReadRecording(const std::string& wav) {
    const std::vector<std::int16_t> samples = walk_testing::WavSamples(wav);
    Recording r;
    for (std::size_t i = 0; i < samples.size(); i += 2)
        r.left.push_back(samples[i]);
    return r;
}

// The loudest an eighth of a second between from and to (seconds) holds of one frequency: the Goertzel
// amplitude of each window, a 64th of a second apart.
double Loudest(const Recording& r, double from, double to, double hz) {
    const std::size_t window = static_cast<std::size_t>(r.rate / 8);
    const double c = 2 * std::cos(2 * M_PI * hz / r.rate);
    double loudest = 0;
    for (auto start = static_cast<std::size_t>(from * r.rate);
         start + window <= std::min(r.left.size(), static_cast<std::size_t>(to * r.rate));
         start += static_cast<std::size_t>(r.rate / 64)) {
        double s1 = 0, s2 = 0;
        for (std::size_t i = start; i < start + window; ++i) {
            const double s0 = r.left[i] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        loudest = std::max(loudest, std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / window);
    }
    return loudest;
}

// Song n of the world: three eighths of a second, the first and last at 1000 + 100n Hz, the middle one
// at 1400 - 50n Hz.
bool SongHeard(const Recording& r, double from, double to, int song) {
    constexpr double kHeard = 2000;
    return Loudest(r, from, to, 1000.0 + 100 * song) > kHeard &&
           Loudest(r, from, to, 1400.0 - 50 * song) > kHeard;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class VariablesWalkTest : public walk_testing::WalkFixture {
protected:
    void ExpectGolden(int frame, const char* what) {
        testing_golden::RgbPicture picture;
        ASSERT_TRUE(testing_golden::ReadPng((frames_ / walk_testing::FrameName(frame)).string(), picture))
            << walk_testing::FrameName(frame);
        EXPECT_EQ(testing_golden::CompareWithGolden(picture, std::string(VELKGEN_GOLDEN_DIR) +
                                                                 "/variables-walk-" +
                                                                 walk_testing::FrameName(frame)),
                  "")
            << what;
    }
};

TEST_F(VariablesWalkTest, TheRingTheRodTheDragonTheStarsAndTheMandalasAreSolved) {
    const testing_files::ChildResult result = walk_testing::PlayWalk(
        Folders(), "walk-variables.txt", kVariablesFramesEvery, {{"VELKGEN_DATE", kDate}});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));

    EXPECT_EQ(
        Starting(log, "------- Warp"),
        (std::vector<std::string>{
            "------- Warp tv0001.hnm ------- chapter 1 --", "------- Warp tv0003.hnm ------- chapter 1 --",
            "------- Warp ch0040.hnm ------- chapter 1 --", "------- Warp ch0041.hnm ------- chapter 1 --",
            "------- Warp ss0031.hnm ------- chapter 1 --", "------- Warp yu0121.hnm ------- chapter 1 --",
            "------- Warp ti0010.hnm ------- chapter 1 --"}));
    // The puzzles' commands: three turtle clicks; the five low clouds raised one by one; seven stars put
    // down; six mandalas laid.
    std::vector<std::string> star = {"interp: SET(pz_etoile_started=1)", "interp: SET(NewSound=115)"};
    std::vector<std::string> stars;
    for (int n = 0; n < 7; ++n)
        stars.insert(stars.end(), star.begin(), star.end());
    EXPECT_EQ(Starting(log, "interp: SET("),
              Joined({Repeated("interp: SET(NewSound=218)", 3),
                      {"interp: SET(NewSound=206)", "interp: SET(NewSound=207)", "interp: SET(NewSound=208)",
                       "interp: SET(NewSound=209)", "interp: SET(NewSound=210)"},
                      stars,
                      Repeated("interp: SET(NewSound=400)", 6)}));
    // The script's own lines: the rod found and its swing set, then lowered in the dragon's view; the
    // sky's answer; each mandala leaving the bag when laid.
    for (const char* line :
         {"interp: SET (SACADOS=BATON_SOURCE)", "interp: SET (NEARW77=4)", "interp: SET (NEARW77=0)",
          "interp: SET (etoiles_fini=1)", "interp: SET (SACADOS=NOT_MANDALA_CHINE)",
          "interp: SET (SACADOS=NOT_MANDALA_YUCATAN)"})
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
    EXPECT_EQ(variables, (std::vector<std::string>{"VUE=10",
                                                   "LASTVUE=121",
                                                   "CHAPTER=1",
                                                   "MONDE=1",
                                                   "OBJETENMAIN=79",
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
                                                   "NBMANDALAPOSED=6"}));
    // The bag: the rod, lowered but kept, and the knife; the stars went onto the sky and the mandalas onto
    // their places.
    EXPECT_EQ(walk_testing::Bag(log),
              (std::vector<std::string>{"nbobjtotal=2", "*BATON_SOURCE (monde 1, spr 11)",
                                        "*COUTEAU_AILILL (monde 1, spr 13)"}));
    ExpectGolden(kRodFrame, "the rod raised over the ring");
}

class PoetWalkTest : public VariablesWalkTest {};

TEST_F(PoetWalkTest, TheOghamStoneTheBlackbirdAndTheFirefliesAreSolved) {
    // The save of the first walk's end, in front of the ogham stone: the rod lowered, the mandalas laid.
    walk_testing::WriteSave(work_, walk_testing::AtTheOghamStone());
    const testing_files::ChildResult result =
        walk_testing::PlayWalk(Folders(), "walk-poet.txt", kVariablesFramesEvery, {{"VELKGEN_DATE", kDate}});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));

    EXPECT_EQ(Starting(log, "------- Warp"),
              (std::vector<std::string>{"------- Warp ir0006.hnm ------- chapter 1 --",
                                        "------- Warp ir0073.hnm ------- chapter 1 --",
                                        "------- Warp sh0001.hnm ------- chapter 1 --"}));
    // The puzzles' commands: twelve strokes of the knife; the poet's four dialogues; six fireflies lit.
    EXPECT_EQ(Starting(log, "interp: SET("),
              Joined({Repeated("interp: SET(newsound=4)", 12), Repeated("interp: SET(dial=94)", 4),
                      Repeated("interp: SET(NewSound=300)", 6)}));
    EXPECT_NE(std::find(log.begin(), log.end(), "interp: SET (ENABLESUJ=POETE_ASSIS,BONJOUR,MERLE,CHANT)"),
              log.end());
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    EXPECT_EQ(Starting(log, "<<< erreur"), walk_testing::FirstWorldWarnings());

    const std::vector<std::string> variables = walk_testing::VariableDumpOfPuzzles(log);
    ASSERT_FALSE(variables.empty());
    EXPECT_EQ(variables, (std::vector<std::string>{
                             "VUE=1", "CHAPTER=1", "MONDE=1", "SUJET=-2", "LIMITEANGLEWARPX=-1",
                             "LIMITEANGLEWARPY=70", "ORDREMANDALA1=2", "ORDREMANDALA2=4", "ORDREMANDALA3=5",
                             "ORDREMANDALA4=3", "ORDREMANDALA5=1", "ORDREMANDALA6=6", "NBLUCIOLEALLUMED=6",
                             "PUZZLE_LUCIOLES_FINI=1", "NBMANDALAPOSED=6", "FINMERLE=1", "FINOGHAM=1"}));
    EXPECT_EQ(walk_testing::Bag(log),
              (std::vector<std::string>{"nbobjtotal=2", "*BATON_SOURCE (monde 1, spr 11)",
                                        "*COUTEAU_AILILL (monde 1, spr 13)"}));

    // The blackbird: each turn loads the five songs drawn on entry, in their order, and its dialogue
    // (89 + the right song) tells which icon is right; the walk chose a wrong icon first, then right ones.
    std::vector<std::string> loads;
    for (const std::string& line : log) {
        const std::size_t at = line.find("\\apc\\merle");
        if (line.rfind("TOL OPEN R (", 0) == 0 && at != std::string::npos &&
            line.compare(at + 10, 1, "b") != 0 && line.compare(at + 10, 1, "m") != 0)
            loads.push_back(line.substr(at + 5, line.find(')') - at - 5));
    }
    ASSERT_EQ(loads.size(), 5u * std::size(kTurns));
    std::vector<int> songs;
    for (std::size_t i = 0; i < 5; ++i)
        songs.push_back(std::atoi(loads[i].c_str() + 5));
    for (std::size_t i = 5; i < loads.size(); ++i)
        EXPECT_EQ(loads[i], loads[i % 5]) << "every turn plays the songs drawn on entry";
    const std::vector<std::string> dialogues = Starting(log, "interp: SET(dial=");
    ASSERT_EQ(dialogues.size(), std::size(kTurns));
    const Recording sound = ReadRecording(testing_files::ReadFile(folder_.Path() / "sound.wav"));
    for (std::size_t turn = 0; turn < std::size(kTurns); ++turn) {
        SCOPED_TRACE("turn " + std::to_string(turn));
        const BlackbirdTurn& t = kTurns[turn];
        const int told = std::atoi(dialogues[turn].c_str() + 17) - 89;
        const auto right = std::find(songs.begin(), songs.end(), told);
        ASSERT_NE(right, songs.end()) << dialogues[turn];
        EXPECT_EQ(right - songs.begin() == t.chosen, turn > 0) << "the walk's choice against the dialogue";
        // The songs pointed at, heard on voice 2; then the answer: "merleb.apc" (523, 659, 784 Hz) for a
        // right choice, "merlem.apc" (300, 200 Hz) for a wrong one.
        EXPECT_TRUE(SongHeard(sound, t.start + kHeardAt, t.start + kChosenAt, songs[t.heard]));
        EXPECT_TRUE(SongHeard(sound, t.start + kChosenAt, t.start + kClickAt, songs[t.chosen]));
        const double from = t.start + kClickAt, to = t.start + kTurnEnd;
        const bool rightHeard = Loudest(sound, from, to, 659) > 2000 && Loudest(sound, from, to, 784) > 2000;
        const bool wrongHeard = Loudest(sound, from, to, 300) > 2000 && Loudest(sound, from, to, 200) > 2000;
        EXPECT_EQ(rightHeard, turn > 0);
        EXPECT_EQ(wrongHeard, turn == 0);
    }

    ExpectGolden(kSongIconsFrame, "the blackbird's song icons");
}

} // namespace
