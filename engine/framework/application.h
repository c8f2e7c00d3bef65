// Process entry, the framework's main and its three hooks.
#pragma once

#include "engine/framework/callback.h"

#include <exception>
#include <string>
#include <vector>

namespace Velkgen {

class CApplication;

using ApplicationCallback = Callback<CApplication*>;
using ApplicationHolder = CallbackHolder<CApplication*>;
using ExceptionCallback = Callback<std::exception&>;
using ExceptionHolder = CallbackHolder<std::exception&>;

// Exit code of a run that ended through the exception hook.
inline constexpr int kExceptionExitCode = 1;

class CApplication {
public:
    // The framework main: start hook, main loop, end hook, exit with 0. An escaping std::exception goes
    // to the exception hook instead and the process exits with kExceptionExitCode.
    [[noreturn]] void Run(int argc, char** argv);

    // Calls the end hook, then ends the process with the code.
    [[noreturn]] void Terminate(int exitCode);

    // argv[index] while 0 <= index < argc, else the empty string.
    static std::string GetArg(int index);
    static int GetArgCount();
    // The empty words the program was given: the command line's blanks leave them out of the arguments,
    // and the game names each as a word it does not take.
    static int GetEmptyArgCount();

    static void SetStartHook(const ApplicationHolder& hook);
    static void SetEndHook(const ApplicationHolder& hook);
    static void SetExceptionHook(const ExceptionHolder& hook);
};

// Most entries the argument vector holds: the program part and 255 words.
inline constexpr int kMaxArguments = 256;

// Cuts a command line into its argument vector. The arguments string is the tail of the whole command
// line; entry 0 is the command line up to the character before that tail, the rest are the tail's words
// split at blanks and tabs. Words past the 255th are dropped.
std::vector<std::string> SplitCommandLine(const std::string& commandLine, const std::string& arguments);

// The Windows-shaped entry: keeps its arguments, builds the argument vector and runs the framework main.
int WinMain(const std::string& commandLine, const std::string& arguments, int showCommand);

// True when a word of the command line is "-h" or "--help".
bool AsksForHelp(int argc, char** argv);

// The help text: usage, the program's command-line words (commandWords, lines of "  word: meaning"),
// "-h" and "--help", and the settings with what each accepts.
std::string HelpText(const char* program, const char* commandWords);

// Asked for help, prints HelpText on stdout and returns true: the program then ends with 0, before it
// reads a setting or starts anything.
bool ShowHelpIfAsked(int argc, char** argv, const char* commandWords);

// What a program warns of a command-line word it does not take, and goes on without.
std::string IgnoredWordText(const std::string& word);

// The process entry of both programs: checks the settings (platform::CheckSettings; the first game's
// settings file too), rebuilds the command line from main's arguments (the program, then the arguments
// joined by single blanks) and calls WinMain.
int StartProcess(int argc, char** argv);

// The show command WinMain kept, for the first showing of the main window.
int GetShowCommand();

} // namespace Velkgen
