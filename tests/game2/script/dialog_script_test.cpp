// The dialogue script: its section index, the choices and the goto target a run collects, the commands it
// shares with the main script, and RANDOM before each run.
#include "game2/script/dialog_script.h"

#include "game2/core/game_hooks.h"
#include "game2/core/game_time.h"
#include "tests/game2/script/script_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace dialog_script {

using script_testing::ScriptTest;

// The hooks below are lambdas without captures and cannot reach the fixture, so they log into this
// shared list. It outlives a single test and is therefore cleared in SetUp.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Load writes a script and reads it back, Run picks a section and executes it. The script writes
// its choices through pointers_ into slots_ and its goto target into next_.
class DialogScriptTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        ResetGameHooks();
        Calls().clear();
        GameHooks& h = GetGameHooks();
        h.commands.playMusic = [](const char* name, bool loop, bool fade, const char*) {
            Calls().push_back(std::string("music ") + name + (loop ? " loop" : " once") +
                              (fade ? " fade" : ""));
        };
        h.commands.stopMusic = [](bool) { Calls().push_back("stop music"); };
        h.commands.playSound = [](const char* name, const char*) {
            Calls().push_back(std::string("sound ") + name);
        };
        h.commands.debugOutput = [](const char* text) { Calls().push_back(std::string("debug ") + text); };
        h.commands.syncInventory = [] { Calls().push_back("sync inventory"); };
        h.commands.debugShowHand = [](const char* name) {
            Calls().push_back(std::string("show hand ") + name);
        };
        // The script sees bare pointers. Each one leads to 13 bytes, which is 12 characters and
        // the terminator.
        for (std::size_t i = 0; i < slots_.size(); ++i)
            pointers_[i] = slots_[i].data();
    }
    void TearDown() override {
        ResetGameHooks();
        ScriptTest::TearDown();
    }

    void Load(const std::string& text) {
        testing_files::WriteFile("NelomDlg.scp", text);
        ASSERT_TRUE(script_.Load("NelomDlg.scp"));
    }
    // Runs the section into the slots; the choices collected up to the first empty slot.
    std::vector<std::string> Run(const char* section) {
        EXPECT_TRUE(script_.GotoSection(section)) << section;
        script_.Run(pointers_.data(), next_);
        std::vector<std::string> out;
        // Relies on the run having emptied the slots it did not fill; otherwise choices of an
        // earlier run would be counted as well.
        for (const auto& slot : slots_) {
            if (slot[0] == '\0')
                break;
            out.emplace_back(slot.data());
        }
        return out;
    }

    DialogScript script_;
    std::array<std::array<char, 13>, 8> slots_{};
    std::array<char*, 8> pointers_{};
    char next_[13] = {};
};

TEST_F(DialogScriptTest, SectionHeaders) {
    Load("; greeting\n"              // 1
         "  [  NE01 ]  \n"           // 2
         "begin\nchoice HR01\nend\n" // 3-5
         "[ABCDEFGHIJKLMN]\n"        // 6
         "begin\nchoice HR02\nend\n" // 7-9
         "[]\n"                      // 10: no name but a header
         "x[NE02]\n"                 // 11: not a header
         "[NE03] more\n");           // 12: not a header
    // The empty brackets count as a section with an empty name. Text before or after the brackets
    // makes the line no header.
    ASSERT_EQ(script_.GetSectionCount(), 3);
    EXPECT_STREQ(script_.GetSection(0).name, "NE01");
    EXPECT_EQ(script_.GetSection(0).line, 3);
    EXPECT_STREQ(script_.GetSection(1).name, "ABCDEFGHIJKL");
    EXPECT_EQ(script_.GetSection(1).line, 7);
    EXPECT_STREQ(script_.GetSection(2).name, "");
    EXPECT_EQ(Run("ne01"), std::vector<std::string>{"HR01"});
    // The first 12 characters decide.
    EXPECT_EQ(Run("ABCDEFGHIJKLxyz"), std::vector<std::string>{"HR02"});
    // Case is ignored, and the name asked for is cut to 12 characters like the stored one. It is
    // not a prefix search: 11 characters find nothing.
    EXPECT_EQ(Run("abcdefghijklMN"), std::vector<std::string>{"HR02"});
    EXPECT_FALSE(script_.GotoSection("NE02"));
    EXPECT_FALSE(script_.GotoSection("NE03"));
    EXPECT_FALSE(script_.GotoSection("ABCDEFGHIJK"));
}

TEST_F(DialogScriptTest, SectionLimit) {
    std::string text;
    for (int i = 0; i < 2047; ++i)
        text += "[S" + std::to_string(i) + "]\n";
    testing_files::WriteFile("NelomDlg.scp", text);
    // Calls the script directly because the fixture's Load insists on success, and the overfull
    // file further down must fail.
    EXPECT_TRUE(script_.Load("NelomDlg.scp"));
    EXPECT_EQ(script_.GetSectionCount(), 2047);
    // Makes 2049 headers. The first 2048 are kept although the load reports failure, so S2048
    // cannot be found.
    testing_files::WriteFile("NelomDlg.scp", text + "[S2047]\n[S2048]\n");
    EXPECT_FALSE(script_.Load("NelomDlg.scp"));
    EXPECT_EQ(script_.GetSectionCount(), 2048);
    EXPECT_FALSE(script_.GotoSection("S2048"));
    EXPECT_FALSE(script_.Load("Missing.scp"));
}

