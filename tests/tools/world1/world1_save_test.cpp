// The sample world saved and loaded headless: the chapter's init plays the player into the hall, the game
// is saved there, then the player goes to the annex, variables and the bag change, and the load brings
// the hall, the variables and the bag back; a save that velk_save writes loads as quietly.
#include "game1/dialogue/tol_dial.h"
#include "game1/menus/tol_savegame.h"
#include "game1/menus/tol_savegame_blocks.h"
#include "game1/scene/game_seams.h"
#include "game1/scene/tol_message.h"
#include "tests/game1/scene/gameplay_fixture.h"
#include "tools/save/save_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path World() {
    const char* world = std::getenv("VELKGEN_WORLD1_TEST_DIR");
    return world != nullptr ? fs::path(world) : fs::path();
}

// The panoramic view's fixture, its working folder holding the world's install and its drives the
// world's four discs.
class World1SaveTest : public gameplay_testing::GameplayTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(World() / "install")) << "the world of world1.build is missing";
        GameplayTest::SetUp();
        fs::copy(World() / "install", folder_.Path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::string drives;
        for (int disc = 1; disc <= 4; ++disc)
            drives += (World() / ("disc" + std::to_string(disc))).string() + ":";
        mounted_.reset();
        mounted_.emplace(platform::kDiscDrivesVariable, drives);
        platform::ClearResolvedPaths();
        ASSERT_TRUE(TolCD_ScanDrives());
        ASSERT_TRUE(TolCD_IdentifyDiscs());
        TolCD_SelectAnyDisc();
        Inventaire_Reset();
        Interp_Shutdown();
        Interp_Init();
        std::fill(std::begin(Interp_Variables), std::end(Interp_Variables), 0);
        TolMessage_Free();
        TolMessage_MainInit();
        Inventaire_MainInit();
        TolSaveGame_Reset();
        TolSaveGame_SetPlayer(0);
        TolSaveGame_MakeFolder();
        TakeReports();
    }
    void TearDown() override {
        TolSaveGame_Reset();
        GameplayTest::TearDown();
    }
};

TEST_F(World1SaveTest, ASaveInTheHallBringsBackTheViewVariablesAndBag) {
    // A new game: the chapter's init loads the tower's scene file and enters the hall.
    ASSERT_TRUE(LoadCurrentChap(1));
    Interp_SetChapterVar();
    ASSERT_TRUE(Interp_RunInit());
    ASSERT_NE(TolWam_GetCurrentVue(), nullptr);
    ASSERT_EQ(TolWam_GetCurrentVue()->id, 1);
    RunOneCommand("(COFFRE_OUVERT=1)");
    RunOneCommand("(SACADOS=CLE)");
    RunOneCommand("(SACADOS=FORMULAIRE_VIDE)");
    RunOneCommand("(vignettesave=3)");
    ASSERT_TRUE(TolSaveGame_Save(0));
    ASSERT_TRUE(scan_savegame_file(0));
    EXPECT_STREQ(TolSaveGame_ListHeader.sceneName, "Tolvaren.wam");
    EXPECT_EQ(TolSaveGame_ListHeader.vueId, 1);
    EXPECT_EQ(TolSaveGame_ListHeader.thumbnail, 3);

    // The annex, in the other scene file, with the chest counted again and the key given away.
    RunOneCommand("(CHANGEWAM=Annexe.wam)");
    RunOneCommand("(VUE=4)");
    ASSERT_NE(TolWam_GetCurrentVue(), nullptr);
    ASSERT_EQ(TolWam_GetCurrentVue()->id, 4);
    RunOneCommand("(COFFRE_OUVERT=7)");
    RunOneCommand("(VISITES=2)");
    Inventaire_RemoveObj("CLE");
    ASSERT_FALSE(Inventaire_HasObj("CLE"));

    ASSERT_TRUE(TolSaveGame_Load(0));
    ASSERT_NE(TolWam_GetCurrentVue(), nullptr);
    EXPECT_EQ(TolWam_GetCurrentVue()->id, 1);
    EXPECT_STREQ(TolWam_GetCurrentName(), "Tolvaren.wam");
    EXPECT_EQ(V("COFFRE_OUVERT"), 1);
    EXPECT_EQ(V("VISITES"), 0);
    EXPECT_EQ(V("VUE"), 1);
    EXPECT_EQ(V("CHAPTER"), 1);
    EXPECT_EQ(V("MONDE"), 1);
    EXPECT_EQ(nbobjtotal, 2);
    EXPECT_TRUE(Inventaire_HasObj("CLE"));
    EXPECT_TRUE(Inventaire_HasObj("FORMULAIRE_VIDE"));
    EXPECT_TRUE(TolSaveGame_IsLoadDone());
    for (const std::string& line : Reports())
        EXPECT_EQ(line.rfind("ERREUR", 0), std::string::npos) << line;
}

