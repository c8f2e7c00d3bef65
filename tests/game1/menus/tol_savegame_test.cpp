// The save games: the block table, the payload of known values against one assembled by hand, saves and
// loads of the game with its view, the older raw form, the list's scan, hostile files refused with the
// game left as it was, deleting, the save folder, and the fatal reporter's emergency save.
#include "game1/menus/tol_savegame.h"

#include "engine/base/paths.h"
#include "game1/menus/tol_savegame_blocks.h"
#include "game1/menus/zapfile.h"
#include "game1/puzzles/pz_saved.h"
#include "tests/game1/menus/savegame_fixture.h"
#include "tools/save/save_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using savegame_testing::Bytes;
using savegame_testing::kScene;
using savegame_testing::SaveGameTest;

TEST_F(SaveGameTest, TheBlocksLieAtTheirOffsets) {
    const std::int32_t offsets[kTolSaveGameBlockCount] = {
        0,     20,    24,    28,    44,    48,    1248,  5344,  6424,  6428,  6432,  6436,
        6440,  6696,  6697,  6701,  6705,  6709,  18997, 19001, 19005, 19009, 19026, 19030,
        19047, 19051, 19068, 19072, 19076, 19080, 19084, 19092, 19107, 19111, 19112};
    for (int block = 0; block < kTolSaveGameBlockCount; ++block)
        EXPECT_EQ(TolSaveGame_BlockOffset(block), offsets[block]) << "block " << block;
    EXPECT_EQ(TolSaveGame_GetSize(), 69288);
    EXPECT_EQ(kTolSaveGameHeaderSize, 48);
}

TEST_F(SaveGameTest, KnownValuesGiveThePayloadAssembledByHand) {
    const Bytes byHand = save_tool::BuildPayload(Known());
    ASSERT_EQ(byHand.size(), static_cast<std::size_t>(kTolSaveGameSize));
    ASSERT_TRUE(TolSaveGame_CheckPayload("known", byHand.data(), kTolSaveGameSize));
    TolSaveGame_ReadPayload(byHand.data());
    EXPECT_EQ(Live(), byHand);
    EXPECT_EQ(Interp_GetChapter(), 1);
    EXPECT_EQ(nbobjtotal, 2);
    EXPECT_EQ(sacados[1].id, 3);
    EXPECT_EQ(Interp_Variables[0], 1);
    EXPECT_STREQ(Interp_MusikScript, "piste 1");
    EXPECT_EQ(Velkgen::TolSpw_GetStateCount(), 2);
    EXPECT_EQ(Reports(), std::vector<std::string>{});
}

// A slot's padding is written 99, the rest of the padding 0, whatever a file held.
TEST_F(SaveGameTest, PaddingIsWrittenAsMemoryHoldsItAndFlagBytesReadAsTrueOrFalse) {
    Bytes payload = save_tool::BuildPayload(Known());
    const std::int32_t slots = TolSaveGame_BlockOffset(kSaveBlockSlots);
    const std::int32_t sujets = TolSaveGame_BlockOffset(kSaveBlockSujets);
    payload[static_cast<std::size_t>(slots + 1)] = 0xAA;      // after the first slot's sprite
    payload[static_cast<std::size_t>(sujets + 4 + 8)] = 5;    // a subject's enabled byte
    payload[static_cast<std::size_t>(sujets + 4 + 9)] = 0xBB; // and its padding
    payload[static_cast<std::size_t>(TolSaveGame_BlockOffset(kSaveBlockBaton))] = 0x40;
    payload[static_cast<std::size_t>(TolSaveGame_BlockOffset(kSaveBlockDialRunning))] = 0x80;
    TolSaveGame_ReadPayload(payload.data());
    EXPECT_TRUE(Inventaire_IsBatonUp());
    save_tool::SaveValues expected = Known();
    expected.batonUp = true;
    EXPECT_EQ(Live(), save_tool::BuildPayload(expected));
    const Bytes live = Live();
    for (int s = 0; s < MAX_OBJ_SAC_TOTAL; ++s)
        for (int b = 1; b < 4; ++b)
            ASSERT_EQ(live[static_cast<std::size_t>(slots + 12 * s + b)], 99) << s << " " << b;
}