TEST_F(DialogScriptTest, ChoicesAndGoto) {
    Load("[Nine]\nbegin\n"
         "choice \"HR01\"\nchoice HR02\nchoice HR03\nchoice HR04\nchoice HR05\nchoice HR06\nchoice HR07\n"
         "choice HR08\nchoice HR09\nend\n"
         "[Goto]\nbegin\nchoice HR01\ngoto \"NE05\"\nchoice HR02\nsound \"after\"\nend\n"
         "[Long]\nbegin\nchoice \"ABCDEFGHIJKLMNOPQRST\"\nchoice abcdefghijklmnopqrst\n"
         "goto ABCDEFGHIJKLMNOPQRST\nend\n"
         "[If]\nbegin\nif V = 1 then\nchoice HR01\nendif\nchoice HR02\nend\n"
         "[NoBegin]\nchoice HR01\n");
    // Nine choices for eight slots: the ninth is dropped without disturbing the others.
    EXPECT_EQ(Run("Nine"),
              (std::vector<std::string>{"HR01", "HR02", "HR03", "HR04", "HR05", "HR06", "HR07", "HR08"}));
    EXPECT_STREQ(next_, "");
    // "goto" ends the run; what was collected stays.
    EXPECT_EQ(Run("Goto"), std::vector<std::string>{"HR01"});
    EXPECT_STREQ(next_, "NE05");
    // The sound stands after the goto, so an empty log shows that the rest of the section did not
    // run.
    EXPECT_TRUE(Calls().empty());
    // Tokens of 20 characters are cut to the display's 12.
    EXPECT_EQ(Run("Long"), (std::vector<std::string>{"ABCDEFGHIJKL", "abcdefghijkl"}));
    EXPECT_STREQ(next_, "ABCDEFGHIJKL");
    // A run empties what the last one left; without "begin" it collects nothing.
    std::snprintf(slots_[0].data(), 13, "stale");
    // Old text is planted in both outputs, so their being empty afterwards is the work of the run
    // and not of the initial zeros.
    std::snprintf(next_, sizeof next_, "stale");
    EXPECT_TRUE(Run("NoBegin").empty());
    EXPECT_STREQ(next_, "");
    EXPECT_EQ(Run("If"), std::vector<std::string>{"HR02"});
    // The same section is run again without a reload, so the condition is evaluated on each run
    // with the variable's current value.
    UserIntVars().SetValue(UserIntVars().Find("V"), 1);
    EXPECT_EQ(Run("If"), (std::vector<std::string>{"HR01", "HR02"}));
}

// Without a loaded script Run returns before it empties the slots, unlike a loaded section that
// lacks "begin".
TEST_F(DialogScriptTest, NothingLoaded) {
    std::snprintf(slots_[0].data(), 13, "kept");
    script_.Run(pointers_.data(), next_);
    EXPECT_STREQ(slots_[0].data(), "kept");
}

TEST_F(DialogScriptTest, SharedCommands) {
    Load("[Talk]\nbegin\n"        // 1, 2
         "set Score = 4\n"        // 3
         "set HAND = \"Key\"\n"   // 4
         "debug Score\n"          // 5
         "music \"theme\" loop\n" // 6
         "sound \"bell\"\n"       // 7
         "minute 3\n"             // 8
         "music \"x\" stop\n"     // 9
         "end\n");
    Run("Talk");
    EXPECT_EQ(UserIntVars().GetValue(UserIntVars().Find("Score")), 4);
    // Setting HAND makes two calls, first the hand and then the inventory. The debug text carries
    // its script line, 5. Music fades without the script asking for it, "stop" ignores the name,
    // and "minute" reaches none of these hooks.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"show hand Key", "sync inventory", "debug 5: Score= 4",
                                                 "music theme loop fade", "sound bell", "stop music"}));
    EXPECT_TRUE(script_testing::Errors().empty());
    EXPECT_FALSE(script_.IsRunning());
}

TEST_F(DialogScriptTest, RandomBeforeEachRun) {
    // The generator's next value masked to 31 bits: with every previous bit set it is the tick count's
    // complement, whose top bit the mask clears.
    Load("[R]\nbegin\nset Score = RANDOM\nend\n");
    // Has to be set before the run, which draws RANDOM from it.
    SetPreviousRandom(0xFFFFFFFFu);
    Run("R");
    const std::int64_t value = UserIntVars().GetValue(UserIntVars().Find("Score"));
    // The clock is read again after the run, so its complement is smaller by the time passed. A
    // draw at tick 5000 compared at tick 5003 differs by 3; the difference cannot be negative, and
    // a second is allowed for it.
    const std::int64_t expected = static_cast<std::int64_t>(~GetTickCountMs() & 0x7fffffffu);
    EXPECT_GE(value, 0);
    EXPECT_LE(value - expected, 1000);
    EXPECT_GE(value - expected, 0);
}

} // namespace dialog_script
