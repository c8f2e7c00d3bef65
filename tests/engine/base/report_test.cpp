#include "engine/base/memory.h"
#include "engine/base/report.h"
#include "engine/framework/application.h"
#include "platform/debug_sink.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "tests/engine/base/base_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using base_testing::BaseTest;
using base_testing::Fatal;
using testing::ElementsAre;
using testing::IsEmpty;

const std::string kStars(57, '*');

using ReportTest = BaseTest;

TEST_F(ReportTest, AWarningIsOneLogLineAndOneStreamLine) {
    TolDebug_Warning("TolSpr_LoadBank(%s) : %d%% lu", "perso.spr", 50);
    EXPECT_THAT(NewLogLines(), ElementsAre("<<< erreur : TolSpr_LoadBank(perso.spr) : 50% lu >>>"));
    EXPECT_EQ(TakeStream(), "erreur: TolSpr_LoadBank(perso.spr) : 50% lu\n");
    EXPECT_EQ(Fatal().quits, 0);
    EXPECT_THAT(Fatal().saveSlots, IsEmpty());
}

// A warning in the program's own words says so on the stream, and is logged and held as the game's are.
TEST_F(ReportTest, AnOwnWarningIsWordedWarningOnTheStream) {
    TolDebug_OwnWarning("TolConfig_Save(): %s cannot be written", "tolvar2.cfg.tmp");
    EXPECT_THAT(NewLogLines(),
                ElementsAre("<<< erreur : TolConfig_Save(): tolvar2.cfg.tmp cannot be written >>>"));
    EXPECT_EQ(TakeStream(), "warning: TolConfig_Save(): tolvar2.cfg.tmp cannot be written\n");
    EXPECT_EQ(TolDebug_HoldWarnings([] {
                  TolDebug_OwnWarning("%d%%", 50);
                  TolDebug_Warning("b");
              }),
              "warning: 50%\nerreur: b\n");
    EXPECT_EQ(Fatal().quits, 0);
}

// Held warnings: the log has their lines at once; the stream's go out when released, as warnings or as
// routine lines (the expected end of a series); a hold within a hold gives its warnings to the outer one.
TEST_F(ReportTest, HeldWarningsGoOutAsWarningsOrAsRoutineLines) {
    using platform::DebugKind;
    std::vector<std::pair<std::string, DebugKind>> lines;
    const platform::DebugSink previous = platform::SetDebugSink(
        [&lines](std::string_view text, DebugKind kind) { lines.emplace_back(std::string(text), kind); });
    TolDebug_Warning("a");
    const std::string held = TolDebug_HoldWarnings([] {
        TolDebug_Warning("b");
        TolDebug_ReleaseWarnings(TolDebug_HoldWarnings([] { TolDebug_Warning("c"); }), false);
        TolDebug_ReleaseWarnings(TolDebug_HoldWarnings([] { TolDebug_Warning("d"); }), true);
    });
    EXPECT_EQ(held, "erreur: b\nerreur: c\n");
    TolDebug_ReleaseWarnings(held, true);
    TolDebug_ReleaseWarnings(held, false);
    TolDebug_ReleaseWarnings("", false);
    platform::SetDebugSink(previous);
    EXPECT_THAT(NewLogLines(), ElementsAre("<<< erreur : a >>>", "<<< erreur : b >>>", "<<< erreur : c >>>",
                                           "<<< erreur : d >>>"));
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, DebugKind>>{{"erreur: a\n", DebugKind::Warning},
                                                                     {"erreur: d\n", DebugKind::Routine},
                                                                     {"erreur: b\n", DebugKind::Routine},
                                                                     {"erreur: c\n", DebugKind::Routine},
                                                                     {"erreur: b\n", DebugKind::Warning},
                                                                     {"erreur: c\n", DebugKind::Warning}}));
}

TEST_F(ReportTest, AFatalReportWritesItsBannerAndEndsTheProgram) {
    TolDebug_Fatal("wam_add_vue() p=NULL %s", "100%");
    EXPECT_THAT(NewLogLines(), ElementsAre("", kStars, kStars, "<<< ERREUR : wam_add_vue() p=NULL 100% >>>",
                                           kStars, kStars, ""));
    EXPECT_EQ(TakeStream(), "ERREUR: wam_add_vue() p=NULL 100%\n");
    EXPECT_EQ(Fatal().quits, 1);
    EXPECT_EQ(Fatal().exitCode, kTolFatalExitCode);
    EXPECT_NE(kTolFatalExitCode, 0);
}

