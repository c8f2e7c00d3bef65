// The reader: its edge cases and every error box, the answers, hostile files and cut files.
#include "tests/game2/saves/save_fixture.h"

#include "game2/scenes/game_view.h"

#include <cstring>

namespace save_testing {
namespace {

using NelomSave::Chunk;

constexpr const char* kFormat = "Bad file format";
constexpr const char* kEof = "Unexpected EOF";

// One row of the table that ReaderCasesWithYes runs. The result is separate from the boxes because
// most faults only cost a block: a row can show eight boxes and still expect true, while the rows
// that run into the end of the file expect false.
struct ReaderCase {
    const char* name;
    // The chunks from a whole save with the game state below; the change made to them.
    std::function<void(std::vector<Chunk>&)> change;
    // Bare texts; the test passes each through Box before comparing, so a row holds just what
    // differs.
    std::vector<std::string> boxes; // the messages, in order
    bool result;
    NelomSave::GameState state = {};
};

// The rows address chunks by position in the list that Whole builds: 0 is the version, 5 the game
// state, 10 to 17 the puzzle slots 0 to 7, and 18 the first place after them. A chunk added to
// Whole before one of these shifts the index, and the row then damages another block than its name
// says.
std::vector<ReaderCase> ReaderCases() {
    NelomSave::GameState puzzle2;
    puzzle2.modes = {{0, 1}, {18, 1}};
    puzzle2.currentPuzzle = 2;
    NelomSave::GameState effects13;
    // Effects 1 and 3 are active. Whole adds no effect chunks of its own, so the rows insert them,
    // and they are handed out to the active effects in rising order.
    effects13.effects = {false, true, false, true};
    // Gives the chunk itself, not a copy, so that the refused game state row can shorten it from
    // 169 to 168 bytes in place. With the state refused, the eight puzzle chunks behind it are
    // refused as well, hence its nine boxes.
    const auto at = [](std::vector<Chunk>& c, std::size_t i) -> Chunk& { return c[i]; };
    return {
        {"whole", [](std::vector<Chunk>&) {}, {}, true},
        {"another first tag", [](std::vector<Chunk>& c) { c[0].tag = "OVUK"; }, {kFormat}, true},
        {"first chunk longer", [](std::vector<Chunk>& c) { c[0].data.resize(12); }, {kFormat}, true},
        {"first chunk shorter", [](std::vector<Chunk>& c) { c[0].data.resize(2); }, {kFormat}, true},
        {"version 1.02",
         [](std::vector<Chunk>& c) { c[0] = NelomSave::Version(1, 2); },
         {"Bad file version\nExpected version: 1.01\nFile version: 1.02"},
         true},
        {"version 2.01",
         [](std::vector<Chunk>& c) { c[0] = NelomSave::Version(2, 1); },
         {"Bad file version\nExpected version: 1.01\nFile version: 2.01"},
         true},
        {"no end", [](std::vector<Chunk>& c) { c.pop_back(); }, {kEof}, false},
        {"70,000 bytes",
         [](std::vector<Chunk>& c) {
             // All 70000 bytes are really in the file, so this is the buffer box and not the EOF
             // box. The reader has to step over the data to find the next head, which the absence
             // of further boxes shows.
             c.insert(c.begin() + 3, NelomSave::Raw("DEM ", std::vector<std::uint8_t>(70000, 1)));
         },
         {"Buffer too small: 65536 (size needed: 70000)\n"},
         true},
        {"negative length",
         [](std::vector<Chunk>& c) { c.insert(c.begin() + 3, NelomSave::Claiming("DEM ", -8)); },
         {kEof},
         false},
        {"past the end",
         [](std::vector<Chunk>& c) {
             // The same claim of 70000 bytes as in the row with the whole block, but with three
             // bytes behind it and then the end chunk. A length that runs past the end of the file
             // gives the EOF box and not the buffer box, and the reading stops.
             c.insert(c.end() - 1, NelomSave::Claiming("ZZZZ", 70000, {1, 2, 3}));
         },
         {kEof},
         false},
        {"unknown tags",
         [](std::vector<Chunk>& c) {
             // Tags the reader does not know are passed over without a box, with data or without,
             // early in the file or right before the end chunk.
             c.insert(c.begin() + 2, NelomSave::Raw("ABCD", {1, 2}));
             c.insert(c.end() - 1, NelomSave::Empty("9999"));
         },
         {},
         true},
        {"puzzle before the game state",
         [](std::vector<Chunk>& c) { c.insert(c.begin() + 1, NelomSave::Empty("0010")); },
         {"Missing data to load puzzle: 0\n", "Missing data to load puzzle: 8\n"},
         true},
        {"nine puzzle chunks",
         [](std::vector<Chunk>& c) { c.insert(c.begin() + 18, NelomSave::Empty("0010")); },
         {"Missing data to load puzzle: 8\n"},
         true},
        {"puzzle block of a wrong length",
         [](std::vector<Chunk>& c) { c[11] = NelomSave::Raw("0010", std::vector<std::uint8_t>(155, 1)); },
         {"Missing data to load puzzle: 1\n"},
         true},
        {"block for a stateless slot",
         [](std::vector<Chunk>& c) { c[14] = NelomSave::Raw("0010", {1}); },
         {"Missing data to load puzzle: 4\n"},
         true},
        {"puzzle block refused",
         [](std::vector<Chunk>& c) { c[10] = NelomSave::Raw("0010", std::vector<std::uint8_t>(220, 0xEE)); },
         {"Missing data to load puzzle: 0\n"},
         true},
        {"effect without an active one",
         [](std::vector<Chunk>& c) {
             // The block comes after the game state, which marks no effect as active, so it has no
             // owner and the box names index 0.
             c.insert(c.begin() + 18, NelomSave::Raw("0011", std::vector<std::uint8_t>(56)));
         },
         {"Missing data to load sfx: 0\n"},
         true},
        {"a third effect",
         [](std::vector<Chunk>& c) {
             // The first two blocks go to effects 1 and 3. The third finds no active effect left,
             // and its box gives 4, one past the last index.
             for (int i = 0; i < 3; ++i)
                 c.insert(c.begin() + 18, NelomSave::Raw("0011", std::vector<std::uint8_t>(56)));
         },
         {"Missing data to load sfx: 4\n"},
         true,
         effects13},
        {"effect before the game state",
         [](std::vector<Chunk>& c) {
             // Position 2 lies before the game state at 5, so the active effects are not known yet
             // when the block is met. The state that follows marks 1 and 3 active, and having no
             // chunks for them raises no box.
             c.insert(c.begin() + 2, NelomSave::Raw("0011", std::vector<std::uint8_t>(56)));
         },
         {"Missing data to load sfx: 0\n"},
         true,
         effects13},
        {"game state refused",
         [at](std::vector<Chunk>& c) { at(c, 5).data.resize(168); },
         {kFormat, "Missing data to load puzzle: 0\n", "Missing data to load puzzle: 1\n",
          "Missing data to load puzzle: 2\n", "Missing data to load puzzle: 3\n",
          "Missing data to load puzzle: 4\n", "Missing data to load puzzle: 5\n",
          "Missing data to load puzzle: 6\n", "Missing data to load puzzle: 7\n"},
         true},
        {"empty puzzle block of the running slot", [](std::vector<Chunk>&) {}, {}, true, puzzle2},
    };
}

// Runs each row with no answer queued for the boxes. The check for a posted quit at the end shows
// that they counted as Yes, since No posts one.
TEST_F(SaveTest, ReaderCasesWithYes) {
    for (const ReaderCase& c : ReaderCases()) {
        SCOPED_TRACE(c.name);
        // The shown boxes and the window queue outlive a case. Without these two resets a row
        // would also see the boxes and the quit of the rows before it.
        platform::HeadlessMessageBox::Reset();
        platform::ResetWindowQueue();
        std::vector<Chunk> chunks = Whole(c.state);
        c.change(chunks);
        ASSERT_TRUE(NelomSave::WriteFile("game.sav", chunks));
        // A new game for each row, so that puzzle blocks kept by one row cannot satisfy the next.
        Game game;
        EXPECT_EQ(SaveGame_Read("game.sav", game), c.result);
        std::vector<std::string> expected;
        for (const std::string& message : c.boxes)
            expected.push_back(Box(message));
        EXPECT_EQ(Boxes(), expected);
        // Every error box is a Yes/No question with the stop icon, brought to the front, whatever
        // its text.
        for (const auto& box : platform::HeadlessMessageBox::Shown())
            EXPECT_EQ(box.type, platform::kMbYesNo | platform::kMbIconStop | platform::kMbSetForeground);
        EXPECT_FALSE(QuitPosted());
    }
}

// After Yes the reading goes on: the blocks after the box reach their owners.
TEST_F(SaveTest, YesGoesOnAndNoAsksTheQuitWhileReading) {
    // The two rounds differ only in the answer. Both must load everything and return true, so No
    // does not break off the reading; it only leaves a quit in the window queue.
    for (const int answer : {platform::kIdYes, platform::kIdNo}) {
        SCOPED_TRACE(answer);
        Recorded().loads.clear();
        platform::HeadlessMessageBox::Reset();
        platform::ResetWindowQueue();
        platform::HeadlessMessageBox::Answer({answer});
        std::vector<Chunk> chunks = Whole({});
        // The tag ends in the digit zero where a good file has the letter O, so a difference of
        // one character is enough for the format box.
        chunks[0].tag = "KUV0";
        ASSERT_TRUE(NelomSave::WriteFile("game.sav", chunks));
        Game game;
        EXPECT_TRUE(SaveGame_Read("game.sav", game));
        EXPECT_EQ(Boxes(), std::vector<std::string>{Box(kFormat)});
        // Ten plain owners and the game state make 11. The empty puzzle chunks reach no recorded
        // owner, and the default state has no active effects.
        EXPECT_EQ(Recorded().loads.size(), 11u);
        EXPECT_EQ(QuitPosted(), answer == platform::kIdNo);
    }
}

// A refused "0009" block has a box of its own instead of the format box. It compares the size and
// time stored in the block with those of the script file at hand, so the test writes known values
// into the block first.
TEST_F(SaveTest, TheChangedScriptBox) {
    Recorded().refused = {"0009"};
    std::vector<Chunk> chunks = Whole({});
    // The stored file: 777 bytes, 3/04/2025 10:11:12.
    std::vector<std::uint8_t>& block = chunks[9].data;
    // Stores the low byte first: 2025 is 0x07E9, so put16(41, 2025) writes 0xE9 at 41 and 0x07 at
    // 42.
    const auto put16 = [&](std::size_t at, int v) {
        block[at] = static_cast<std::uint8_t>(v);
        block[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    // The size takes four bytes, low byte first: 0x09 and 0x03 give 0x0309, which is 777.
    block[33] = 0x09;
    block[34] = 0x03;
    block[35] = block[36] = 0;
    // Six 16-bit numbers follow the size, from 37 up to the end of the 49-byte block: the date as
    // the box prints it, then hour, minute and second.
    put16(37, 3);
    put16(39, 4);
    put16(41, 2025);
    put16(43, 10);
    put16(45, 11);
    put16(47, 12);
    ASSERT_TRUE(NelomSave::WriteFile("game.sav", chunks));
    Game game;
    EXPECT_TRUE(SaveGame_Read("game.sav", game));
    // The first number of the date is printed without padding and the others with at least two
    // digits, so 3 and 4 become 3/04.
    EXPECT_EQ(Boxes(), std::vector<std::string>{Box("Script file \"Data\\Game\\Nelom.scp\" has changed\n"
                                                    "Expected file: 777 bytes 3/04/2025 10:11:12\n"
                                                    "Current file: 1234 bytes 5/06/2026 07:08:09")});
}

// Each round has one owner refuse its block. Exactly one box must come of it, so the refusal
// leaves the blocks after it readable.
TEST_F(SaveTest, ARefusedBlockGivesTheFormatBox) {
    for (const PlainOwner& plain : kPlainOwners) {
        // This owner's refusal has its own text, checked in TheChangedScriptBox.
        if (std::string(plain.tag) == "0009")
            continue;
        SCOPED_TRACE(plain.tag);
        platform::HeadlessMessageBox::Reset();
        // Assigning replaces the tag of the round before, so one owner refuses at a time.
        Recorded().refused = {plain.tag};
        ASSERT_TRUE(NelomSave::WriteFile("game.sav", Whole({})));
        Game game;
        EXPECT_TRUE(SaveGame_Read("game.sav", game));
        EXPECT_EQ(Boxes(), std::vector<std::string>{Box(kFormat)});
    }
}

// The view's block is read knowing the save it comes from, so that an animation it restores without is
// named with the save; no save is named once the reading ends.
TEST_F(SaveTest, TheViewKnowsTheSaveItsBlockComesFrom) {
    // A start value that is neither the file name nor empty tells a load that was not called from
    // one that found no name.
    std::string named = "none";
    // Takes the place of the view's load and notes the name at the moment the block arrives.
    // Looking after SaveGame_Read would be too late, as the name is empty again by then.
    SaveGame_Owners().view.load = [&named](Game&, const std::uint8_t*, std::size_t) {
        named = TheGameView().stateFile;
        return true;
    };
    ASSERT_TRUE(NelomSave::WriteFile("game.sav", Whole({})));
    EXPECT_TRUE(SaveGame_Read("game.sav", game_));
    EXPECT_EQ(named, "game.sav");
    EXPECT_EQ(TheGameView().stateFile, "");
}

// The state is checked before any of it is taken over: a refused block must leave the mode stack
// and the counter as they were, not half replaced.
TEST_F(SaveTest, RefusedGameStateLeavesTheGame) {
    game_.PushMode(ModeView);
    game_.autoSaveCounter = 4;
    std::vector<Chunk> chunks = Whole({});
    // The block keeps its 169 bytes, so it is this value that gets it refused and not the length,
    // which the table covers.
    chunks[5].data[130] = 16; // a top index past the stack
    ASSERT_TRUE(NelomSave::WriteFile("game.sav", chunks));
    EXPECT_TRUE(SaveGame_Read("game.sav", game_));
    // One mode was pushed, so the top index is 0.
    EXPECT_EQ(game_.top, 0);
    EXPECT_EQ(game_.autoSaveCounter, 4);
    // Stops the test here when there is no box, since front() on an empty vector is undefined.
    ASSERT_FALSE(Boxes().empty());
    // Only the first box is compared, because the puzzle chunks behind a refused state add their
    // own.
    EXPECT_EQ(Boxes().front(), Box(kFormat));
}

// Slots 0 and 1 hold old blocks filled with 0x99 and the file brings other bytes, so the contents
// afterwards tell a kept block from a replaced one. Slot 3 is the running one.
TEST_F(SaveTest, PuzzleBlocksAndTheRunningSlot) {
    // A kept block of a wrong length is refused and the slot keeps none; a good one replaces the kept.
    game_.puzzleStates[1].emplace(156, 0x99);
    game_.puzzleStates[0].emplace(220, 0x99);
    NelomSave::GameState state;
    state.modes = {{0, 1}, {18, 1}};
    state.currentPuzzle = 3;
    std::vector<Chunk> chunks = Whole(state);
    // Slot n is chunk 10 + n. Slot 0 gets its right length of 220, slot 1 gets 100 where 156 is
    // needed, and slot 3 gets 100, which is right for it.
    chunks[10] = NelomSave::Raw("0010", std::vector<std::uint8_t>(220, 0x10));
    chunks[11] = NelomSave::Raw("0010", std::vector<std::uint8_t>(100, 0x10));
    chunks[13] = NelomSave::Raw("0010", std::vector<std::uint8_t>(100, 0x13));
    ASSERT_TRUE(NelomSave::WriteFile("game.sav", chunks));
    EXPECT_TRUE(SaveGame_Read("game.sav", game_));
    EXPECT_EQ(Boxes(), std::vector<std::string>{Box("Missing data to load puzzle: 1\n")});
    EXPECT_EQ(*game_.puzzleStates[0], std::vector<std::uint8_t>(220, 0x10));
    // The old block is dropped too. Keeping it would mix a puzzle from the earlier game into the
    // loaded one.
    EXPECT_FALSE(game_.puzzleStates[1]);
    EXPECT_EQ(*game_.puzzleStates[3], std::vector<std::uint8_t>(100, 0x13));
    // The running slot entered with its block, once.
    const auto& loads = Recorded().loads;
    // The record reads "enter", the slot and the length of the block it was given.
    EXPECT_EQ(std::count(loads.begin(), loads.end(), "enter 3 100"), 1);
    // rfind with position 0 matches only at the start of the text, so this counts entries into any
    // slot. Together with the check above it rules out a second entry at the end of the reading.
    EXPECT_EQ(std::count_if(loads.begin(), loads.end(),
                            [](const std::string& s) { return s.rfind("enter", 0) == 0; }),
              1);
}

// With no chunk for the running slot there is no place in the file at which to enter it, so the
// entry is the last thing recorded. It uses the block the game already kept, or null if it kept
// none.
TEST_F(SaveTest, RunningPuzzleWithoutItsChunkEntersAtTheEnd) {
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept);
        Recorded().loads.clear();
        Game game;
        if (kept)
            game.puzzleStates[1].emplace(156, 1);
        NelomSave::GameState state;
        state.modes = {{0, 1}, {18, 1}};
        state.currentPuzzle = 1;
        std::vector<Chunk> chunks = Whole(state);
        chunks.erase(chunks.begin() + 11, chunks.begin() + 18); // slots 1 to 7 missing
        ASSERT_TRUE(NelomSave::WriteFile("game.sav", chunks));
        EXPECT_TRUE(SaveGame_Read("game.sav", game));
        // 156 is the length of the block put into slot 1 above, which shows that the kept block
        // was handed over.
        EXPECT_EQ(Recorded().loads.back(), kept ? "enter 1 156" : "enter 1 null");
    }
    // An empty block for the running slot enters it with none, in place.
    Recorded().loads.clear();
    NelomSave::GameState state;
    state.modes = {{0, 1}, {18, 1}};
    state.currentPuzzle = 2;
    ASSERT_TRUE(NelomSave::WriteFile("game.sav", Whole(state)));
    Game game;
    EXPECT_TRUE(SaveGame_Read("game.sav", game));
    // Entered once: an empty chunk counts as the slot's chunk, so the reader does not enter it
    // again at the end.
    EXPECT_EQ(std::count(Recorded().loads.begin(), Recorded().loads.end(), "enter 2 null"), 1);
}

// The blocks have different lengths, so the record shows which effect received which one.
TEST_F(SaveTest, TwoEffectsRestoreOneAndThree) {
    NelomSave::GameState state;
    state.effects = {false, true, false, true};
    std::vector<Chunk> chunks = Whole(state);
    chunks.insert(chunks.begin() + 18, NelomSave::Raw("0011", std::vector<std::uint8_t>(56)));
    // Inserted at the same place after the 56-byte block, so it stands before it in the file. The
    // 124 bytes therefore go to effect 1 and the 56 bytes to effect 3.
    chunks.insert(chunks.begin() + 18, NelomSave::Raw("0011", std::vector<std::uint8_t>(124)));
    ASSERT_TRUE(NelomSave::WriteFile("game.sav", chunks));
    Game game;
    EXPECT_TRUE(SaveGame_Read("game.sav", game));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_NE(std::find(Recorded().loads.begin(), Recorded().loads.end(), "0011 1 124"),
              Recorded().loads.end());
    EXPECT_NE(std::find(Recorded().loads.begin(), Recorded().loads.end(), "0011 3 56"),
              Recorded().loads.end());
    // A block the effect refuses: box 7 with its index.
    platform::HeadlessMessageBox::Reset();
    Recorded().refuseEffects = true;
    Game refused;
    EXPECT_TRUE(SaveGame_Read("game.sav", refused));
    // A refused block still uses up its effect: the second box names 3 and not 1 again.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Box("Missing data to load sfx: 1\n"),
                                                 Box("Missing data to load sfx: 3\n")}));
}