// The README's save of velk_save (tools/save/sample.txt): a game in the court that loads without a word
// of warning, its puzzles' blocks those a new game starts with.
TEST_F(World1SaveTest, TheSaveVelkSaveWritesFromTheSampleLoadsWithoutAWarning) {
    const char* source = std::getenv("VELKGEN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const fs::path sample = fs::path(source) / "tools/save/sample.txt";
    const save_tool::SaveValues values =
        save_tool::ReadSaveDescription(testing_files::ReadFile(sample), sample.string());
    ASSERT_TRUE(save_tool::WriteFile((folder_.Path() / "save/TOL00_05.SAV").string(),
                                     save_tool::Pack(save_tool::BuildPayload(values))));
    ASSERT_TRUE(LoadCurrentChap(1));
    Interp_SetChapterVar();
    TakeReports();
    ASSERT_TRUE(TolSaveGame_Load(5));
    EXPECT_TRUE(TolSaveGame_IsLoadDone());
    ASSERT_NE(TolWam_GetCurrentVue(), nullptr);
    EXPECT_EQ(TolWam_GetCurrentVue()->id, 2);
    EXPECT_STREQ(TolWam_GetCurrentName(), "Tolvaren.wam");
    EXPECT_EQ(Reports(), std::vector<std::string>{});
}

// The save docs/world1.md gives for the bell room's walk ("A save to start from"), written as a modder writes
// it: the annex, facing its front wall, in the first world, loaded without a word.
TEST_F(World1SaveTest, TheDocsSaveLoadsInTheAnnex) {
    const char* source = std::getenv("VELKGEN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string doc = testing_files::ReadFile(fs::path(source) / "docs/world1.md");
    const std::size_t section = doc.find("\n## A save to start from\n");
    ASSERT_NE(section, std::string::npos);
    const std::size_t block = doc.find("```text\n", section);
    ASSERT_NE(block, std::string::npos);
    const std::string text = doc.substr(block + 8, doc.find("\n```", block) + 1 - block - 8);
    const save_tool::SaveValues values = save_tool::ReadSaveDescription(text, "annexe.txt");
    ASSERT_TRUE(save_tool::WriteFile((folder_.Path() / "save/TOL00_06.SAV").string(),
                                     save_tool::Pack(save_tool::BuildPayload(values))));
    ASSERT_TRUE(LoadCurrentChap(1));
    Interp_SetChapterVar();
    TakeReports();
    ASSERT_TRUE(TolSaveGame_Load(6));
    ASSERT_NE(TolWam_GetCurrentVue(), nullptr);
    EXPECT_EQ(TolWam_GetCurrentVue()->id, 4);
    EXPECT_STREQ(TolWam_GetCurrentName(), "Annexe.wam");
    EXPECT_EQ(V("MONDE"), 1);
    EXPECT_EQ(Reports(), std::vector<std::string>{});
}

// The speakers of the replies the dialogue object was given, as the dialogue starts.
std::vector<std::string> g_speakers;

// A save that velk_save writes from a description that names no world is in the first world, whose
// dialogue files the load reads: the sample's DIAL=1 then finds Mara's dialogue.
TEST_F(World1SaveTest, AVelkSaveSaveRunsTheSampleDialogue) {
    const save_tool::SaveValues values =
        save_tool::ReadSaveDescription("scene Tolvaren.wam\nchapter 1\nvue 1\n", "hall.txt");
    ASSERT_TRUE(save_tool::WriteFile((folder_.Path() / "save/TOL00_04.SAV").string(),
                                     save_tool::Pack(save_tool::BuildPayload(values))));
    // The world's files as the game loads them, but the subjects' bank, which this fixture does not draw.
    TolDialHooks dial = TolDial_SetHooks(TolDialHooks());
    TolDialHooks ours = dial;
    ours.loadMonde = [](const char*, const char* dialogues, const char* comments, const char* infos) {
        TolDial_LoadMondeFiles(dialogues, comments, infos, 1);
    };
    TolDial_SetHooks(ours);
    dlg_DialogHooks replies;
    replies.addPerso = [](const std::string&, int) { return true; };
    replies.addReplique = [](const std::string& name, int, int, int, const std::string&, int) {
        g_speakers.push_back(name);
    };
    const dlg_DialogHooks previous = dlg_Dialog_SetHooks(replies);
    g_speakers.clear();
    ASSERT_TRUE(LoadCurrentChap(1));
    Interp_SetChapterVar();
    TakeReports();
    ASSERT_TRUE(TolSaveGame_Load(4));
    EXPECT_EQ(V("MONDE"), 1);
    TolDial_GetDialog().Initialise(1);
    TolDial_GetDialog().SetInactive();
    EXPECT_EQ(g_speakers, (std::vector<std::string>{"H1", "Mara", "H1"}));
    for (const std::string& line : Reports())
        EXPECT_EQ(line.find("n'existe pas"), std::string::npos) << line;
    TolDial_FreeAll();
    dlg_Dialog_SetHooks(previous);
    TolDial_SetHooks(dial);
}

} // namespace
