/*
 * Turns main's arguments into a running program. StartProcess joins them into one command line,
 * WinMain cuts that into words again, and Run keeps them for GetArg, then calls the start hook,
 * the event loop and the end hook before it exits. Run and Terminate do not return, so the start
 * hook must be set and help asked for before StartProcess is called. The arguments, the show
 * command and the hooks belong to the whole process, not to a CApplication object.
 */
#include "engine/framework/application.h"

#include "engine/framework/program.h"
#include "engine/framework/scheduler.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/simd.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace Velkgen {

namespace {

int g_argc = 0;
char** g_argv = nullptr;
int g_showCommand = 0;
int g_emptyArgs = 0;

// A holder is built on first use, so a setter may run even during another file's static
// initialisation. A hook that was not set is an empty holder, and calling it does nothing.
ApplicationHolder& StartHook() {
    static ApplicationHolder hook;
    return hook;
}
ApplicationHolder& EndHook() {
    static ApplicationHolder hook;
    return hook;
}
ExceptionHolder& ExceptionHook() {
    static ExceptionHolder hook;
    return hook;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

void CApplication::Run(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
    // The hooks are covered as well as the loop. If the end hook throws, EndingWith(0) has already
    // been called, so the handler calls it again with kExceptionExitCode. The end hook is not
    // called from the handler.
    try {
        StartHook()(this);
        RunEventLoop();
        platform::EndingWith(0);
        EndHook()(this);
    } catch (std::exception& e) {
        platform::EndingWith(kExceptionExitCode);
        ExceptionHook()(e);
        platform::Exit(kExceptionExitCode);
    }
    platform::Exit(0);
}

void CApplication::Terminate(int exitCode) {
    platform::EndingWith(exitCode);
    EndHook()(this);
    platform::Exit(exitCode);
}

std::string CApplication::GetArg(int index) {
    if (index < 0 || index >= g_argc || g_argv == nullptr)
        return {};
    return g_argv[index];
}

int CApplication::GetArgCount() {
    return g_argc;
}

int CApplication::GetEmptyArgCount() {
    return g_emptyArgs;
}

void CApplication::SetStartHook(const ApplicationHolder& hook) {
    StartHook() = hook;
}
void CApplication::SetEndHook(const ApplicationHolder& hook) {
    EndHook() = hook;
}
void CApplication::SetExceptionHook(const ExceptionHolder& hook) {
    ExceptionHook() = hook;
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine, const std::string& arguments) {
    std::vector<std::string> argv;
    // The size test keeps the subtraction in the cut below from going under zero. For "game.exe a
    // b" with the tail "a b" the cut keeps 12 - 3 - 1 = 8 characters, "game.exe". Without a
    // matching tail the whole line becomes entry 0.
    const bool hasTail =
        !arguments.empty() && commandLine.size() > arguments.size() &&
        commandLine.compare(commandLine.size() - arguments.size(), arguments.size(), arguments) == 0;
    if (!hasTail) {
        argv.push_back(commandLine);
        return argv;
    }
    // The one character before the tail is cut, normally the blank between program and arguments.
    argv.push_back(commandLine.substr(0, commandLine.size() - arguments.size() - 1));
    std::size_t i = 0;
    while (i < arguments.size() && argv.size() < static_cast<std::size_t>(kMaxArguments)) {
        while (i < arguments.size() && IsBlank(arguments[i]))
            ++i;
        const std::size_t start = i;
        while (i < arguments.size() && !IsBlank(arguments[i]))
            ++i;
        if (i > start)
            argv.push_back(arguments.substr(start, i - start));
    }
    return argv;
}

int WinMain(const std::string& commandLine, const std::string& arguments, int showCommand) {
    g_showCommand = showCommand;
    // The vector lives as long as the process: Run never returns.
    static std::vector<std::string> words;
    static std::array<char*, kMaxArguments> argv{};
    // Pointers are taken only once the vector is complete, because growth could move the strings
    // and leave earlier pointers dangling. SplitCommandLine stops at kMaxArguments entries, the
    // size of argv, so the index below stays in range.
    words = SplitCommandLine(commandLine, arguments);
    for (std::size_t i = 0; i < words.size(); ++i)
        argv[i] = words[i].data();
    CApplication application;
    application.Run(static_cast<int>(words.size()), argv.data());
}

bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr && (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0))
            return true;
    return false;
}

std::string HelpText(const char* program, const char* commandWords) {
    std::string text = std::string("Usage: ") + program + " [word...]\n\n";
    text += commandWords;
    text += "  -h, --help: this text; the game does not start\n\n";
    text += platform::SettingsHelp();
    return text;
}

bool ShowHelpIfAsked(int argc, char** argv, const char* commandWords) {
    if (!AsksForHelp(argc, argv))
        return false;
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    std::fputs(HelpText(program, commandWords).c_str(), stdout);
    std::fflush(stdout);
    return true;
}

std::string IgnoredWordText(const std::string& word) {
    return "\"" + word + "\" is not a command-line word of this game; it is ignored (--help lists them)";
}

int StartProcess(int argc, char** argv) {
    // A signal ends the game as its close button does, or at once when the game cannot take it soon.
    platform::BoundSignalEnd();
    // A setting that cannot be read stops the program here, before a window opens or a file is written.
    platform::CheckSettings(kThisProgram == Program::Tolvaren2);
    platform::ActiveVectorLevel(); // the vector level is chosen once, here
    // Words are joined without quotes: "game", "a", "" and "b c" give the arguments "a b c" and
    // one counted empty word, and WinMain then finds three words after the program.
    std::string arguments;
    g_emptyArgs = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr || argv[i][0] == '\0') {
            ++g_emptyArgs;
            continue;
        }
        if (!arguments.empty())
            arguments += ' ';
        arguments += argv[i];
    }
    std::string commandLine = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    if (!arguments.empty())
        commandLine += ' ' + arguments;
    return WinMain(commandLine, arguments, 1 /* SW_SHOWNORMAL */);
}

int GetShowCommand() {
    return g_showCommand;
}

} // namespace Velkgen