TEST_F(SaveGameTest, ASaveLoadsBackTheViewVariablesAndInventory) {
    V("A") = 42;
    V("VIGNETTESAVE") = 6;
    Interp_Flags[7] = 9;
    PrendObj("Cle");
    PrendObj("FORMULAIRE_VIDE");
    std::strcpy(Interp_MusikScript, "piste 2");
    pz_ReadBlock(PzBlock::Araig, Bytes{5, 0, 0, 0}.data());
    ASSERT_TRUE(TolSaveGame_Save(3));
    const Bytes saved = Unpacked(3);
    ASSERT_EQ(saved.size(), static_cast<std::size_t>(kTolSaveGameSize));
    EXPECT_FALSE(std::filesystem::exists(SlotFile(3).string() + ".tmp"));
    // The time and thumbnail of the moment of saving.
    EXPECT_EQ(TolSaveGame_Header.saveTime.wYear, 2024);
    EXPECT_EQ(TolSaveGame_Header.saveTime.wDay, 25);
    EXPECT_EQ(TolSaveGame_Header.saveTime.wMilliseconds, 0);
    EXPECT_EQ(TolSaveGame_Header.thumbnail, 6);
    EXPECT_STREQ(TolSaveGame_Header.sceneName, "ville.wam");
    EXPECT_EQ(TolSaveGame_Header.vueId, 1);

    // Elsewhere, with other values.
    ASSERT_NE(Enter("ville.wam", kScene, 2), nullptr);
    V("A") = 1;
    V("VIGNETTESAVE") = 0;
    Interp_Flags[7] = 0;
    Inventaire_RemoveObj("Cle");
    Interp_MusikScript[0] = '\0';
    pz_ReadBlock(PzBlock::Araig, Bytes{0, 0, 0, 0}.data());
    TolSaveGame_Header = TolSaveHeader();

    ASSERT_TRUE(TolSaveGame_Load(3));
    ASSERT_NE(TolWam_GetCurrentVue(), nullptr);
    EXPECT_EQ(TolWam_GetCurrentVue()->id, 1);
    EXPECT_EQ(V("VUE"), 1);
    EXPECT_EQ(V("A"), 42);
    EXPECT_EQ(Interp_Flags[7], 9);
    EXPECT_EQ(nbobjtotal, 2);
    EXPECT_TRUE(Inventaire_HasObj("Cle"));
    EXPECT_STREQ(Interp_MusikScript, "piste 2");
    EXPECT_EQ(TolSaveGame_Header.saveTime.wYear, 2024);
    EXPECT_EQ(TolSaveGame_Header.thumbnail, 6);
    EXPECT_TRUE(TolSaveGame_IsLoadDone());
    Bytes puzzle(4);
    pz_WriteBlock(PzBlock::Araig, puzzle.data());
    EXPECT_EQ(puzzle, (Bytes{5, 0, 0, 0}));
    EXPECT_FALSE(LogWith("init_after_load_End()").empty());
    // Entering the view let go of the cursor: its saved number is no warning.
    for (const std::string& warning : Warnings())
        EXPECT_EQ(warning.find("TolSpr_set_curseur_num"), std::string::npos) << warning;
    // Only the view's own variables moved on entering it again.
    EXPECT_EQ(Live(), [&] {
        Bytes expected = saved;
        Interp_WriteVariablesBlock(expected.data() + TolSaveGame_BlockOffset(kSaveBlockVariables));
        return expected;
    }());
}

