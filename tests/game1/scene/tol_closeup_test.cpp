// Object close-ups: the forms and the fan of the labyrinth, the ring, the shaman balls pointed at their
// zones, and the hand given back on the click that closes them.
#include "engine/base/memory.h"
#include "tests/game1/scene/gameplay_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using gameplay_testing::GameplayTest;

// The numbers the tests hand to TolCloseUp_Open. Forms 4, 5 and 6 draw the first one, two and
// three tries over the picture the empty form shows alone; number 0 opens nothing.
constexpr std::int32_t kFormEmpty = 3, kForm1 = 4, kForm2 = 5, kForm3 = 6, kFan = 7, kRing = 8, kBallIr = 10;

class TolCloseUpTest : public GameplayTest {
protected:
    // Taken once before the draw to drop the lines that earlier calls left, so that the lines
    // returned are those of this draw alone.
    std::vector<std::string> Draw() {
        drawn_.Take();
        TolCloseUp_Draw();
        return drawn_.Take();
    }
    // The close-up's bank is the only one named "bank" in the lines: give it its name.
    std::vector<std::string> Named(std::vector<std::string> lines, const std::string& name) {
        // The search finds the space before the word, so the four letters replaced start at `at +
        // 1`: "sprite bank 7 320 240 0" becomes "sprite form.spr 7 320 240 0". A line without the
        // word stays as it is and still shows up in the comparison.
        for (std::string& line : lines) {
            const std::size_t at = line.find(" bank ");
            if (at != std::string::npos)
                line.replace(at + 1, 4, name);
        }
        return lines;
    }
};

TEST_F(TolCloseUpTest, TheFanShowsTheSolution) {
    // Solution 4 draws the fan, picture 7, and over it the symbols 1, 3 and 4 from left to right.
    // The order of the lines is part of the check, because the fan must lie under its symbols.
    V("soluce_laby") = 4;
    TolCloseUp_Open(kFan);
    EXPECT_TRUE(TolCloseUp_IsOpen());
    EXPECT_TRUE(TolCloseUp_IsShown());
    EXPECT_EQ(Named(Draw(), "form.spr"),
              (std::vector<std::string>{"sprite form.spr 7 320 240 0", "sprite form.spr 1 190 190 0",
                                        "sprite form.spr 3 320 140 0", "sprite form.spr 4 450 190 0"}));
    EXPECT_THAT(Reports(), testing::IsEmpty());

    // The close-up is still open: the draw reads the variable anew. A solution of 0 is reported
    // and replaced by 1 in the variable itself, and three symbols are drawn all the same.
    V("soluce_laby") = 0;
    EXPECT_EQ(Named(Draw(), "form.spr"),
              (std::vector<std::string>{"sprite form.spr 7 320 240 0", "sprite form.spr 4 190 190 0",
                                        "sprite form.spr 1 320 140 0", "sprite form.spr 5 450 190 0"}));
    EXPECT_THAT(Reports(), testing::ElementsAre("erreur: BigObj_Gestion() : soluce=0!!"));
    EXPECT_EQ(V("soluce_laby"), 1);
}

TEST_F(TolCloseUpTest, TheFormsShowTheTries) {
    // A try's value is not its picture's number: 5 draws picture 6 and 2 draws picture 3, while 0
    // draws picture 0. The second "sprite form.spr 0 320 240 0" of form 2 is therefore the second
    // try, not the form drawn again.
    V("essai_laby1") = 5;
    V("essai_laby2") = 0;
    V("essai_laby3") = 2;
    const struct {
        std::int32_t object;
        std::vector<std::string> drawn;
    } cases[] = {
        {kFormEmpty, {"sprite form.spr 0 320 240 0"}},
        {kForm1, {"sprite form.spr 0 320 240 0", "sprite form.spr 6 320 120 0"}},
        {kForm2,
         {"sprite form.spr 0 320 240 0", "sprite form.spr 6 320 120 0", "sprite form.spr 0 320 240 0"}},
        {kForm3,
         {"sprite form.spr 0 320 240 0", "sprite form.spr 6 320 120 0", "sprite form.spr 0 320 240 0",
          "sprite form.spr 3 320 360 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        TolCloseUp_Open(c.object);
        EXPECT_EQ(Named(Draw(), "form.spr"), c.drawn);
        TolCloseUp_Close();
    }
    // Tries outside the seven symbols draw nothing.
    V("essai_laby1") = 7;
    // The values lie just past each end of 0 to 6. The third try still holds 2 and is drawn, so a
    // bad try is passed over without stopping those after it.
    V("essai_laby2") = -1;
    TolCloseUp_Open(kForm3);
    EXPECT_EQ(Named(Draw(), "form.spr"),
              (std::vector<std::string>{"sprite form.spr 0 320 240 0", "sprite form.spr 3 320 360 0"}));
    TolCloseUp_Close();
}

TEST_F(TolCloseUpTest, AClickGivesTheHandBack) {
    // Either button must close the close-up, and each round starts from an empty hand.
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right);
        PrendObjEnMain("Lampe");
        // The cursor gets a bank and a picture of its own here, so that their return can be told
        // from the cursor the close-up puts up in between.
        Velkgen::TolSpr_set_curseur(Inventaire_GetObjectBank(), 7);
        TolCloseUp_Open(kRing);
        // Opening empties the hand, in the script's variable and in the sprite module alike, and
        // what was held has to be kept for the closing.
        EXPECT_EQ(V("OBJETENMAIN"), 0);
        EXPECT_EQ(Velkgen::TolSpr_get_objetenmain_bank(), nullptr);
        EXPECT_EQ(Velkgen::TolSpr_get_curseur_num(), kTolCloseUpCursor);
        EXPECT_EQ(Velkgen::TolSpr_get_curseur_bank(), gameplay_testing::g_interfaceBank);
        TolCloseUp_continue(); // no click: stays
        EXPECT_TRUE(TolCloseUp_IsOpen());
        (right ? TolMouse_RightFlag : TolMouse_ClicFlag) = 1;
        TolCloseUp_continue();
        EXPECT_FALSE(TolCloseUp_IsOpen());
        EXPECT_FALSE(TolCloseUp_IsShown());
        EXPECT_EQ(V("OBJETENMAIN"), 1);
        EXPECT_EQ(Velkgen::TolSpr_get_objetenmain_num(), 7);
        EXPECT_EQ(Velkgen::TolSpr_get_objetenmain_bank(), Inventaire_GetObjectBank());
        EXPECT_EQ(Velkgen::TolSpr_get_curseur_num(), 7);
        EXPECT_EQ(Velkgen::TolSpr_get_curseur_bank(), Inventaire_GetObjectBank());
        // The click is used up by the closing; a flag left at 1 would count as a click for
        // whatever reads it next.
        EXPECT_EQ(TolMouse_ClicFlag, 0);
        EXPECT_EQ(TolMouse_RightFlag, 0);
        // Takes away the object that OBJETENMAIN names, so that the second round can take it up
        // afresh.
        Inventaire_RemoveObjEnMain_id(1);
    }
    // Other objects open nothing.
    TolCloseUp_Open(0);
    EXPECT_FALSE(TolCloseUp_IsOpen());
}

