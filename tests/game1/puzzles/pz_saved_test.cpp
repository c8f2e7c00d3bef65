// The puzzles' saved blocks: written and read back, and what a read mends, with its warning.
#include "tests/game1/puzzles/pz_fake.h"
#include "tests/game1/puzzles/pz_restore_cases.h"

namespace pz_saved {

using pz_testing::Bytes;
using pz_testing::RestoreCase;

// The bytes go lowest first, so Int(254) gives 254, 0, 0, 0. The unsigned copy makes the shifts
// work on the bit pattern, and -1 becomes four bytes of 255.
Bytes Int(std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
            static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
}

// Short text is padded with zeros. Text as long as the block fills it without an ending zero, as
// the 15 letters of the ogham case do.
Bytes Text(const char* text, std::size_t size) {
    Bytes bytes(size, 0);
    std::memcpy(bytes.data(), text, std::min(std::strlen(text), size));
    return bytes;
}

class PzSavedTest : public pz_testing::PzTest {};

TEST_F(PzSavedTest, ReadsMendWhatThePuzzlesCouldNotUse) {
    // The seventeenth byte should end the text; a '9' there checks that the read puts the zero
    // back and keeps the sixteen cells.
    Bytes unended = Text("0123450123450123", 17);
    unended[16] = '9';
    // Bad cells are mended one by one: '9' and 'A' turn to '0' while the final '5' stays. A number
    // out of range falls back to 0 as a whole, and a bad ogham block to all 255. The pairs 7 and
    // 8, 254 and 255 sit on either side of a limit.
    const std::vector<RestoreCase> cases = {
        {PzBlock::Maya1Cells, Text("0000000000000045", 17), Text("0000000000000045", 17), nullptr},
        {PzBlock::Maya2Cells, Text("00009000000000A5", 17), Text("0000000000000005", 17), "bloc maya2 cells"},
        {PzBlock::Maya3Cells, unended, Text("0123450123450123", 17), "bloc maya3 cells"},
        // A text ended early keeps what follows its end.
        {PzBlock::Maya1Cells, Text("0012", 17), Text("0012", 17), nullptr},
        {PzBlock::Maya1State, Int(2), Int(2), nullptr},
        {PzBlock::Maya2State, Int(3), Int(0), "bloc maya2 state"},
        {PzBlock::Maya3State, Int(-1), Int(0), "bloc maya3 state"},
        {PzBlock::Mode, Int(7), Int(7), nullptr},
        {PzBlock::Mode, Int(8), Int(0), "bloc pz_mode"},
        {PzBlock::Croix, Int(254), Int(254), nullptr},
        {PzBlock::Croix, Int(255), Int(0), "bloc croix"},
        {PzBlock::Croix, Int(-3), Int(0), "bloc croix"},
        {PzBlock::Crane, Text("0129959", 8), Text("0129959", 8), nullptr},
        {PzBlock::Araig, Int(99), Int(99), nullptr},
        {PzBlock::Ogham, Text("abcdefghijklmno", 15), Bytes(15, 255), "bloc ogham"},
    };
    pz_testing::ExpectRestores(cases, [this] { return NewLogLines(); });
}

TEST_F(PzSavedTest, TheBlocksAreThePuzzlesOwnState) {
    pz_ReadBlock(PzBlock::Mode, Int(5).data());
    pz_ReadBlock(PzBlock::Croix, Int(3).data());
    pz_ReadBlock(PzBlock::Maya2Cells, Text("0000000000000045", 17).data());
    pz_ReadBlock(PzBlock::Crane, Text("0123456", 8).data());
    EXPECT_EQ(pz_mode, 5);
    EXPECT_EQ(pz_croix_place, 3);
    // The second block of cells lands at index 1, as the array counts from 0.
    EXPECT_STREQ(pz_maya_text[1], "0000000000000045");
    EXPECT_STREQ(pz_crane_text, "0123456");
}

} // namespace pz_saved