// The save time has the milliseconds of its second, in payload bytes 42-43.
TEST_F(SaveGameTest, TheSaveTimeHasItsMilliseconds) {
    const platform::DateTimeSource date = platform::SetDateTimeSource(nullptr);
    platform::SetDateTimeSource(date, 437);
    ASSERT_TRUE(TolSaveGame_Save(2));
    platform::SetDateTimeSource(date);
    EXPECT_EQ(TolSaveGame_Header.saveTime.wMilliseconds, 437);
    const Bytes saved = Unpacked(2);
    ASSERT_EQ(saved.size(), static_cast<std::size_t>(kTolSaveGameSize));
    EXPECT_EQ(saved[42] | saved[43] << 8, 437);
    EXPECT_EQ(saved[34] | saved[35] << 8, 25); // the day, from the same source
}

TEST_F(SaveGameTest, TheOlderRawFormLoadsLogsAndIsWrittenPacked) {
    const Bytes raw = save_tool::BuildPayload(KnownForTheScene());
    WriteSlot(4, raw);
    NewLogLines();
    ASSERT_TRUE(TolSaveGame_Load(4));
    EXPECT_EQ(LogWith("Loaded game:"),
              std::vector<std::string>{"Loaded game: wam=ville.wam, chapitre=1, vue=2"});
    EXPECT_EQ(TolWam_GetCurrentVue()->id, 2);
    EXPECT_EQ(V("A"), 42);
    // Packed now, with the payload as it was read.
    ZapFile zap;
    EXPECT_EQ(zap.ReadHeaderSize(TolFile_GetPathSave(2, 4).c_str()), kTolSaveGameSize);
    EXPECT_EQ(Unpacked(4), raw);
}

// A value a block's owner cannot take is mended with its own report, and the save it came from is named.
TEST_F(SaveGameTest, AValueMendedOnLoadingNamesTheSave) {
    Bytes raw = save_tool::BuildPayload(KnownForTheScene());
    // The rod's swing step, far out of its range.
    Velkgen::SprWriteInt32(raw.data() + TolSaveGame_BlockOffset(kSaveBlockBaton + 3), 1 << 30);
    WriteSlot(5, raw);
    Warnings();
    ASSERT_TRUE(TolSaveGame_Load(5));
    const std::string named =
        "TolSaveGame_Load(" + TolFile_GetPathSave(2, 5) + ") : valeurs corrigees a la lecture (ci-dessus)";
    const auto countOf = [](const std::vector<std::string>& lines, const std::string& text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    const std::vector<std::string> told = Warnings();
    EXPECT_EQ(countOf(told, "pz_ReadBlock : bloc "), 1) << testing::PrintToString(told);
    EXPECT_EQ(countOf(told, named), 1) << testing::PrintToString(told);
    // An undamaged save names nothing.
    WriteSlot(5, save_tool::BuildPayload(KnownForTheScene()));
    ASSERT_TRUE(TolSaveGame_Load(5));
    EXPECT_EQ(countOf(Warnings(), "valeurs corrigees"), 0);
}

TEST_F(SaveGameTest, AFileOfTheWrongSizeIsNeitherListedNorLoaded) {
    Bytes payload = save_tool::BuildPayload(KnownForTheScene());
    payload.pop_back();
    WriteSlot(5, save_tool::Pack(payload));
    const Bytes before = Live();
    EXPECT_FALSE(scan_savegame_file(5));
    EXPECT_FALSE(TolSaveGame_Load(5));
    EXPECT_EQ(Warnings(),
              (std::vector<std::string>{
                  "erreur: scan_savegame_file(5, save\\TOL02_05.SAV) fichier invalide(69287 != 69288)",
                  "erreur: TolSaveGame_Load(5, save\\TOL02_05.SAV) fichier invalide(69287 != 69288)"}));
    WriteSlot(5, payload); // raw, one byte short
    EXPECT_FALSE(TolSaveGame_Load(5));
    const std::vector<std::string> warnings = Warnings();
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(),
              "erreur: TolSaveGame_Load(5, save\\TOL02_05.SAV) fichier invalide(69287 != 69288)");
    EXPECT_FALSE(TolSaveGame_Load(6)); // missing
    EXPECT_EQ(Warnings(), std::vector<std::string>{});
    EXPECT_EQ(Live(), before);
}

