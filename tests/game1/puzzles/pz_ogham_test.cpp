// The ogham inscription on the fake: the stroke rules as a table, the solution carved from the start, the
// frame table mirroring the inscription after every click.
#include "tests/game1/puzzles/pz_fake.h"

#include <array>

namespace {

using Text = std::array<int, 15>;
// The value of a place without a stroke, in the inscription and in the frame slots read as bytes.
constexpr int E = 255;
// A stroke at place i, counted from 0, is stored as 4 * i + group, with group 0 to 3. Here all 15
// places are in group 2: place 5 holds 4 * 5 + 2 = 22.
constexpr Text kStart = {2, 6, 10, 14, 18, 22, 26, 30, 34, 38, 42, 46, 50, 54, 58};
// Row 0 keeps two strokes in group 0, row 1 has all five in group 3 (23 = 4 * 5 + 3), and row 2 is
// empty.
constexpr Text kSolution = {0, 4, E, E, E, 23, 27, 31, 35, 39, E, E, E, E, E};

// The 15 places form three rows of five. Zones 1 to 15 carve or empty a place, 16 to 18 turn the
// group of a whole row, and 99 checks the solution. The inscription is the state, and the
// animation's frame table has to show the same values; Set loads both through the entry step, and
// Click compares them after each zone.
class PzOghamTest : public pz_testing::PzTest {
protected:
    void SetUp() override {
        PzTest::SetUp();
        fake.Def(kPzDefObjet, "RIEN");
        sprite_ = fake.Def(kPzDefObjet, "OGHAM_SPRITE");
        entry_ = fake.AddAnim(sprite_, Velkgen::kTolSpwObject, 1, 0);
        // Fifteen places with four groups each need 60 frames.
        fake.anims[entry_].frameCount = 60;
        std::string scene = "lieu IR 1\nvue IR0006 6 0 0 0\n";
        for (int a : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 99, 20})
            scene += "zclic 3 " + std::to_string(a) + " ogham" + std::to_string(a) + "\n";
        LoadScene(scene + "zclic 1 0 sortie\nvue IR0005 5 0 0 0\nend\n", 6);
    }
    void Set(const Text& text) {
        for (int i = 0; i < 15; ++i)
            pz_ogham_text[i] = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
        // The table is emptied first, so what it holds afterwards was put there by the entry step
        // and not left by an earlier case.
        for (auto& slot : fake.anims[entry_].frameTab)
            slot = Velkgen::kTolSpwSlotFree;
        pz_ogham_entree();
    }
    Text Inscription() const {
        Text text{};
        for (int i = 0; i < 15; ++i)
            text[static_cast<std::size_t>(i)] = pz_ogham_text[i];
        return text;
    }
    // The first 15 slots of the frame table, read as bytes.
    Text Slots() const {
        Text slots{};
        for (int i = 0; i < 15; ++i)
            slots[static_cast<std::size_t>(i)] = fake.anims[entry_].frameTab[i];
        return slots;
    }
    void Click(int a) {
        pz_oghamgereclic(Zone(a));
        EXPECT_EQ(Slots(), Inscription()) << "after zone " << a;
    }
    std::int32_t sprite_ = 0;
    int entry_ = 0;
};

