// The dowsing rod on the fake: the frames drawn for a swing width, a width past the bank, and 0 lowering the
// rod and emptying the hand.
#include "engine/base/report.h"
#include "game1/scene/inventaire.h"
#include "tests/game1/puzzles/pz_fake.h"

namespace {

// Drives pz_baton_up against the fake and reads back the log of what it drew, set and warned of.
// The rod's state lives behind Inventaire_Baton(), outside the fixture, so it is reset both before
// and after each test. Raise puts the rod up with its bank loaded, NEARW77 then gives the swing
// width, and while the rod is up each pz_baton_up call draws one frame and moves the swing on.
class PzBatonTest : public pz_testing::PzTest {
protected:
    void SetUp() override {
        PzTest::SetUp();
        Inventaire_Baton() = TolBaton();
        fake.bankSprites["baton.spr"] = 6;
        fake.screenWidth = 800;
        fake.screenHeight = 600;
    }
    void TearDown() override {
        Inventaire_Baton() = TolBaton();
        PzTest::TearDown();
    }
    void Raise() {
        TolBaton& rod = Inventaire_Baton();
        fake.LoadBank("baton.spr", &rod.bank);
        rod.up = true;
        fake.Take();
    }
    // The frames drawn by that many calls.
    std::vector<int> Frames(int calls) {
        std::vector<int> frames;
        for (int i = 0; i < calls; ++i)
            pz_baton_up();
        // With picks out lines without emptying the log, so the Take below has to, or the next
        // check would see these frames again. atoi stops at the space after the frame number; the
        // rest of the line must be the same for each frame.
        for (const std::string& line : fake.With("aff baton.spr ")) {
            frames.push_back(std::atoi(line.c_str() + std::strlen("aff baton.spr ")));
            EXPECT_EQ(line.substr(line.find(' ', std::strlen("aff baton.spr "))), " 400 360 0");
        }
        fake.Take();
        return frames;
    }
};

// Both ends of the swing are drawn twice, so it repeats after twice the width: width 3 gives 0 1 2
// 2 1 0 and then starts at 0 again. Width 1 stays on frame 0.
TEST_F(PzBatonTest, TheRodSwingsOverTheFirstFramesOfItsWidth) {
    const struct {
        std::int32_t width;
        std::vector<int> frames;
    } cases[] = {
        {1, {0, 0, 0, 0, 0}},
        {3, {0, 1, 2, 2, 1, 0, 0, 1, 2}},
        {6, {0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Inventaire_Baton() = TolBaton();
        Raise();
        fake.V("NEARW77") = c.width;
        EXPECT_EQ(Frames(static_cast<int>(c.frames.size())), c.frames);
        EXPECT_TRUE(fake.With("warning").empty());
    }
}

TEST_F(PzBatonTest, AWidthPastTheBankRunsOverItsLastSpriteAndComesBackToZeroWithAWarning) {
    Raise();
    fake.V("NEARW77") = 8;
    // Six calls draw sprites 0 to 5, all within the bank, and leave the frame at 6, which the
    // seventh call finds past the end.
    for (int i = 0; i < 6; ++i)
        pz_baton_up();
    EXPECT_TRUE(fake.With("warning").empty());
    EXPECT_EQ(Inventaire_Baton().frame, 6);
    fake.Take();
    TolDebug_ForgetDamage();
    pz_baton_up();
    EXPECT_EQ(fake.Take(), (std::vector<std::string>{"warning BatonUp():baton_SprNum=6",
                                                     "warning BatonUp(): baton.spr holds 6 sprites, NEARW77 "
                                                     "swings over 8",
                                                     "aff baton.spr 0 400 360 0"}));
    EXPECT_EQ(Inventaire_Baton().frame, 1);
    // The bank is named once; the frame past it is reported each time.
    Inventaire_Baton().frame = 6;
    pz_baton_up();
    EXPECT_EQ(fake.Take(),
              (std::vector<std::string>{"warning BatonUp():baton_SprNum=6", "aff baton.spr 0 400 360 0"}));
}

TEST_F(PzBatonTest, ZeroLowersTheRodAndEmptiesTheHand) {
    Raise();
    fake.V("NEARW77") = 6;
    fake.V("OBJETENMAIN") = 4;
    fake.V("SOURCIER") = 1;
    Frames(2);
    // Written straight through V, so it adds no "set" line of its own to the log compared below.
    fake.V("NEARW77") = 0;
    pz_baton_up();
    EXPECT_EQ(fake.Take(), (std::vector<std::string>{"libere baton.spr", "set OBJETENMAIN=0",
                                                     "set SOURCIER=0", "main - 0", "reset curseur"}));
    EXPECT_FALSE(Inventaire_Baton().up);
    EXPECT_EQ(Inventaire_Baton().bank, nullptr);
    EXPECT_EQ(fake.V("OBJETENMAIN"), 0);
    EXPECT_EQ(fake.V("SOURCIER"), 0);
    // Down, the rod only follows the screen's size.
    fake.screenHeight = 768;
    pz_baton_up();
    EXPECT_TRUE(fake.Take().empty());
    EXPECT_EQ(Inventaire_Baton().x, 400);
    EXPECT_EQ(Inventaire_Baton().y, 768);
}

} // namespace