TEST_F(SaveGameTest, TheScanFillsTheListHeaderAndLeavesTheGame) {
    WriteSlot(7, save_tool::Pack(save_tool::BuildPayload(KnownForTheScene())));
    const Bytes before = Live();
    ASSERT_TRUE(scan_savegame_file(7));
    EXPECT_STREQ(TolSaveGame_ListHeader.sceneName, "ville.wam");
    EXPECT_EQ(TolSaveGame_ListHeader.chapter, 1);
    EXPECT_EQ(TolSaveGame_ListHeader.vueId, 2);
    EXPECT_EQ(TolSaveGame_ListHeader.saveTime.wYear, 2026);
    EXPECT_EQ(TolSaveGame_ListHeader.saveTime.wSecond, 30);
    EXPECT_EQ(TolSaveGame_ListHeader.thumbnail, 7);
    EXPECT_EQ(Live(), before);
    WriteSlot(8, save_tool::BuildPayload(KnownForTheScene())); // raw
    TolSaveGame_ListHeader = TolSaveListHeader();
    ASSERT_TRUE(scan_savegame_file(8));
    EXPECT_EQ(TolSaveGame_ListHeader.vueId, 2);
    EXPECT_EQ(Live(), before);
}

TEST_F(SaveGameTest, TheSceneNameIsCopiedUpToItsEndAndByte19KeepsItsValue) {
    std::memset(TolSaveGame_Header.sceneName, 'Z', sizeof TolSaveGame_Header.sceneName);
    TolSaveGame_PrepareSave();
    EXPECT_STREQ(TolSaveGame_Header.sceneName, "ville.wam");
    EXPECT_EQ(TolSaveGame_Header.sceneName[19], 'Z');
    EXPECT_EQ(TolSaveGame_Header.sceneName[10], 'Z');
}

TEST_F(SaveGameTest, OnlyChapters39_46And83RunTheirInitAgainAfterALoad) {
    for (const std::int32_t chapter : {45, 46}) {
        SCOPED_TRACE(chapter);
        save_tool::SaveValues v = KnownForTheScene();
        v.chapter = chapter;
        WriteSlot(1, save_tool::Pack(save_tool::BuildPayload(v)));
        ASSERT_TRUE(TolSaveGame_Load(1));
        EXPECT_EQ(V("CHAPTER"), chapter);
        EXPECT_EQ(V("B"), chapter == 46 ? 46 : 0);
    }
}

TEST_F(SaveGameTest, AGameOnAnotherDiscWaitsForItBeforeItsViewIsRestored) {
    save_tool::SaveValues v = KnownForTheScene();
    v.variables[static_cast<std::size_t>(Interp_VariableId("MONDE"))] = 2;
    WriteSlot(2, save_tool::Pack(save_tool::BuildPayload(v)));
    ASSERT_TRUE(TolSaveGame_Load(2));
    EXPECT_EQ(TolWam_GetCurrentVue(), nullptr);
    EXPECT_FALSE(TolSaveGame_IsLoadDone());
    ASSERT_TRUE(TolSaveGame_FinishPendingLoad());
    ASSERT_NE(TolWam_GetCurrentVue(), nullptr);
    EXPECT_EQ(TolWam_GetCurrentVue()->id, 2);
    float yaw = 0.0f, pitch = 0.0f;
    TolWarp_GetViewAngles(&yaw, &pitch);
    EXPECT_NEAR(yaw, 1.25f, 1e-4);
    EXPECT_NEAR(pitch, -0.5f, 1e-4);
    EXPECT_TRUE(TolSaveGame_IsLoadDone());
    EXPECT_FALSE(TolSaveGame_FinishPendingLoad());
}

TEST_F(SaveGameTest, DeleteRemovesAnExistingSlotOnly) {
    EXPECT_FALSE(TolSaveGame_Delete(9));
    ASSERT_TRUE(TolSaveGame_Save(9));
    EXPECT_TRUE(TolSaveGame_Delete(9));
    EXPECT_FALSE(std::filesystem::exists(SlotFile(9)));
}