// The save is told with its file, or that it could not be written.
TEST_F(ReportTest, TheGameIsSavedOnlyWhenAViewIsCurrent) {
    const struct {
        bool view, saved;
        const char* told;
    } cases[] = {{false, true, ""},
                 {true, true, "The game in progress is saved in "},
                 {true, false, "The game in progress could not be saved in "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        Fatal() = base_testing::FatalRecord();
        Fatal().viewCurrent = c.view;
        Fatal().saved = c.saved;
        TolDebug_Fatal("x");
        EXPECT_EQ(Fatal().savePlayers, c.view ? std::vector<int>{9} : std::vector<int>{});
        EXPECT_EQ(Fatal().saveSlots, c.view ? std::vector<int>{8} : std::vector<int>{});
        EXPECT_EQ(Fatal().quits, 1);
        const std::string stream = TakeStream();
        if (c.view)
            EXPECT_THAT(stream, testing::MatchesRegex(std::string("ERREUR: x\n") + c.told +
                                                      "(.*/)?save/TOL09_08\\.SAV \\(player 9, slot 8\\)\n"));
        else
            EXPECT_EQ(stream, "ERREUR: x\n");
    }
}

TEST_F(ReportTest, AFatalReportDuringTheSaveReturnsAtOnce) {
    Fatal().viewCurrent = true;
    Fatal().duringSave = [] {
        // The save runs out of memory, say.
        platform::FailNextAllocations(1);
        EXPECT_EQ(mem_alloc(1000, "NOLOG"), nullptr);
        TolDebug_Fatal("second");
    };
    TolDebug_Fatal("first");
    const auto lines = NewLogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kStars), 4);
    EXPECT_THAT(lines, testing::Contains("<<< ERREUR : first >>>"));
    EXPECT_THAT(lines, testing::Not(testing::Contains(testing::HasSubstr("second"))));
    EXPECT_THAT(lines, testing::Not(testing::Contains(testing::HasSubstr("Memory Full"))));
    EXPECT_THAT(TakeStream(), testing::StartsWith("ERREUR: first\nThe game in progress is saved in "));
    EXPECT_EQ(Fatal().saveSlots, std::vector<int>{8});
    EXPECT_EQ(Fatal().quits, 1);

    // Once the report is over, the next one reports again.
    Fatal().viewCurrent = false;
    TolDebug_Fatal("third");
    EXPECT_THAT(NewLogLines(), testing::Contains("<<< ERREUR : third >>>"));
}

// Without a quit hook, the report ends the program through the framework: the end hook runs, and the
// process exits with a code that says it failed.
void PrintEnd(Velkgen::CApplication*) {
    std::fprintf(stderr, "end hook ran\n");
}

TEST_F(ReportTest, TheDefaultQuitRunsTheEndHookAndExitsNonZero) {
    TolDebug_SetFatalHooks(TolFatalHooks());
    Velkgen::CApplication::SetEndHook(
        Velkgen::ApplicationHolder(Velkgen::FunctionCallback<Velkgen::CApplication*>(PrintEnd)));
    EXPECT_EXIT(TolDebug_Fatal("Memory Full(%s)", "x"), testing::ExitedWithCode(kTolFatalExitCode),
                "end hook ran");
    {
        platform::ExitInterception interception;
        try {
            TolDebug_Fatal("intercepted");
            ADD_FAILURE() << "the report came back";
        } catch (const platform::ProcessExit& exit) {
            EXPECT_EQ(exit.code, kTolFatalExitCode);
        }
    }
    Velkgen::CApplication::SetEndHook(Velkgen::ApplicationHolder());
    // Ending the program unwound through the report; the next one reports again.
    TolDebug_SetFatalHooks(base_testing::RecordingHooks());
    TolDebug_Fatal("after");
    EXPECT_EQ(Fatal().quits, 1);
}

} // namespace
