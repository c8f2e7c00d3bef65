// The save games' fixture: the game-play fixture with a thumbnail variable, chapters 1, 45 and 46, a
// scene of two views entered at its first, player 2, and the values of every block of a known save.
#pragma once

#include "engine/base/paths.h"
#include "game1/menus/tol_savegame.h"
#include "game1/menus/tol_savegame_blocks.h"
#include "game1/menus/zapfile.h"
#include "game1/puzzles/pz_saved.h"
#include "tests/game1/scene/gameplay_fixture.h"
#include "tools/save/save_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace savegame_testing {

using Bytes = std::vector<std::uint8_t>;

// Two views of one place joined both ways.
inline const char* kScene = "lieu VILLE 1\n"
                            "vue v1 1 0 0 0\n"
                            "destination - 2 0 0 999 999 999 999\n"
                            "zclic 1 2 -\n"
                            "point -0.1 -0.1 1\npoint 0.1 -0.1 1\npoint 0.1 0.1 1\npoint -0.1 0.1 1\n"
                            "vue v2 2 0 0 0\n"
                            "zclic 1 1 -\n"
                            "point -0.1 -0.1 1\npoint 0.1 -0.1 1\npoint 0.1 0.1 1\npoint -0.1 0.1 1\n"
                            "end\n";

// Each test starts in a running game at view 1 of the scene, with an empty report list. Tests can
// put a file in a slot with WriteSlot, read one back with Unpacked, or take the game's current
// state as bytes with Live. Known and KnownForTheScene supply the values to build a save from.
class SaveGameTest : public gameplay_testing::GameplayTest {
protected:
    void SetUp() override {
        GameplayTest::SetUp();
        std::string names = gameplay_testing::GameplayNames();
        // The new name goes in just before the run A, B, C, D. If that run is not in the text,
        // find gives npos and insert throws std::out_of_range, so setup stops here.
        names.insert(names.find("A\nB\nC\nD\n"), "VIGNETTESAVE\n");
        testing_files::WriteFile(folder_ / "scenar/defnames.con", interp_testing::Crlf(names));
        // The names file was rewritten after the base SetUp, so the interpreter is restarted
        // before V looks up names.
        Interp_Shutdown();
        Interp_Init();
        // The fill must come before the V lines, or it would wipe the three values they set.
        std::fill(std::begin(Interp_Variables), std::end(Interp_Variables), 0);
        V("MONDE") = 1;
        V("LIMITEANGLEWARPY") = 70;
        V("LIMITEANGLEWARPX") = -1;
        // Each chapter's INIT block sets B to its own number, so B tells which one ran: 45 means
        // chapter 45.
        WriteChapter(1, interp_testing::Crlf("/INIT\n/set (B=1)\n/FININIT\n"));
        WriteChapter(45, interp_testing::Crlf("/INIT\n/set (B=45)\n/FININIT\n"));
        WriteChapter(46, interp_testing::Crlf("/INIT\n/set (B=46)\n/FININIT\n"));
        ASSERT_TRUE(LoadCurrentChap(1));
        Interp_SetChapterVar();
        TolSaveGame_Reset();
        TolSaveGame_SetPlayer(2);
        pz_ResetSaved();
        TolSaveGame_MakeFolder();
        ASSERT_NE(Enter("ville.wam", kScene, 1), nullptr);
        // Drops the reports made during setup, so that Warnings returns only what the test itself
        // caused.
        TakeReports();
    }
    void TearDown() override {
        TolSaveGame_Reset();
        pz_ResetSaved();
        GameplayTest::TearDown();
    }