TEST_F(TolCloseUpTest, TheRingOverAFormFreesTheForms) {
    // Counted before the first opening. The ring is opened with no close in between, so one close
    // must be enough to bring the count back: the forms' memory has to go when the ring takes
    // their place.
    const std::int32_t before = mem_GetCounters().allocations;
    TolCloseUp_Open(kForm1);
    TolCloseUp_Open(kRing);
    EXPECT_TRUE(TolCloseUp_IsShown());
    EXPECT_EQ(Named(Draw(), "anneau.spr"), std::vector<std::string>{"sprite anneau.spr 0 320 240 0"});
    TolCloseUp_Close();
    EXPECT_EQ(mem_GetCounters().allocations, before);
    EXPECT_THAT(Reports(), testing::IsEmpty());
}

TEST_F(TolCloseUpTest, ABallAnimatesAtItsZoneAndStartsTheJourney) {
    // The zone is named in capitals while the ball's is "Porte", so the match must ignore case.
    // Both zones are locals, and the global pointer to them has to be cleared before the test
    // ends.
    zclic porte{};
    std::strcpy(porte.name, "PORTE");
    zclic autel{};
    std::strcpy(autel.name, "Autel");
    TolCloseUp_Open(kBallIr); // reacts at "Porte"
    EXPECT_TRUE(TolCloseUp_IsOpen());
    EXPECT_FALSE(TolCloseUp_IsShown()); // the camera still turns
    EXPECT_EQ(TolCloseUp_GetBallFrameCount(), 3);
    TolWarp_ZoneUnderCursor = &porte;
    std::vector<int> frames;
    for (int i = 0; i < 4; ++i) {
        TolCloseUp_continue();
        frames.push_back(TolCloseUp_GetBallFrame());
    }
    // The frame moves on before it is read, and wraps at the count of 3: from 0 it goes to 1, 2, 0
    // and 1.
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(Named(Draw(), "boule.spr"), std::vector<std::string>{"centre boule.spr 1 320 240 0"});
    // Over another zone, or over none, the ball falls back to frame 0 at once.
    TolWarp_ZoneUnderCursor = &autel;
    TolCloseUp_continue();
    EXPECT_EQ(TolCloseUp_GetBallFrame(), 0);
    TolWarp_ZoneUnderCursor = nullptr;
    TolCloseUp_continue();
    EXPECT_EQ(TolCloseUp_GetBallFrame(), 0);

    // A click away from the zone closes it: the journey is off.
    V("SpaceTravel") = 5;
    TolMouse_ClicFlag = 1;
    TolCloseUp_continue();
    EXPECT_FALSE(TolCloseUp_IsOpen());
    EXPECT_EQ(V("SpaceTravel"), 0);

    // A click at the zone starts it.
    TolCloseUp_Open(kBallIr);
    TolWarp_ZoneUnderCursor = &porte;
    TolMouse_ClicFlag = 1;
    TolCloseUp_continue();
    EXPECT_FALSE(TolCloseUp_IsOpen());
    EXPECT_EQ(V("SpaceTravel"), 1);
    TolWarp_ZoneUnderCursor = nullptr;
}

} // namespace
