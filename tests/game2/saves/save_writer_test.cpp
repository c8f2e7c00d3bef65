// The writer: the chunks in their order, the puzzle and effect rules, and the file byte for byte.
#include "tests/game2/saves/save_fixture.h"

#include "game2/core/data_file.h"

#include <cstring>

namespace save_testing {
namespace {

// Covers the results of the chunk calls: 0 for success, 1 for a file that is not open, 2 for data
// that ends too early, and 4 for a chunk larger than the buffer.
TEST(SaveChunkFile, ChunkOperationsResults) {
    testing_files::TempFolder folder;
    testing_files::WorkingFolder working(folder.Path());
    DataFile closed;
    char tag[4];
    // Goes in as the size of the buffer and comes back as the length of the chunk, so it has to be
    // set again before each read. After "xyz" it is 3, and a later chunk would be measured against
    // that.
    std::int32_t length = 16;
    std::uint8_t buffer[16] = {};
    EXPECT_EQ(closed.WriteChunk("ABCD", 0, nullptr), 1);
    EXPECT_EQ(closed.ReadChunk(tag, length, buffer), 1);
    {
        // The block closes the file before its size is checked and before it is opened again for
        // reading.
        DataFile file("chunks.bin", DataFile::OpenWrite);
        EXPECT_EQ(file.WriteChunk("ABCD", 3, "xyz"), 0);
        EXPECT_EQ(file.WriteChunk("ZERO", 0, nullptr), 0);
        // Heads claiming lengths no block has, written as they stand.
        const std::uint8_t huge[] = {'B', 'I', 'G', '1', 0x00, 0x00, 0x00, 0x80};
        // Low byte first, so the heads claim 0x80000000 and 0xFFFFFFFF, the smallest signed number
        // and -1. No data follows either head.
        const std::uint8_t all[] = {'B', 'I', 'G', '2', 0xFF, 0xFF, 0xFF, 0xFF};
        EXPECT_EQ(file.Write(huge, 8), 8);
        EXPECT_EQ(file.Write(all, 8), 8);
        EXPECT_EQ(file.WriteChunk("SHRT", 10, "0123456789"), 0);
    }
    // Each chunk is a head of 8 bytes and its data: 11, 8, 8, 8 and 18, together 53.
    EXPECT_EQ(ReadBytes("chunks.bin").size(), 8u + 3 + 8 + 8 + 8 + 18);
    DataFile file("chunks.bin", DataFile::OpenRead);
    EXPECT_EQ(file.ReadChunk(tag, length, buffer), 0);
    EXPECT_EQ(std::string(tag, 4), "ABCD");
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::memcmp(buffer, "xyz", 3), 0);
    length = 16;
    EXPECT_EQ(file.ReadChunk(tag, length, buffer), 0);
    EXPECT_EQ(std::string(tag, 4), "ZERO");
    EXPECT_EQ(length, 0);
    // Larger than the buffer, compared as unsigned: 4, the length given back, the file at the data.
    for (const auto& [name, expected] :
         {std::pair{"BIG1", std::int32_t(0x80000000)}, std::pair{"BIG2", -1}}) {
        length = 16;
        // The position before the head. A refused chunk moves the file by the 8 bytes of its head
        // and no more, so the caller can decide to skip the data; here that also puts the next
        // read at the next head.
        const std::int32_t at = file.Tell();
        // Compared as signed numbers, both lengths would be below 16 and would pass as fitting the
        // buffer.
        EXPECT_EQ(file.ReadChunk(tag, length, buffer), 4) << name;
        EXPECT_EQ(std::string(tag, 4), name);
        EXPECT_EQ(length, expected);
        EXPECT_EQ(file.Tell(), at + 8);
    }
    // The last chunk's data is cut short.
    std::int32_t room = 16;
    std::uint8_t shorter[16];
    {
        DataFile cut("cut.bin", DataFile::OpenWrite);
        EXPECT_EQ(cut.WriteChunk("SHRT", 10, "0123456789"), 0);
    }
    // Leaves the head and 4 of the 10 data bytes.
    std::filesystem::resize_file("cut.bin", 12);
    DataFile cutRead("cut.bin", DataFile::OpenRead);
    EXPECT_EQ(cutRead.ReadChunk(tag, room, shorter), 2);
    room = 16;
    // Now the file is at its end, and a missing head gives the same result as cut data.
    EXPECT_EQ(cutRead.ReadChunk(tag, room, shorter), 2);
    // A length equal to the buffer's size is read.
    room = 10;
    // Back in the first file, which stands at its last chunk once the two oversized heads have
    // been passed.
    EXPECT_EQ(file.ReadChunk(tag, room, buffer), 0);
    EXPECT_EQ(room, 10);
}

// The order is fixed: eight puzzle chunks are always written, empty or not, so that the position
// tells the slot, while effects get a chunk only when they are active.
TEST_F(SaveTest, ChunkOrderTagsAndPuzzleRules) {
    // Patolli (slot 2, keeps nothing) runs: its live state is written. Slots 0 and 7 have kept blocks;
    // slot 5 keeps none, so it writes an empty block even with a stale one.
    game_.PushMode(ModeView);
    game_.PushMode(ModePuzzle);
    game_.currentPuzzle = 2;
    game_.puzzleStates[0].emplace(220, 0x11);
    game_.puzzleStates[7].emplace(28, 0x77);
    // The stale block. The table expects length 0 for slot 5, so these three bytes must not reach
    // the file.
    game_.puzzleStates[5].emplace(3, 0x55);
    game_.effectActive = {false, true, false, true};
    // Gives the chunks as a list without writing a file, so tags and lengths can be checked one by
    // one.
    const std::vector<SaveChunk> chunks = SaveGame_Collect(game_);
    struct Expected {
        const char* tag;
        std::size_t length;
        int firstByte; // -1: not checked
    };
    // The puzzle rows stand for slots 0 to 7 in turn: 220 bytes kept in slot 0, 52 bytes of live
    // state in slot 2, 28 kept in slot 7, and nothing in the others. The two effect blocks begin
    // with the number of their effect, 1 and 3.
    const std::vector<Expected> expected = {
        {"KUVO", 4, 0x01},   {"DEM ", 12, 'D'},    {"QAVU", 64, 'Q'},  {"TEBI", 20, 'T'}, {"WOZA", 9, 'W'},
        {"YDRE", 169, -1},   {"XI  ", 45021, 'X'}, {"GOMU", 34, 'G'},  {"0008", 11, '0'}, {"0009", 49, '0'},
        {"0010", 220, 0x11}, {"0010", 0, -1},      {"0010", 52, 0x42}, {"0010", 0, -1},   {"0010", 0, -1},
        {"0010", 0, -1},     {"0010", 0, -1},      {"0010", 28, 0x77}, {"0011", 56, 1},   {"0011", 56, 3},
        {"0012", 8, '0'},    {"0013", 5, '0'},     {"END ", 0, -1},
    };
    // ASSERT, because the loop below uses the same index for both lists.
    ASSERT_EQ(chunks.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(chunks[i].tag, expected[i].tag) << i;
        EXPECT_EQ(chunks[i].data.size(), expected[i].length) << i;
        if (expected[i].firstByte >= 0 && !chunks[i].data.empty()) {
            EXPECT_EQ(chunks[i].data[0], expected[i].firstByte) << i;
        }
    }
    // Two 16-bit numbers, low byte first, 1 and 1: the version the reader prints as 1.01.
    EXPECT_EQ(std::vector<std::uint8_t>(chunks[0].data), (std::vector<std::uint8_t>{1, 0, 1, 0}));
}

// Puts the expected file together here by hand, independent of the writer's own chunk code, so
// that a change to the layout shows even if reader and writer change together.
TEST_F(SaveTest, FileEqualsTheAssembledBytes) {
    game_.PushMode(ModeView);
    game_.puzzleStates[1].emplace(156, 0x21);
    game_.effectActive = {true, false, false, false};
    ASSERT_TRUE(SaveGame_Write("game.sav", game_));
    std::vector<std::uint8_t> state(169);
    // Taken after the writing, so it also relies on SaveGame_Write leaving the game's state as it
    // was.
    game_.SaveState(state.data());
    std::vector<std::uint8_t> bytes;
    // Four characters of tag, the length in four bytes with the low byte first, then the data. A
    // block of 156 bytes gets the length bytes 0x9C, 0, 0, 0.
    const auto chunk = [&](const char* tag, const std::vector<std::uint8_t>& data) {
        bytes.insert(bytes.end(), tag, tag + 4);
        const auto n = static_cast<std::uint32_t>(data.size());
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
        bytes.insert(bytes.end(), data.begin(), data.end());
    };
    chunk("KUVO", {1, 0, 1, 0});
    // The plain owners are listed in file order, but other chunks stand between them: four come
    // before the game state, four after it, and the last two after the effects.
    for (std::size_t i = 0; i < 4; ++i)
        chunk(kPlainOwners[i].tag, TestBlock(kPlainOwners[i].tag, kPlainOwners[i].length));
    chunk("YDRE", state);
    for (std::size_t i = 4; i < 8; ++i)
        chunk(kPlainOwners[i].tag, TestBlock(kPlainOwners[i].tag, kPlainOwners[i].length));
    for (int slot = 0; slot < 8; ++slot)
        chunk("0010", slot == 1 ? std::vector<std::uint8_t>(156, 0x21) : std::vector<std::uint8_t>{});
    // The block of effect 0 is all zeros, its leading effect number included.
    std::vector<std::uint8_t> effect(56, 0);
    chunk("0011", effect);
    for (std::size_t i = 8; i < 10; ++i)
        chunk(kPlainOwners[i].tag, TestBlock(kPlainOwners[i].tag, kPlainOwners[i].length));
    chunk("END ", {});
    EXPECT_EQ(ReadBytes("game.sav"), bytes);
    // No temporary file may be left beside the save after a successful write.
    EXPECT_FALSE(std::filesystem::exists("game.sav.tmp"));
}

// Writes with the real writer and reads with the real reader into a new game, so what arrives can
// only have come through the file.
TEST_F(SaveTest, RoundTripThroughTheReader) {
    game_.PushMode(ModeView);
    game_.SetModeStarted(0, true);
    game_.puzzleStates[3].emplace(100, 0x33);
    game_.effectActive = {false, true, false, true};
    game_.autoSaveCounter = 9;
    ASSERT_TRUE(SaveGame_Write("game.sav", game_));
    Game loaded;
    ASSERT_TRUE(SaveGame_Read("game.sav", loaded));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(loaded.autoSaveCounter, 9);
    EXPECT_EQ(loaded.GetMode(0), ModeView);
    // ASSERT before the block is used: reading an empty optional would be undefined.
    ASSERT_TRUE(loaded.puzzleStates[3]);
    EXPECT_EQ(*loaded.puzzleStates[3], std::vector<std::uint8_t>(100, 0x33));
    // An empty chunk must leave its slot without a block, not with a block of length 0.
    for (std::size_t slot = 0; slot < 8; ++slot)
        EXPECT_EQ(loaded.puzzleStates[slot].has_value(), slot == 3) << slot;
    // The owners are called in file order, the game state between "WOZA" and "XI  ". The block of
    // slot 3 is missing from the record because no puzzle runs: it is kept in the game and not
    // entered.
    EXPECT_EQ(Recorded().loads,
              (std::vector<std::string>{"DEM  12", "QAVU 64", "TEBI 20", "WOZA 9", "YDRE 169", "XI   45021",
                                        "GOMU 34", "0008 11", "0009 49", "0011 1 56", "0011 3 56", "0012 8",
                                        "0013 5"}));
}

} // namespace
} // namespace save_testing
