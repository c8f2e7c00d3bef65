// The saved dialogue state: the running flag and the subject lists written as the save file's blocks and
// read back.
#include "game1/dialogue/tol_dial.h"
#include "game1/dialogue/tol_dial_save.h"
#include "game1/dialogue/tol_dial_sujet.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// The tests set the dialogue's global state, write it to a block, check chosen bytes, then read
// the block back. The running flag and the subject lists are shared by the whole program, so the
// fixture clears the lists before each test and both after it.
class DialSaveTest : public testing::Test {
protected:
    void SetUp() override { TolDial_ResetSujets(); }
    void TearDown() override {
        TolDial_ResetSujets();
        TolDial_SetDialogueRunning(false);
    }
};

TEST_F(DialSaveTest, TheRunningFlagIsOneByte) {
    std::array<std::uint8_t, kTolDialRunningBlockSize> block{};
    for (const bool running : {true, false}) {
        TolDial_SetDialogueRunning(running);
        TolDial_WriteRunningBlock(block);
        EXPECT_EQ(block[0], running ? 1 : 0);
    }
    // Writing gives only 0 or 1, but reading takes any byte other than 0 as running.
    for (const std::uint8_t byte : {0, 1, 7, 255}) {
        block[0] = byte;
        TolDial_ReadRunningBlock(block);
        EXPECT_EQ(TolDial_IsDialogueRunning(), byte != 0) << int{byte};
    }
}

TEST_F(DialSaveTest, SubjectListsGoRoundTheBlock) {
    SujetList[0].count = 1;
    SujetList[0].subjects[0] = {11, 0, 1};
    SujetList[7].count = 16;
    for (int i = 0; i < 16; ++i)
        SujetList[7].subjects[i] = {100 + i, i, static_cast<std::uint8_t>(i % 2)};
    SujetList[255].count = 2;
    SujetList[255].subjects[1] = {-5, 0x12345678, 1};

    // The 0xAA filling exposes any byte the writer skips, padding included.
    std::vector<std::uint8_t> block(kTolDialSujetListBlockSize, 0xAA);
    TolDial_WriteSujetListBlock(std::span<std::uint8_t, kTolDialSujetListBlockSize>(block));
    // Character 7, subject 3: the record's offset, then 4 + 12 x 3.
    const std::size_t at = 7 * kTolDialSujetRecordSize;
    EXPECT_EQ(block[at], 16);
    // Subject 3 starts 36 bytes into the list: its number comes first, its id at + 4 and its
    // enabled byte at + 8.
    EXPECT_EQ(block[at + 4 + 36], 103);
    EXPECT_EQ(block[at + 4 + 36 + 4], 3);
    EXPECT_EQ(block[at + 4 + 36 + 8], 1);
    EXPECT_EQ(block[at + 4 + 36 + 9], 0); // padding written 0
    const std::size_t last = 255 * kTolDialSujetRecordSize + 4 + 12;
    // -5 is 0xFFFFFFFB, stored low byte first, as is the id 0x12345678 after it.
    EXPECT_EQ(block[last], 0xFB);
    EXPECT_EQ(block[last + 3], 0xFF);
    EXPECT_EQ(block[last + 4], 0x78);
    EXPECT_EQ(block[last + 7], 0x12);

    // The lists are emptied so that the values below can only come from the block.
    TolDial_ResetSujets();
    TolDial_ReadSujetListBlock(std::span<const std::uint8_t, kTolDialSujetListBlockSize>(block));
    EXPECT_EQ(SujetList[0].count, 1);
    EXPECT_EQ(SujetList[0].subjects[0].number, 11);
    EXPECT_EQ(SujetList[7].count, 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(SujetList[7].subjects[i].number, 100 + i);
        EXPECT_EQ(SujetList[7].subjects[i].id, i);
        EXPECT_EQ(SujetList[7].subjects[i].enabled, i % 2);
    }
    EXPECT_EQ(SujetList[255].subjects[1].number, -5);
    EXPECT_EQ(SujetList[255].subjects[1].id, 0x12345678);
    EXPECT_EQ(SujetList[3].count, 0);

    std::vector<std::uint8_t> again(kTolDialSujetListBlockSize);
    TolDial_WriteSujetListBlock(std::span<std::uint8_t, kTolDialSujetListBlockSize>(again));
    // This buffer began as zeros and the first as 0xAA, so a byte left unwritten would differ.
    EXPECT_EQ(again, block);
}

} // namespace