TEST_F(SaveTest, FilesTooShortAndMissing) {
    Game game;
    // A file that cannot be opened fails without a box, unlike one that is cut short.
    EXPECT_FALSE(SaveGame_Read("missing.sav", game));
    EXPECT_TRUE(Boxes().empty());
    // The whole file here would be 12 bytes, a head of 8 and 4 of version data. The sizes give an
    // empty file, a cut inside the tag, a head without data, and data one byte short.
    for (const std::size_t size : {0, 3, 8, 11}) {
        platform::HeadlessMessageBox::Reset();
        ASSERT_TRUE(NelomSave::WriteBytes("short.sav",
                                          NelomSave::Cut(NelomSave::Assemble({NelomSave::Version()}), size)));
        EXPECT_FALSE(SaveGame_Read("short.sav", game)) << size;
        EXPECT_EQ(Boxes(), std::vector<std::string>{Box(kEof, "short.sav")}) << size;
    }
}

// Every cut of a real save ends in the EOF box and a failed load.
TEST_F(SaveTest, EveryCutOfARealSave) {
    game_.PushMode(ModeView);
    game_.PushMode(ModePuzzle);
    game_.currentPuzzle = 0;
    // Two active effects, a running puzzle and a kept block give the file chunks of each kind, so
    // that cuts fall inside heads and data of all of them.
    game_.effectActive = {true, false, true, false};
    game_.puzzleStates[7].emplace(28, 7);
    // The view's block shrinks to 40 bytes. At its usual 45021 the loop below, which writes and
    // reads one file for each byte, would run tens of thousands of rounds.
    for (auto& plain : kPlainOwners)
        if (std::string(plain.tag) == "XI  ")
            SaveGame_Owners().view.save = [](Game&, std::vector<std::uint8_t>& block) {
                block.assign(40, 'X');
            };
    ASSERT_TRUE(SaveGame_Write("whole.sav", game_));
    const std::vector<std::uint8_t> bytes = ReadBytes("whole.sav");
    // Stops one short of the full size, as the whole file loads. The cuts that lose only the end
    // chunk count too: a save without it is refused even though each block is there.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        platform::HeadlessMessageBox::Reset();
        ASSERT_TRUE(NelomSave::WriteBytes("cut.sav", NelomSave::Cut(bytes, size)));
        Game game;
        // ASSERT ends the test at the first bad cut, whose size is printed, instead of repeating
        // the failure for those after it.
        ASSERT_FALSE(SaveGame_Read("cut.sav", game)) << size;
        ASSERT_EQ(Boxes(), std::vector<std::string>{Box(kEof, "cut.sav")}) << size;
    }
}