TEST_F(PzOghamTest, TheStrokeRules) {
    const struct {
        const char* what;
        Text before;
        // Strokes are added from the left and removed from the right, so a click works only at the
        // end of its row. Turning goes from group 2 to 3 and then to 0, as 22, 23, 20 at place 5.
        // The first stroke on an empty row is in group 2.
        std::vector<int> clicks;
        Text after;
    } cases[] = {
        {"the last stroke of row 0 emptied",
         kStart,
         {5},
         {2, 6, 10, 14, E, 22, 26, 30, 34, 38, 42, 46, 50, 54, 58}},
        {"zone 4 before it does nothing", kStart, {4}, kStart},
        {"row 2 emptied from the right",
         kStart,
         {15, 14, 13, 12, 11},
         {2, 6, 10, 14, 18, 22, 26, 30, 34, 38, E, E, E, E, E}},
        {"row 2 from the left does nothing", kStart, {11, 12, 13}, kStart},
        {"the groups of row 0 turn round",
         {2, 6, E, E, E, E, E, E, E, E, E, E, E, E, E},
         {16},
         {3, 7, E, E, E, E, E, E, E, E, E, E, E, E, E}},
        {"and back to the first",
         {3, 7, E, E, E, E, E, E, E, E, E, E, E, E, E},
         {16},
         {0, 4, E, E, E, E, E, E, E, E, E, E, E, E, E}},
        {"row 1's fourth group back to its first",
         kStart,
         {17, 17},
         {2, 6, 10, 14, 18, 20, 24, 28, 32, 36, 42, 46, 50, 54, 58}},
        {"row 2's groups", kStart, {18, 18}, {2, 6, 10, 14, 18, 22, 26, 30, 34, 38, 40, 44, 48, 52, 56}},
        {"an empty row keeps no group",
         {E, E, E, E, E, E, E, E, E, E, E, E, E, E, E},
         {16, 17, 18},
         {E, E, E, E, E, E, E, E, E, E, E, E, E, E, E}},
        {"on an empty row 1 zones 10 and 8 do nothing, 6 and 7 carve",
         {E, E, E, E, E, E, E, E, E, E, E, E, E, E, E},
         {10, 8, 6, 7},
         {E, E, E, E, E, 22, 26, E, E, E, E, E, E, E, E}},
        {"the first place empties only the last stroke",
         {E, E, E, E, E, 21, 25, E, E, E, E, E, E, E, E},
         {6, 7, 6},
         {E, E, E, E, E, E, E, E, E, E, E, E, E, E, E}},
        {"other zones do nothing", kStart, {20}, kStart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Set(c.before);
        fake.Take();
        for (int a : c.clicks)
            Click(a);
        EXPECT_EQ(Inscription(), c.after);
        // Each click sounds once even when it changes nothing, such as zone 4 on the starting
        // text; zone 20 is the only silent one here.
        const std::size_t sounds =
            std::count_if(c.clicks.begin(), c.clicks.end(), [](int a) { return a != 20; });
        EXPECT_EQ(fake.With("cmd (newsound=4)").size(), sounds);
    }
}

TEST_F(PzOghamTest, TheSolutionIsCarvedFromTheStart) {
    Set(kStart);
    EXPECT_EQ(Slots(), kStart);
    Click(99);
    EXPECT_EQ(fake.V("FINOGHAM"), 0);
    // Row 0 loses its last three strokes and turns twice, 2 to 3 to 0; row 1 turns once to group
    // 3; row 2 is emptied from the right.
    for (int a : {5, 4, 3, 16, 16, 17, 15, 14, 13, 12, 11})
        Click(a);
    EXPECT_EQ(Inscription(), kSolution);
    // The right inscription alone does not count as solved: the mark waits for zone 99.
    EXPECT_EQ(fake.V("FINOGHAM"), 0);
    fake.Take();
    Click(99);
    EXPECT_EQ(fake.V("FINOGHAM"), 1);
    EXPECT_EQ(fake.Take(), (std::vector<std::string>{"set FINOGHAM=1", "cmd (newsound=4)"}));
    // Checked again it only sounds.
    Click(99);
    EXPECT_EQ(fake.Take(), std::vector<std::string>{"cmd (newsound=4)"});
    // The inscription comes back on entry as the table's first 15 slots.
    for (auto& slot : fake.anims[entry_].frameTab)
        slot = Velkgen::kTolSpwSlotFree;
    // Wrong values in the first two slots must be overwritten by the entry.
    fake.anims[entry_].frameTab[0] = 3;
    fake.anims[entry_].frameTab[1] = 9;
    pz_ogham_entree();
    EXPECT_EQ(Slots(), kSolution);
    // The entry fills 15 slots and leaves the sixteenth free.
    EXPECT_EQ(fake.anims[entry_].frameTab[15], Velkgen::kTolSpwSlotFree);
}

TEST_F(PzOghamTest, WithoutItsAnimationAClickWarnsAndTheLeaveGivesBackTheCursor) {
    // With no animations the lookup fails, and the click stops before touching the text: place 4
    // keeps its 18.
    fake.animCount = 0;
    pz_oghamgereclic(Zone(5));
    EXPECT_EQ(fake.Take(), std::vector<std::string>{"warning pz_oghamgereclic ID introuvable :1"});
    EXPECT_EQ(pz_ogham_text[4], 18);
    pz_ogham_sortie();
    EXPECT_EQ(fake.Take(), std::vector<std::string>{"curseur - 0"});
    // The leave step acts only in the puzzle's own view, 6.
    Enter(5);
    pz_ogham_sortie();
    EXPECT_TRUE(fake.Take().empty());
}

} // namespace
