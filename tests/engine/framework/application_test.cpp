/*
 * Checks how a command line is split into words, how a callback holder copies, and how a program
 * runs from its start hook to the end of its process. The process tests run inside EXPECT_EXIT:
 * the child installs its hooks, calls StartProcess and leaves its trace on stderr, and the parent
 * compares that text and the exit code. The start hook decides what a run does: it returns at
 * once, starts a timed event or raises a signal.
 */
#include "engine/3d/exception.h"
#include "engine/framework/application.h"
#include "engine/framework/scheduler.h"
#include "platform/process.h"
#include "platform/window.h"
#include "tests/platform/temp_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace Velkgen {
namespace {

using testing::AllOf;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Not;

struct SplitCase {
    const char* name;
    // `arguments` is matched against the tail of `commandLine`. In `expected`, element 0 is the
    // program and the argument words follow it.
    std::string commandLine;
    std::string arguments;
    std::vector<std::string> expected;
};

TEST(SplitCommandLine, Cases) {
    // The program is what stands before the arguments, less one separator: "prog  a\tb" with
    // "a\tb" leaves "prog  ", and dropping one blank gives "prog ". The match is at the end of the
    // line, so the folder "a" in the path is not taken for the argument "a". When the arguments
    // are not the tail, or are the whole line, the line stays one word.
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
    // The program and 255 words; w255 to w299 are dropped without an error.
    ASSERT_EQ(argv.size(), 256u);
    EXPECT_EQ(argv[0], "prog");
    EXPECT_EQ(argv[255], "w254");
}

TEST(CallbackHolder, AssignmentClonesAndCalls) {
    // Static, so the lambda can use it without a capture; only a lambda without captures turns
    // into a plain function pointer through the unary plus.
    static int calls = 0;
    CallbackHolder<int> a;
    a(1); // empty: nothing happens
    a = +[](int v) { calls += v; };
    CallbackHolder<int> b;
    b = a;
    // `b` holds its own clone, so emptying `a` must leave it callable.
    a.Reset();
    b(5);
    const auto& same = b;
    // A holder that freed its callback before cloning the source would lose it here.
    b = same; // assignment from itself keeps the callback
    b(2);
    // 5 from the first call of `b` and 2 from the second; the call of the empty `a` added nothing.
    EXPECT_EQ(calls, 7);
    EXPECT_TRUE(a.Empty());
}

// The framework main ends the process, so each run happens in a child process.

void PrintStart(CApplication*) {
    // The death tests match only what the child writes to stderr, so the hooks must print there.
    std::fprintf(stderr, "start hook\n");
}
void PrintEnd(CApplication*) {
    std::fprintf(stderr, "end hook\n");
}
void PrintException(std::exception& e) {
    std::fprintf(stderr, "exception hook: %s\n", e.what());
}

// Only the start hook varies. The end and exception hooks print different lines, so the output
// tells which way a run ended.
void InstallHooks(void (*start)(CApplication*)) {
    CApplication::SetStartHook(ApplicationHolder(FunctionCallback<CApplication*>(start)));
    CApplication::SetEndHook(ApplicationHolder(FunctionCallback<CApplication*>(PrintEnd)));
    CApplication::SetExceptionHook(ExceptionHolder(FunctionCallback<std::exception&>(PrintException)));
}

// Taking the words by value gives writable strings that live as long as the call. `argv` points
// into them, so they must not change once the pointers are taken.
int RunWithArguments(std::vector<std::string> words) {
    std::vector<char*> argv;
    // By reference: pointers into a loop copy would dangle after its pass.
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
    // Static, so the event still exists after the hook has returned.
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
        // The event is started once and comes round again by itself: passes 1 and 2 do nothing,
        // and pass 3 prints and ends the run.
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
    // Runs one index past each end on purpose: with four words, i goes from -1 to 4, and the two
    // outer reads must give empty strings, printed as "[]".
    for (int i = -1; i <= CApplication::GetArgCount(); ++i)
        std::fprintf(stderr, "[%s]", CApplication::GetArg(i).c_str());
    std::fprintf(stderr, "\n");
}

// The words are joined to one line and split again at blanks, so the single argument "two words"
// comes back as two.
TEST(ApplicationDeathTest, MainRebuildsAndSplitsTheCommandLine) {
    EXPECT_EXIT(
        {
            InstallHooks(PrintArguments);
            RunWithArguments({"/opt/game/tolvaren2", "-w:12", "two words"});
        },
        testing::ExitedWithCode(0), HasSubstr("[][/opt/game/tolvaren2][-w:12][two][words][]\n"));
}

// A signal that the program's loop cannot take (it reads a file of 4 GB, again and again) ends the process
// all the same, with 128 and the signal's number and a line that says so.
std::string g_hugeFile;

void SignalThenReadForever(int signal) {
    // raise returns after the signal's handler has run, so getting past this line shows that the
    // signal alone does not end the process at once.
    ASSERT_EQ(std::raise(signal), 0);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const int file = open(g_hugeFile.c_str(), O_RDONLY);
        // Reads to the end of the file; the outer loop then opens it anew, so the hook never hands
        // control back to the program's loop.
        while (read(file, buffer.data(), buffer.size()) > 0) {
        }
        close(file);
    }
}

