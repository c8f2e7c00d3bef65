// The seams the interpreter fills in the lower modules.
#include "engine/base/disc.h"
#include "engine/base/frame_clock.h"
#include "engine/base/log_variables.h"
#include "engine/media/tol_spr.h"
#include "engine/scene/wam.h"
#include "game1/scene/tol_wam.h"
#include "tests/game1/scene/interp_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using interp_testing::InterpTest;

TEST_F(InterpTest, SeamsReachTheInterpreter) {
    // The scene module's variables.
    LoadScene("ville.wam", interp_testing::kTwoViewScene);
    TolWam_SetCurrentVue(wam_cherche_vue_id(TolWam_GetCurrentLieu(), 2));
    EXPECT_EQ(V("VUE"), 2);

    // The debug dump reads variables, flags and the music script.
    V("A") = 41;
    Interp_Flags[5] = 9;
    std::snprintf(Interp_MusikScript, sizeof Interp_MusikScript, "=1 2)");
    NewLogLines();
    TolDebug_LogVariables("test");
    const std::vector<std::string> lines = NewLogLines();
    std::string dump;
    for (const std::string& line : lines)
        dump += line + "\n";
    EXPECT_NE(dump.find("A"), std::string::npos);
    EXPECT_NE(dump.find("41"), std::string::npos) << dump;
    EXPECT_NE(dump.find("=1 2)"), std::string::npos) << dump;

    // The sprite layer clears the object in hand.
    V("OBJETENMAIN") = 2;
    Velkgen::TolSpr_reset_curseur();
    EXPECT_EQ(V("OBJETENMAIN"), 0);

    // The disc request pauses the script and resumes it.
    ASSERT_TRUE(Load(1, "/1\n/con (VUE=2)\n/set (CHANGECD=2)\n/set (B=3)\n"));
    CtrlScenarIN();
    EXPECT_TRUE(Interp_IsStopped());
    RunOneCommand("(CHANGECD=2)"); // a single command does not mark the script for resuming
    EXPECT_TRUE(Interp_IsStopped());
}

TEST_F(InterpTest, OverlayCharactersOfAMoveSkipHiddenOnes) {
    LoadScene("ville.wam",
              "lieu VILLE 1\nvue vue1 1 0 0 0\ndestination vid 2 0 0 0 0 0 0\nid_spf Ash\nid_spf Lampe\n"
              "vue vue2 2 0 0 0\nobjet60 ash ASH 0 Ash 1\nobjet60 lampe LAM 1 Lampe 2\nend\n");
    Answers().states[{1, 2}] = 0; // Lampe hidden
    const Velkgen::TolSprHooks hooks = Velkgen::TolSpr_SetHooks(Velkgen::TolSprHooks());
    Velkgen::TolSpr_SetHooks(hooks);
    ASSERT_NE(hooks.overlayCharacters, nullptr);
    const std::vector<Velkgen::TolSprOverlayCharacter> characters = hooks.overlayCharacters(1, 2);
    ASSERT_EQ(characters.size(), 2u);
    EXPECT_EQ(characters[0].spritePrefix, "ASH");
    EXPECT_FALSE(characters[0].hidden);
    EXPECT_EQ(characters[1].spritePrefix, "LAM");
    EXPECT_TRUE(characters[1].hidden);
    EXPECT_TRUE(hooks.overlayCharacters(1, 40).empty());
    EXPECT_TRUE(hooks.overlayCharacters(7, 2).empty());
}

} // namespace
