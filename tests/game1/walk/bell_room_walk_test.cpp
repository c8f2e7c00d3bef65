// The bell room of docs/world1.md, played as a modder plays it (tools/world1/data/walk-bell-room.txt): the
// world the test world1_test:World1BellRoom built with velk_world1 from the sample world's descriptions with
// the walk-through's blocks added, played by tolvaren2 from the save in the annex that docs/world1.md gives,
// whose first frame faces the annex's front wall. A quarter turn to the right
// and a click on the door lead into the bell room; a click on the bell counts, rings and shows "La cloche
// sonne.", and a click on the mark under it, the guard of a second group of the same view, shows its own
// message. Checked: stderr, the views entered, the chapter's lines, the sound opened, the variable dump, and
// the bell room and its message against their golden pictures (VELKGEN_UPDATE_GOLDEN=1 rewrites them).
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"
#include "tests/tools/world1/world1_docs.h"
#include "tools/save/save_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using walk_testing::Lines;
using walk_testing::Starting;

constexpr int kBellRoomFramesEvery = 10;

// The bell room's descriptions ("data") and world ("out"), as the test World1BellRoom left them.
fs::path BellRoom() {
    const char* folder = std::getenv("VELKGEN_WORLD1_BELL_ROOM_DIR");
    return folder != nullptr ? fs::path(folder) : fs::path();
}

// Its four discs, as the game's drive list.
std::string Drives() {
    std::string drives;
    for (int disc = 1; disc <= 4; ++disc)
        drives += (BellRoom() / "out" / ("disc" + std::to_string(disc))).string() + ":";
    return drives;
}

class BellRoomWalkTest : public walk_testing::WalkFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(BellRoom() / "out/install")) << "the bell room's world is missing";
        work_ = folder_.Path() / "game";
        frames_ = folder_.Path() / "frames";
        fs::create_directories(frames_);
        fs::copy(BellRoom() / "out/install", work_, fs::copy_options::recursive);
    }
};

TEST_F(BellRoomWalkTest, TheDoorLeadsIntoTheBellRoomAndTheBellRings) {
    // The save of docs/world1.md ("A save to start from"), written as velk_save writes it.
    const std::vector<world1_docs::Block> blocks = world1_docs::SectionBlocks(
        testing_files::ReadFile(walk_testing::Source() / "docs/world1.md"), "## A save to start from");
    ASSERT_EQ(blocks.size(), 1u);
    const save_tool::SaveValues values = save_tool::ReadSaveDescription(blocks[0].text, "annexe.txt");
    fs::create_directories(work_ / "save");
    ASSERT_TRUE(save_tool::WriteFile((work_ / "save/TOL00_00.SAV").string(),
                                     save_tool::Pack(save_tool::BuildPayload(values))));
    const testing_files::ChildResult result = walk_testing::PlayWalk(
        Folders(), "walk-bell-room.txt", kBellRoomFramesEvery, {{"VELKGEN_DISC_DRIVES", Drives()}});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));

    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    EXPECT_EQ(Starting(log, "<<< erreur"), walk_testing::FirstWorldWarnings());
    EXPECT_EQ(Starting(log, "------- Warp"),
              (std::vector<std::string>{"------- Warp an0004.hnm ------- chapter 1 --",
                                        "------- Warp an0008.hnm ------- chapter 1 --"}));
    // The bell's click: the chapter's view block counts, rings the chest's sound and shows the message, which
    // messages.txt has; the mark's click, tried once the bell's guard fails, shows the mark's.
    std::vector<std::string> bell;
    for (const std::string& line : log)
        if (line.starts_with("Condition verifi") || line.starts_with("interp: SET (") ||
            line.starts_with("TOL OPEN R (d:\\datas_t2\\apc\\sound") ||
            line.find("introuvable") != std::string::npos ||
            line.find("TolMain_SetLoopType(10)") != std::string::npos)
            bell.push_back(
                line.substr(0, line.find(") = ") == std::string::npos ? line.size() : line.find(") = ") + 1));
    bell.erase(std::unique(bell.begin(), bell.end()), bell.end());
    EXPECT_EQ(bell, (std::vector<std::string>{"Condition verifiée:/con (VUE=8)&(CLICZONE=CLOCHE)",
                                              "interp: SET (CLOCHE_SONNEE++)", "interp: SET (NEWSOUND=1)",
                                              "TOL OPEN R (d:\\datas_t2\\apc\\sound001.apc)",
                                              "interp: SET (MESSAGE_CLIC=CLOCHE_SONNE)",
                                              "TolDisplay_EnableRenderWarp800(1, TolMain_SetLoopType(10))",
                                              "Condition verifiée:/con (VUE=8)&(CLICZONE=MARQUE)",
                                              "interp: SET (MESSAGE_CLIC=MARQUE_LUE)",
                                              "TolDisplay_EnableRenderWarp800(1, TolMain_SetLoopType(10))"}));
    const std::vector<std::string> variables = walk_testing::VariableDump(log);
    EXPECT_NE(std::find(variables.begin(), variables.end(), "CLOCHE_SONNEE=1"), variables.end());
    EXPECT_NE(std::find(variables.begin(), variables.end(), "VUE=8"), variables.end());

    ExpectGolden({{131, "the annex's front wall, the passage to the tower, as the save faces it once loaded"},
                  {231, "the door porte_cloches on the annex's right wall, under the cross"},
                  {401, "the bell on the bell room's front face, under the cross"},
                  {471, "the message La cloche sonne. over the bell"},
                  {601, "the mark under the bell, under the cross"},
                  {681, "the mark's message over it"}},
                 kBellRoomFramesEvery, "bell-room-walk-");
}

} // namespace
