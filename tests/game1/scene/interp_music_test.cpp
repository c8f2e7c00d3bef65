// The music script: its entries, the draws that avoid the music that plays, and the callback.
#include "tests/game1/scene/interp_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

namespace {

using interp_testing::InterpTest;

// Writes the music script straight into the interpreter's buffer and draws from it, with the
// recorder's answers saying which music and mark play at the moment.
class MusicTest : public InterpTest {
protected:
    void Script(const std::string& text) {
        // snprintf cuts a text that is too long and still ends it with a zero.
        // TheCallbackAndItsEdges relies on that cut.
        std::snprintf(Interp_MusikScript, sizeof Interp_MusikScript, "%s", text.c_str());
    }
    std::tuple<int, int, int> Select() {
        // None of the scripts can give -9, so an output that was not written shows up in the
        // comparison.
        int music = -9, mark = -9, loops = -9, count = 0;
        EXPECT_TRUE(Interp_SelectMusic(&music, &mark, &loops, &count));
        return {music, mark, loops};
    }
};

TEST_F(MusicTest, EntriesOfAScript) {
    // The list runs from '=' to ')', so 99 is not an entry. A number after '-' is the mark and one
    // after '*' the loops; left out, they come back as -1 and 0.
    Script("=12 14-3 20*2) 99");
    std::set<std::tuple<int, int, int>> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(Select());
    EXPECT_EQ(seen, (std::set<std::tuple<int, int, int>>{{12, -1, 0}, {14, 3, 0}, {20, -1, 2}}));

    Script("=7-2*3)");
    EXPECT_EQ(Select(), std::make_tuple(7, 2, 3));

    const char* text = "ab 42 \t-5";
    const char* p = text;
    // Letters and blanks before the number are skipped, and so are the blanks after it, which
    // leaves the pointer on the '-' that tells what follows.
    EXPECT_EQ(Interp_NextNumber(&p, text + std::strlen(text)), 42);
    EXPECT_EQ(*p, '-');
    const char* cr = "x\r5";
    p = cr;
    // A carriage return ends the search, so the 5 behind it is not found and the result is 0.
    EXPECT_EQ(Interp_NextNumber(&p, cr + 3), 0);
}

TEST_F(MusicTest, TwoEntriesChangeMusicEightyFiveTimesInAHundred) {
    Script("=5 7)");
    Answers().currentMusic = 5;
    int changes = 0;
    constexpr int kDraws = 10000;
    for (int i = 0; i < kDraws; ++i)
        changes += std::get<0>(Select()) == 7;
    // Four standard deviations of the binomial around 8,500.
    const double sigma = std::sqrt(kDraws * 0.85 * 0.15);
    // Sigma is about 35.7 here, so between 8,358 and 8,642 changes pass.
    EXPECT_NEAR(changes, 8500, 4 * sigma);

    // Neither plays: each as often.
    Answers().currentMusic = 3;
    int fives = 0;
    for (int i = 0; i < kDraws; ++i)
        fives += std::get<0>(Select()) == 5;
    EXPECT_NEAR(fives, 5000, 4 * std::sqrt(kDraws * 0.25));
}

TEST_F(MusicTest, TwoEntriesOfOneMusicAreToldByTheMark) {
    Script("=5-1 5-4)");
    // Both entries name the music that plays, so the mark decides: 4 is playing, and the entry
    // with mark 1 counts as the change. About 850 of 1000 draws should give it, and the bounds
    // leave 70 on either side.
    Answers().currentMusic = 5;
    Answers().currentMark = 4;
    int first = 0;
    for (int i = 0; i < 1000; ++i)
        first += std::get<1>(Select()) == 1;
    EXPECT_GT(first, 780);
    EXPECT_LT(first, 920);
}

TEST_F(MusicTest, ThreeOrMoreDrawAtMostTenTimes) {
    Script("=4 4 4)");
    Answers().currentMusic = 4;
    platform::ProcessRandom().Seed(77);
    Select();
    // Every entry is the music that plays, so no draw can avoid it and the limit of ten is
    // reached. A second generator with the same seed, moved on ten steps, must then agree on the
    // next number; one draw more or less would break that.
    platform::GameRandom expected(77);
    for (int i = 0; i < 10; ++i)
        expected.Next();
    EXPECT_EQ(platform::ProcessRandom().Next(), expected.Next());

    Script("=4 6 8)");
    for (int i = 0; i < 300; ++i)
        EXPECT_NE(std::get<0>(Select()), 4);
}

TEST_F(MusicTest, TheCallbackAndItsEdges) {
    char name[kInterpMusicNameSize];
    int mark = -9, loops = -9;
    Script("=3-7*2)");
    EXPECT_EQ(Interp_MusicChoice(name, &mark, &loops), 3);
    EXPECT_STREQ(name, "muzik03.apc");
    EXPECT_EQ(mark, 0); // one entry starts over from its beginning
    EXPECT_EQ(loops, 2);

    // While a disc is awaited the script is not consulted: the music that plays is named again,
    // with mark and loops at 0.
    Answers().waitingForDisc = true;
    Answers().currentMusic = 11;
    EXPECT_EQ(Interp_MusicChoice(name, &mark, &loops), 11);
    EXPECT_STREQ(name, "muzik11.apc");
    EXPECT_EQ(mark, 0);
    EXPECT_EQ(loops, 0);
    Answers().waitingForDisc = false;

    // A list without a number gives music 0 and a report. Both calls draw from it, hence two
    // reports, and nothing is played.
    Script("=)");
    EXPECT_EQ(Interp_MusicChoice(name, &mark, &loops), 0);
    Interp_PlayScriptMusic();
    EXPECT_TRUE(Calls().empty());
    const std::vector<std::string> reports = Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("Interp_SelectMusic(=)) nb_mus=0"), std::string::npos);

    // The text is 257 characters long. The 255 that fit are the '=' and 127 times "1 ", so the
    // list also ends without its ')'.
    std::string many = "=";
    for (int i = 0; i < 128; ++i)
        many += "1 ";
    Script(many); // 127 entries fit the 255 characters
    int music = 0, count = 0;
    EXPECT_TRUE(Interp_SelectMusic(&music, &mark, &loops, &count));
    EXPECT_EQ(count, 127);
    EXPECT_EQ(Fatals(), 0);
}

TEST_F(MusicTest, StartMusikPlaysAnEntryAndLogsIt) {
    // Empties the log first, so that the count of 1 below covers this command alone.
    NewLogLines();
    RunOneCommand("(STARTMUSIK=8-2*4)");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"playMusic 8 2 4", "setClickFlag 0"}));
    EXPECT_EQ(LogWith("Interp_SelectMusic() : mus 8, marque 2, loop 4").size(), 1u);

    // A chapter's music command without a music is told with its line.
    ASSERT_TRUE(Load(1, "/1\n/con (VUE=0)\n/set (STARTMUSIK=x)\n"));
    Reports();
    CtrlScenarIN();
    EXPECT_THAT(Reports(), testing::Contains(testing::EndsWith(
                               "nb_mus=0 (scenar\\chapi001.con, ligne 3)")));
}

} // namespace