TEST(ApplicationDeathTest, ASignalDuringALongReadEndsTheProcess) {
    const testing_files::TempFolder folder;
    g_hugeFile = folder / "huge.bin";
    {
        const int file = open(g_hugeFile.c_str(), O_WRONLY | O_CREAT, 0644);
        // Sets the length without writing the data. 4LL keeps the shift in 64 bits: 4 * 2^30 is
        // 4294967296, too large for a 32-bit int.
        ASSERT_EQ(ftruncate(file, 4LL << 30), 0);
        close(file);
    }
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Static for the captureless lambda below. A static is initialized only once, so the value
        // is assigned separately in each pass.
        static int signal;
        signal = c.signal;
        // With the base of 128, SIGTERM (15) gives 143, SIGINT (2) gives 130 and SIGHUP (1) gives
        // 129.
        EXPECT_EXIT(
            {
                InstallHooks(+[](CApplication*) { SignalThenReadForever(signal); });
                RunWithArguments({"prog"});
            },
            testing::ExitedWithCode(platform::kSignalExitCodeBase + c.signal),
            AllOf(HasSubstr(std::string("warning: ") + c.name +
                            ": the game ends at once, in the middle of its work; its settings and saves stay "
                            "as they were\n"),
                  Not(HasSubstr("end hook"))));
    }
}

// A file of the player's that is being written when the signal's time is up is written whole first.
TEST(ApplicationDeathTest, ASignalsEndWaitsForAWriteUnderWay) {
    EXPECT_EXIT(
        {
            InstallHooks(+[](CApplication*) {
                std::raise(SIGTERM);
                // While this object lives, the end is put off. The SIGALRM raised inside its scope
                // therefore lets the next line print, and the warning comes after it.
                const platform::UnbrokenWrite write;
                std::raise(SIGALRM); // the signal's time is up
                std::fprintf(stderr, "written whole\n");
            });
            RunWithArguments({"prog"});
        },
        testing::ExitedWithCode(platform::kSignalExitCodeBase + SIGTERM),
        HasSubstr("written whole\nwarning: SIGTERM: the game ends at once"));
}

// With its window, the program's loop takes the signal as its close button: it ends through its end hook,
// with 0.
std::intptr_t CloseQuits(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam) {
    // The quit message makes GetMessage return false, which is how the event below learns that the
    // window has closed.
    if (message == platform::kWmDestroy)
        platform::PostQuitMessage(0);
    return platform::DefWindowProc(window, message, wParam, lParam);
}

void StartWindowAndSignal(CApplication*) {
    ASSERT_NE(platform::CreateMainWindow("Signal", 640, 480, &CloseQuits), nullptr);
    static TimedEvent event;
    event.onPeriod = +[](TimedEvent*) {
        // One signal is enough: the later passes only pump messages until the close has gone
        // through the window procedure.
        static bool raised = false;
        if (!raised) {
            raised = true;
            std::raise(SIGINT);
        }
        // Peeking first keeps GetMessage from waiting on an empty queue, so the event returns to
        // the program's loop.
        while (platform::PeekMessage()) {
            platform::WindowMessage message;
            if (!platform::GetMessage(&message)) {
                std::fprintf(stderr, "closed\n");
                CApplication().Terminate(0);
            }
            platform::DispatchMessage(message);
        }
    };
    event.StartNow();
}

TEST(ApplicationDeathTest, ASignalTheLoopTakesEndsAsTheCloseButton) {
    EXPECT_EXIT(
        {
            InstallHooks(StartWindowAndSignal);
            RunWithArguments({"prog"});
        },
        testing::ExitedWithCode(0),
        AllOf(HasSubstr("closed\nend hook\n"), Not(HasSubstr("the game ends at once"))));
}

} // namespace
} // namespace Velkgen