TEST(SaveErrorTexts, EveryCode) {
    EXPECT_EQ(SaveGame_ErrorText(2, 0), "Bad file format");
    // The high 16 bits are the number before the point and the low 16 bits the one after it,
    // printed with at least two digits: 0x10002 is 1 and 2, so 1.02.
    EXPECT_EQ(SaveGame_ErrorText(3, 0x10002), "Bad file version\nExpected version: 1.01\nFile version: 1.02");
    // Both halves are taken as unsigned, so -1 gives 65535 twice and no minus sign.
    EXPECT_EQ(SaveGame_ErrorText(3, -1),
              "Bad file version\nExpected version: 1.01\nFile version: 65535.65535");
    EXPECT_EQ(SaveGame_ErrorText(4, 0), "Unexpected EOF");
    EXPECT_EQ(SaveGame_ErrorText(5, 70000), "Buffer too small: 65536 (size needed: 70000)\n");
    EXPECT_EQ(SaveGame_ErrorText(6, 3), "Missing data to load puzzle: 3\n");
    EXPECT_EQ(SaveGame_ErrorText(7, 2), "Missing data to load sfx: 2\n");
    // Built whole, however long the script's path.
    const std::string path(400, 'p');
    // The path is longer than a usual path buffer. Finding it whole in the text shows that it was
    // not cut.
    const std::string text = SaveGame_ScriptChangedText(path, {}, {});
    EXPECT_NE(text.find(path), std::string::npos);
    EXPECT_GT(text.size(), 400u);
}

