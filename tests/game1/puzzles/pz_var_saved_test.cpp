// The saved blocks of the ring, the rod and the inscription: read back into the puzzles' own state, and
// what a read mends, with its warning.
#include "game1/scene/inventaire.h"
#include "tests/game1/puzzles/pz_fake.h"
#include "tests/game1/puzzles/pz_restore_cases.h"

namespace pz_var_saved {

using pz_testing::Bytes;

// The four bytes of a saved integer, written with the engine's own writer so that the byte order
// matches what a read expects.
Bytes Int(std::int32_t value) {
    Bytes bytes(4);
    Velkgen::SprWriteInt32(bytes.data(), value);
    return bytes;
}

class PzVarSavedTest : public pz_testing::PzTest {
protected:
    // The rod's state outlives a test, so it is put back to its defaults before the next one.
    void TearDown() override {
        Inventaire_Baton() = TolBaton();
        PzTest::TearDown();
    }
};

TEST_F(PzVarSavedTest, ReadsMendTheRingTheRodAndTheInscription) {
    // Each byte divided by 4 gives its own index: 2 / 4 is 0 for the first and 58 / 4 is 14 for
    // the last. The remainder picks one of four strokes for that slot, and 255 marks a free slot.
    const Bytes start = {2, 6, 10, 14, 18, 22, 26, 30, 34, 38, 42, 46, 50, 54, 58};
    const Bytes mixed = {3, 7, 255, 255, 255, 20, 24, 28, 32, 36, 43, 47, 51, 55, 59};
    // Each case gives the block, the bytes read, the bytes expected back and the warning, null
    // where nothing is mended. The limits are tested on both sides: 10 is kept and 11 becomes 0. A
    // bad rod step becomes 1, not 0, as 0 is itself refused.
    const std::vector<pz_testing::RestoreCase> cases = {
        {PzBlock::TortueA, Int(10), Int(10), nullptr},
        {PzBlock::TortueA, Int(-10), Int(-10), nullptr},
        {PzBlock::TortueA, Int(11), Int(0), "bloc tortue a"},
        {PzBlock::TortueA, Int(-11), Int(0), "bloc tortue a"},
        {PzBlock::TortueB, Int(19), Int(19), nullptr},
        {PzBlock::TortueB, Int(-1), Int(0), "bloc tortue b"},
        {PzBlock::BatonStep, Int(1), Int(1), nullptr},
        {PzBlock::BatonStep, Int(-1), Int(-1), nullptr},
        {PzBlock::BatonStep, Int(0), Int(1), "bloc baton step"},
        {PzBlock::BatonStep, Int(2), Int(1), "bloc baton step"},
        {PzBlock::BatonFrame, Int(4), Int(4), nullptr},
        {PzBlock::BatonHeight, Int(600), Int(600), nullptr},
        {PzBlock::Ogham, start, start, nullptr},
        {PzBlock::Ogham, mixed, mixed, nullptr},
        // A free-slot mark, a stroke of another place, of another row, a group past the fourth.
        {PzBlock::Ogham,
         {0xFE, 4, 255, 255, 255, 2, 26, 255, 255, 255, 40, 48, 255, 255, 255},
         {255, 4, 255, 255, 255, 255, 26, 255, 255, 255, 40, 255, 255, 255, 255},
         "bloc ogham"},
        {PzBlock::Ogham,
         {4, 7, 255, 255, 255, 24, 255, 255, 255, 255, 60, 255, 255, 255, 255},
         Bytes{255, 7, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
         "bloc ogham"},
    };
    pz_testing::ExpectRestores(cases, [this] { return NewLogLines(); });
}

// The five values are all valid and all different, so none is mended and a block read into the
// wrong variable would show.
TEST_F(PzVarSavedTest, TheBlocksAreThePuzzlesAndTheRodsOwnState) {
    pz_ReadBlock(PzBlock::TortueA, Int(-4).data());
    pz_ReadBlock(PzBlock::TortueB, Int(13).data());
    pz_ReadBlock(PzBlock::BatonFrame, Int(5).data());
    pz_ReadBlock(PzBlock::BatonHeight, Int(768).data());
    pz_ReadBlock(PzBlock::BatonStep, Int(-1).data());
    EXPECT_EQ(pz_tortues_compteur, -4);
    EXPECT_EQ(pz_tortues_frame, 13);
    EXPECT_EQ(Inventaire_Baton().frame, 5);
    EXPECT_EQ(Inventaire_Baton().y, 768);
    EXPECT_EQ(Inventaire_Baton().step, -1);
    // The inscription is checked the other way, from the live text to the saved bytes. The buffer
    // needs room for all 15 slots.
    pz_ogham_text[0] = 3;
    Bytes ogham(15);
    pz_WriteBlock(PzBlock::Ogham, ogham.data());
    EXPECT_EQ(ogham[0], 3);
}

} // namespace pz_var_saved