TEST_F(SaveGameTest, MakeFolderLeavesATestFileOrMakesTheFolder) {
    TolSaveGame_MakeFolder(); // the fixture's call made the folder
    EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "save/TOL99_99.SAV"));
    EXPECT_EQ(std::filesystem::file_size(folder_.Path() / "save/TOL99_99.SAV"), 0u);
    std::filesystem::remove_all(folder_.Path() / "save");
    TolSaveGame_MakeFolder();
    EXPECT_TRUE(std::filesystem::is_directory(folder_.Path() / "save"));
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "save/TOL99_99.SAV"));
}

// What the player put in a slot's place, or in the saves' folder's, is named once, as the list and the
// save both look, and left as it is.
TEST_F(SaveGameTest, AFolderInASlotOrAFileInTheSavesFolderIsNamedOnceAndKept) {
    const auto countOf = [](const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    std::filesystem::create_directory(SlotFile(3));
    TakeStream();
    EXPECT_FALSE(scan_savegame_file(3));
    EXPECT_TRUE(TolSaveGame_SlotUnreadable(3));
    EXPECT_FALSE(TolSaveGame_Load(3));
    std::string told = TakeStream();
    EXPECT_EQ(countOf(told, "TOL02_03.SAV"), 1u) << told;
    EXPECT_EQ(countOf(told,
                      "TOL02_03.SAV is a folder, not a file: its slot is left as it is, and a save goes to "
                      "another\n"),
              1u)
        << told;
    EXPECT_TRUE(std::filesystem::is_directory(SlotFile(3)));

    std::filesystem::remove_all(folder_.Path() / "save");
    testing_files::WriteFile(folder_.Path() / "save", "the player's\n");
    TolSaveGame_MakeFolder();
    TolSaveGame_MakeFolder();
    EXPECT_FALSE(TolSaveGame_Save(4));
    told = TakeStream();
    EXPECT_EQ(countOf(told,
                      "save is a file, not a folder: no game can be saved, and the game leaves it as it "
                      "is\n"),
              1u)
        << told;
    EXPECT_EQ(testing_files::ReadFile(folder_.Path() / "save"), "the player's\n");
}

TEST_F(SaveGameTest, HostileSavesAreRefusedNamingFileBlockAndOffsetAndChangeNothing) {
    const Bytes good = save_tool::BuildPayload(KnownForTheScene());
    const auto put32 = [](Bytes& p, std::int32_t offset, std::int32_t value) {
        for (int i = 0; i < 4; ++i)
            p[static_cast<std::size_t>(offset + i)] =
                static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
    };
    const auto putText = [](Bytes& p, std::int32_t offset, const std::string& text) {
        std::memcpy(p.data() + offset, text.c_str(), text.size() + 1);
    };
    const auto putFloat = [&](Bytes& p, std::int32_t offset, float value) {
        std::int32_t bits;
        std::memcpy(&bits, &value, 4);
        put32(p, offset, bits);
    };
    const auto at = [](int block) { return TolSaveGame_BlockOffset(block); };
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        int block;
        std::int32_t offset;
    };
    const Case cases[] = {
        {"scene name without end", [&](Bytes& p) { std::memset(p.data(), 'a', 20); }, 0, 0},
        {"empty scene name", [&](Bytes& p) { p[0] = 0; }, 0, 0},
        {"separator", [&](Bytes& p) { putText(p, 0, "..\\x.wam"); }, 0, 0},
        {"slash", [&](Bytes& p) { putText(p, 0, "a/b.wam"); }, 0, 0},
        {"drive", [&](Bytes& p) { putText(p, 0, "c:b.wam"); }, 0, 0},
        {"dots", [&](Bytes& p) { putText(p, 0, "a..wam"); }, 0, 0},
        {"chapter 1000", [&](Bytes& p) { put32(p, at(1), 1000); }, 1, 20},
        {"chapter -1", [&](Bytes& p) { put32(p, at(1), -1); }, 1, 20},
        {"object count 91", [&](Bytes& p) { put32(p, at(8), 91); }, 8, 6424},
        {"object count -1", [&](Bytes& p) { put32(p, at(8), -1); }, 8, 6424},
        {"unknown object", [&](Bytes& p) { put32(p, at(7) + 12 + 4, 1000); }, 7, 5344 + 16},
        {"negative object", [&](Bytes& p) { put32(p, at(7) + 4, -2); }, 7, 5348},
        {"yaw not a number", [&](Bytes& p) { putFloat(p, at(9), std::numeric_limits<float>::quiet_NaN()); },
         9, 6428},
        {"pitch infinite", [&](Bytes& p) { putFloat(p, at(10), std::numeric_limits<float>::infinity()); }, 10,
         6432},
        {"music script without end", [&](Bytes& p) { std::memset(p.data() + at(12), 'm', 256); }, 12, 6440},
        {"animation count 1025", [&](Bytes& p) { put32(p, at(18), 1025); }, 18, 18997},
        {"animation count -1", [&](Bytes& p) { put32(p, at(18), -1); }, 18, 18997},
        {"subject count 17", [&](Bytes& p) { put32(p, at(34) + 200 * 196, 17); }, 34, 19112 + 200 * 196},
        {"subject count -1", [&](Bytes& p) { put32(p, at(34), -1); }, 34, 19112},
    };
    const Bytes before = Live();
    const int fatals = Fatals();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes payload = good;
        c.damage(payload);
        for (const bool raw : {false, true}) {
            WriteSlot(6, raw ? payload : save_tool::Pack(payload));
            EXPECT_FALSE(TolSaveGame_Load(6));
            const std::string expected = "TolSaveGame(save\\TOL02_06.SAV) : bloc " + std::to_string(c.block) +
                                         " refuse a l'offset " + std::to_string(c.offset);
            const std::vector<std::string> warnings = Warnings();
            ASSERT_FALSE(warnings.empty());
            EXPECT_NE(warnings.back().find(expected), std::string::npos) << warnings.back();
            EXPECT_EQ(Live(), before);
            EXPECT_EQ(TolWam_GetCurrentVue()->id, 1);
            if (c.block <= 1) {
                EXPECT_FALSE(scan_savegame_file(6));
            }
        }
    }
    EXPECT_EQ(Fatals(), fatals);
}

