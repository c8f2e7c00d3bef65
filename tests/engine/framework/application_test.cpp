#include "engine/3d/exception.h"
#include "engine/framework/application.h"
#include "engine/framework/scheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace Velkgen {
namespace {

using testing::AllOf;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Not;

struct SplitCase {
    const char* name;
    std::string commandLine;
    std::string arguments;
    std::vector<std::string> expected;
};

TEST(SplitCommandLine, Cases) {
    const SplitCase cases[] = {
        {"no arguments", "C:\\game\\tol.exe", "", {"C:\\game\\tol.exe"}},
        {"no arguments, trailing blank kept", "tol.exe ", "", {"tol.exe "}},
        {"two blanks and a tab", "prog  a\tb", "a\tb", {"prog ", "a", "b"}},
        {"path contains the argument", "C:\\a\\prog.exe a", "a", {"C:\\a\\prog.exe", "a"}},
        {"quoted program kept as written",
         "\"C:\\My Games\\tol.exe\" -x",
         "-x",
         {"\"C:\\My Games\\tol.exe\"", "-x"}},
        {"runs of separators", "p  x \t\t y  ", "x \t\t y  ", {"p ", "x", "y"}},
        {"arguments not the tail", "prog x", "y", {"prog x"}},
        {"arguments are the whole line", "abc", "abc", {"abc"}},
        {"only separators", "p  \t", " \t", {"p"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(SplitCommandLine(c.commandLine, c.arguments), ElementsAreArray(c.expected));
    }
}

TEST(SplitCommandLine, KeepsAtMost255Words) {
    std::string arguments;
    for (int i = 0; i < 300; ++i)
        arguments.append("w").append(std::to_string(i)).append(" ");
    const auto argv = SplitCommandLine("prog " + arguments, arguments);
    ASSERT_EQ(argv.size(), 256u);
    EXPECT_EQ(argv[0], "prog");
    EXPECT_EQ(argv[255], "w254");
}

TEST(CallbackHolder, AssignmentClonesAndCalls) {
    static int calls = 0;
    CallbackHolder<int> a;
    a(1); // empty: nothing happens
    a = +[](int v) { calls += v; };
    CallbackHolder<int> b;
    b = a;
    a.Reset();
    b(5);
    const auto& same = b;
    b = same; // assignment from itself keeps the callback
    b(2);
    EXPECT_EQ(calls, 7);
    EXPECT_TRUE(a.Empty());
}

// The framework main ends the process, so each run happens in a child process.

void PrintStart(CApplication*) {
    std::fprintf(stderr, "start hook\n");
}
void PrintEnd(CApplication*) {
    std::fprintf(stderr, "end hook\n");
}
void PrintException(std::exception& e) {
    std::fprintf(stderr, "exception hook: %s\n", e.what());
}

void InstallHooks(void (*start)(CApplication*)) {
    CApplication::SetStartHook(ApplicationHolder(FunctionCallback<CApplication*>(start)));
    CApplication::SetEndHook(ApplicationHolder(FunctionCallback<CApplication*>(PrintEnd)));
    CApplication::SetExceptionHook(ExceptionHolder(FunctionCallback<std::exception&>(PrintException)));
}

int RunWithArguments(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    return StartProcess(static_cast<int>(argv.size()), argv.data());
}

TEST(ApplicationDeathTest, StartHookQueuingNothingEndsThroughEndHook) {
    EXPECT_EXIT(
        {
            InstallHooks(PrintStart);
            RunWithArguments({"prog"});
        },
        testing::ExitedWithCode(0), AllOf(HasSubstr("start hook\nend hook\n"), Not(HasSubstr("exception"))));
}

void StartThrowingEvent(CApplication*) {
    static TimedEvent event;
    event.onPeriod = +[](TimedEvent*) { throw CException("boom"); };
    event.StartNow();
}

TEST(ApplicationDeathTest, ExceptionGoesToExceptionHookWithoutEndHook) {
    EXPECT_EXIT(
        {
            InstallHooks(StartThrowingEvent);
            RunWithArguments({"prog"});
        },
        testing::ExitedWithCode(kExceptionExitCode),
        AllOf(HasSubstr("exception hook: boom"), Not(HasSubstr("end hook"))));
}

void StartQuittingEvent(CApplication*) {
    static TimedEvent event;
    static int passes = 0;
    event.onPeriod = +[](TimedEvent*) {
        if (++passes == 3) {
            std::fprintf(stderr, "quitting after %d passes\n", passes);
            CApplication().Terminate(0);
        }
    };
    event.StartNow();
}

TEST(ApplicationDeathTest, TerminateRunsEndHookAndExitsWithItsCode) {
    EXPECT_EXIT(
        {
            InstallHooks(StartQuittingEvent);
            RunWithArguments({"prog"});
        },
        testing::ExitedWithCode(0), HasSubstr("quitting after 3 passes\nend hook\n"));
}

void PrintArguments(CApplication*) {
    for (int i = -1; i <= CApplication::GetArgCount(); ++i)
        std::fprintf(stderr, "[%s]", CApplication::GetArg(i).c_str());
    std::fprintf(stderr, "\n");
}

TEST(ApplicationDeathTest, MainRebuildsAndSplitsTheCommandLine) {
    EXPECT_EXIT(
        {
            InstallHooks(PrintArguments);
            RunWithArguments({"/opt/game/tolvaren2", "-w:12", "two words"});
        },
        testing::ExitedWithCode(0), HasSubstr("[][/opt/game/tolvaren2][-w:12][two][words][]\n"));
}

} // namespace
} // namespace Velkgen
