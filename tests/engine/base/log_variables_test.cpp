/*
 * Checks the dump of game state that is written to the log on request. The dump knows nothing of
 * the game itself: it asks a set of callbacks for variables, flags, objects and music state, and
 * prints them in fixed sections. Variables and flags at zero are left out, while the global values
 * are always printed. The tests install callbacks with known answers and compare the lines in
 * order.
 */
#include "engine/base/log_variables.h"
#include "tests/engine/base/base_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using base_testing::BaseTest;
using testing::ElementsAre;

class LogVariablesTest : public BaseTest {
protected:
    // The source stays installed between calls, so an empty one replaces it before the base
    // fixture cleans up, and the next test starts without these callbacks.
    void TearDown() override {
        TolDebug_SetVariableSource(TolDebugVariableSource());
        BaseTest::TearDown();
    }
};

const char* const kNames[] = {"RANDOM", "TIME1", "TIME2"};

// With no source the count is 0, and the dump stops after one line without any of the headings.
TEST_F(LogVariablesTest, NoVariables) {
    TolDebug_LogVariables("F1");
    EXPECT_THAT(NewLogLines(), ElementsAre("TolDebug_LogVariables<F1> : nb variables=0"));
}

// Callbacks not given here, such as the object count and the music values, still print, as 0 or as
// empty text.
TEST_F(LogVariablesTest, AllZeroGivesTheHeadingsOnly) {
    TolDebugVariableSource source;
    source.variableCount = [] { return 3; };
    source.variableName = [](int i) { return std::string(kNames[i]); };
    source.variableValue = [](int) { return 0; };
    source.flagValue = [](int) { return 0; };
    source.objectLine = [](int, std::string*) { return false; };
    TolDebug_SetVariableSource(source);
    TolDebug_LogVariables("quit");
    EXPECT_THAT(NewLogLines(),
                ElementsAre("---- Variables ----<quit>", "---- Flags ----", "---- Objets ----",
                            "nbobjtotal=0", "---- Var Glob ----", "gSoundCard=0", "current_music=0",
                            "Interp_MusikScript=", "TolMuzik_GetState()=0", "TolMuzik_GetMinVol()=0",
                            "TolMuzik_GetMaxVol()=0", "TolMuzik_GetCurrentVol()=0", "num_puz_araig=0"));
}

TEST_F(LogVariablesTest, NonZeroValuesInOrder) {
    TolDebugVariableSource source;
    source.variableCount = [] { return 3; };
    source.variableName = [](int i) { return std::string(kNames[i]); };
    // Gives 10, 0 and 30, so the middle variable must be missing from the dump.
    source.variableValue = [](int i) { return i == 1 ? 0 : 10 * (i + 1); };
    // Picks the first flag, one in the middle and number 1023, so a scan that starts late or stops
    // early would lose a line. Negative values count as set.
    source.flagValue = [](int i) { return i == 0 || i == 1023 ? -1 : i == 512 ? 7 : 0; };
    source.objectCount = [] { return 2; };
    // The return value says whether the slot holds an object. Slots 0 and 89 do, and the dump must
    // reach both; the percent sign in the second line must come out as it is.
    source.objectLine = [](int slot, std::string* line) {
        if (slot == 0)
            *line = "*CLE (monde 1, spr 3)";
        else if (slot == 89)
            *line = "100% (monde 2, spr 4)";
        return slot == 0 || slot == 89;
    };
    source.soundCard = [] { return 1; };
    source.currentMusic = [] { return 12; };
    source.musicScript = [] { return std::string("musik04"); };
    source.musicState = [] { return 4; };
    source.musicMinVolume = [] { return -10000; };
    source.musicMaxVolume = [] { return 0; };
    source.musicCurrentVolume = [] { return -300; };
    source.spiderWebPuzzle = [] { return 5; };
    TolDebug_SetVariableSource(source);
    TolDebug_LogVariables("F9");
    // The total of 2 comes from the object count callback, not from counting the lines printed
    // under it.
    EXPECT_THAT(NewLogLines(),
                ElementsAre("---- Variables ----<F9>", "RANDOM=10", "TIME2=30", "---- Flags ----", "flag0=-1",
                            "flag512=7", "flag1023=-1", "---- Objets ----", "nbobjtotal=2",
                            "*CLE (monde 1, spr 3)", "100% (monde 2, spr 4)", "---- Var Glob ----",
                            "gSoundCard=1", "current_music=12", "Interp_MusikScript=musik04",
                            "TolMuzik_GetState()=4", "TolMuzik_GetMinVol()=-10000", "TolMuzik_GetMaxVol()=0",
                            "TolMuzik_GetCurrentVol()=-300", "num_puz_araig=5"));
}

} // namespace