    static Bytes Live() {
        // WritePayload receives a bare pointer with no length, so the buffer must already have the
        // full payload size.
        Bytes payload(kTolSaveGameSize);
        TolSaveGame_WritePayload(payload.data());
        return payload;
    }
    // Slot 3 of player 2 gives save/TOL02_03.SAV. The zeros are literal, so the names keep two
    // digits only for numbers 0 to 9.
    std::filesystem::path SlotFile(int slot, int player = 2) const {
        return folder_.Path() / ("save/TOL0" + std::to_string(player) + "_0" + std::to_string(slot) + ".SAV");
    }
    // A failed ASSERT_TRUE leaves only this helper; the calling test is marked as failed but runs
    // on.
    void WriteSlot(int slot, const Bytes& bytes) { ASSERT_TRUE(save_tool::WriteFile(SlotFile(slot), bytes)); }
    // The payload of a slot file, unpacked by the tools' own reading of the pairs.
    Bytes Unpacked(int slot) {
        ZapFile zap;
        // The player is fixed at 2, as in SetUp, and a file that does not load gives an empty
        // result.
        const std::string path = TolFile_GetPathSave(2, slot);
        if (!zap.Load(path.c_str(), 0))
            return {};
        // The bytes are copied out because zap is destroyed on return.
        return Bytes(zap.GetBuffer(), zap.GetBuffer() + zap.GetSize());
    }
    std::vector<std::string> Warnings() {
        std::vector<std::string> warnings;
        for (const std::string& line : Reports())
            warnings.push_back(line);
        return warnings;
    }

    // Values for every block, the game's place among them: the scene of the test, view 2, world 1.
    static save_tool::SaveValues Known() {
        save_tool::SaveValues v;
        v.scene = "ville.wam";
        v.chapter = 1;
        // View 2 differs from the view 1 entered by SetUp, so a restored place can be told from
        // the starting one.
        v.vueId = 2;
        v.saveTime = {2026, 12, 0, 13, 9, 15, 30, 0};
        v.thumbnail = 7;
        // The values run 1, 4, 7 and so on, all different, so a shifted or swapped variable shows
        // up.
        for (std::size_t i = 0; i < v.variables.size(); ++i)
            v.variables[i] = static_cast<std::int32_t>(i * 3 + 1);
        for (std::size_t i = 0; i < v.flags.size(); i += 3)
            v.flags[i] = static_cast<std::int32_t>(i);
        v.objects[0] = {1, 0, 1};
        v.objects[1] = {4, 3, 1};
        // The count must match the entries filled above, here indexes 0 and 1.
        v.objectCount = 2;
        // Both angles are exact in binary floating point, so they can be compared without a
        // tolerance.
        v.yaw = 1.25f;
        v.pitch = -0.5f;
        v.music = 0;
        v.musikScript = "piste 1";
        v.batonUp = false;
        v.batonFrame = 3;
        v.batonHeight = 480;
        v.batonStep = -1;
        v.states[0] = {48, 1, 2};
        v.states[1] = {60, 0, 1};
        v.stateCount = 2;
        v.cursor = 5;
        v.mayaState = {1, 2, 0};
        v.mayaCells = {"0123450123450123", "5432105432105432", ""}; // board digits are 0-5
        v.puzzleMode = 0;
        v.araig = 4;
        v.tortueA = -7; // the ring's counter is -10..10
        v.tortueB = 12;
        v.crane = {1, 2, 3, 4, 5, 6, 7, 8};
        v.ogham = {3, 7, 11, 255, 255, 20, 24, 28, 32, 36, 41, 45, 255, 255, 255}; // strokes of their places
        v.croix = 13;
        v.dialogueRunning = true;
        v.subjects[0].count = 2;
        v.subjects[0].subjects[0] = {1, 11, true};
        v.subjects[0].subjects[1] = {2, 12, false};
        v.subjects[255].count = 16;
        // Entry 5, for example, becomes {5, 105, false}; even indexes get true.
        for (std::size_t i = 0; i < 16; ++i)
            v.subjects[255].subjects[i] = {static_cast<std::int32_t>(i), static_cast<std::int32_t>(100 + i),
                                           i % 2 == 0};
        return v;
    }
    // The values of the game's own variables set to fit the test's scene.
    static save_tool::SaveValues KnownForTheScene() {
        save_tool::SaveValues v = Known();
        // Clears the numbered pattern from Known, which would give the scene's variables arbitrary
        // values. The ids below are looked up by name, so the interpreter must be running.
        v.variables.fill(0);
        v.variables[static_cast<std::size_t>(Interp_VariableId("MONDE"))] = 1;
        // SetUp leaves A at 0, so 42 can only come from the save; the other three repeat SetUp's
        // values.
        v.variables[static_cast<std::size_t>(Interp_VariableId("A"))] = 42;
        v.variables[static_cast<std::size_t>(Interp_VariableId("LIMITEANGLEWARPY"))] = 70;
        v.variables[static_cast<std::size_t>(Interp_VariableId("LIMITEANGLEWARPX"))] = -1;
        return v;
    }
};

} // namespace savegame_testing