TEST_F(SaveGameTest, EveryCutOfARealSaveIsRefusedAndTheGameKept) {
    V("A") = 42;
    PrendObj("Cle");
    ASSERT_TRUE(TolSaveGame_Save(1));
    const std::string whole = testing_files::ReadFile(SlotFile(1));
    const Bytes before = Live();
    // Each cut: 16 lengths spread over the file, and every length of its first and last 40 bytes.
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length < whole.size(); ++length)
        if (length < 40 || length + 40 >= whole.size() || length % (whole.size() / 16) == 0)
            lengths.push_back(length);
    for (std::size_t length : lengths) {
        WriteSlot(1, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        ASSERT_FALSE(TolSaveGame_Load(1)) << length;
        ASSERT_EQ(Live(), before) << length;
    }
    EXPECT_EQ(Fatals(), 0);
}

TEST_F(SaveGameTest, TheFatalReporterSavesPlayer9Slot8OnlyWithAView) {
    TolSaveGame_InstallSeams();
    TolDebug_Fatal("%s", "in a view");
    EXPECT_TRUE(std::filesystem::exists(SlotFile(8, 9)));
    EXPECT_EQ(TolSaveGame_GetPlayer(), 9);
    std::filesystem::remove(SlotFile(8, 9));
    TolWam_ForgetCurrentVue();
    TolDebug_Fatal("%s", "no view");
    EXPECT_FALSE(std::filesystem::exists(SlotFile(8, 9)));
    EXPECT_EQ(Fatals(), 2);
}

} // namespace