// A save whose view block names a scene file the install does not hold is refused before anything of the
// running game changes: no automatic save, no block loaded, the modes as they were; a box names the file
// and the reason.
TEST_F(SaveTest, ASaveNamingASceneTheInstallLacksChangesNothing) {
    // LoadGame reaches the reader and the check through these hooks, so the test runs the real
    // ones.
    GetGameHooks().saves.readSave = SaveGame_Read;
    GetGameHooks().saves.checkSave = SaveGame_CheckPlace;
    std::vector<std::uint8_t> view(45021);
    const double zoom = 1.0;
    std::memcpy(view.data() + 320, &zoom, sizeof zoom);
    const std::string scene = "Data\\Game\\Nowhere.wa2";
    // The rest of the block is zero, which ends the name after its last character.
    std::memcpy(view.data() + 585, scene.data(), scene.size());
    std::vector<Chunk> chunks = Whole({});
    for (Chunk& chunk : chunks)
        if (chunk.tag == "XI  ")
            chunk.data = view;
    std::filesystem::create_directories("Data/Savegame");
    // The path LoadGame makes from the name "Soir".
    ASSERT_TRUE(NelomSave::WriteFile("Data/Savegame/Soir.SAV", chunks));
    game_.gameInProgress = true;
    game_.autoSaveCounter = 10;
    game_.PushMode(ModeView);
    game_.SetModeStarted(0, true);
    // Empties the record of calls, so that the check below sees only what LoadGame caused.
    game_fakes::TakeCalls();
    EXPECT_FALSE(game_.LoadGame("Soir"));
    // This box has its own title and wording and is not one of the reader's error boxes, so it is
    // compared whole and without Box.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Nelom|The game was not loaded:\nData\\Savegame\\Soir.SAV\n"
                                                "scene file not found: Data\\Game\\Nowhere.wa2"});
    EXPECT_TRUE(Recorded().loads.empty());
    EXPECT_EQ(game_fakes::TakeCalls(), std::vector<std::string>{});
    EXPECT_EQ(game_.autoSaveCounter, 10);
    EXPECT_TRUE(game_.gameInProgress);
    EXPECT_EQ(game_.GetMode(0), ModeView);
}

} // namespace
} // namespace save_testing
