// The tools' command lines: options taken wherever they stand among the other words, numbers read whole
// and within their range, and errors that name the argument and what it accepts.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Velkgen::Tools {

// A bad argument; the text names it and says what is accepted. The commands print it after their name
// and end with exit code 2, as for their usage.
class ArgumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole text as a decimal number (an optional sign, then digits only) from min to max; else
// ArgumentError "<what> "<text>" is not a whole number (<min> to <max>)" or "<what> <text> is outside
// <min> to <max>".
long ArgumentNumber(const std::string& what, const std::string& text, long min, long max);

// The word when it is one of the choices; else ArgumentError "unknown <what> "<word>" (it takes a, b, c)".
std::string Choice(const std::string& what, const std::string& word, const std::vector<std::string>& choices);

// ArgumentError naming the first word past the count a command takes, with what it takes:
// ""c" is one word too many (it takes DATA OUT)".
void AtMost(const std::vector<std::string>& words, std::size_t count, const std::string& takes);

// Runs a command's body: an ArgumentError is printed after the command's name with exit code 2, a
// ReportError as it stands with exit code 1, any other exception after the name with exit code 1 (a file
// it cannot read or write, a description it cannot take).
int RunCommand(const char* name, const std::function<int()>& body);

// A file's bytes; std::runtime_error "cannot read <path>" when it cannot be read.
std::string ReadInput(const std::string& path);
// Writes the bytes; std::runtime_error "cannot write <path>" when they cannot be written.
void WriteOutput(const std::string& path, const std::string& bytes);

// Why a file a builder's line names cannot be taken, in the words both builders use: "there is no such
// file", what stands there instead ("it is a folder, not a file", "it is a named pipe, not a file", a
// socket, a device, "it is a link to nothing"; beside a file whose name starts with the name and a blank,
// that a blank ends a line's word) or "it cannot be read" (with "(no permission)" when that is
// why); empty when it can be opened. A pipe is never opened, which would wait for a writer.
std::string InputFileFault(const std::filesystem::path& path);

// " (a file name holds no blank)" when a word that stands where a number must ends as a file's name does
// (an extension of letters after a dot): the rest of a file name that a blank cut. Empty otherwise.
std::string CutFileNameHint(const std::string& word);

// A report about a line of a description file, in the form compilers print and editors jump to:
// "FILE:LINE: error: text" (severity "error" or "warning"); a line of 0 names the file alone,
// "FILE: error: text".
std::string LineReport(const std::string& file, int line, const std::string& severity,
                       const std::string& text);

// LineReport's error about a description file from its reader's error: about line N when the reader gives
// "line N: text" (the line walk's form, tools/description_lines.h), else about the file.
std::string ReaderErrorReport(const std::string& file, const std::string& error);

// The report of an error that a description's reader gives as "line N: text" (the line walk's form,
// tools/description_lines.h): LineReport's error about that line of the file. Another text, not about a
// line: "<program>: FILE: text".
std::string DescriptionErrorReport(const std::string& program, const std::string& file,
                                   const std::string& error);

// An error worded whole, as LineReport words it: RunCommand prints it as it stands, with exit code 1.
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The command "<name> DESCRIPTION OUTPUT" of a writer of one file from a text description: build gives the
// file from the description's text, or throws std::runtime_error "line N: text" naming the line (reported
// as DescriptionErrorReport words it).
int DescriptionCommand(const char* name, const char* output, int argc, char** argv,
                       const std::function<std::string(const std::string& text)>& build);

class CommandLine {
public:
    // The words after the program's name.
    CommandLine(int argc, char** argv);
    explicit CommandLine(std::vector<std::string> words) : words_(std::move(words)) {}

    // True when the option stands anywhere (each time it stands is taken out).
    bool Flag(const std::string& name);
    // The count words after the option, taken out with it; none when it is absent. ArgumentError when
    // fewer words follow it, or when it is given twice.
    std::optional<std::vector<std::string>> Option(const std::string& name, std::size_t count);
    // The one word after the option.
    std::optional<std::string> Value(const std::string& name);
    // Its number, from min to max; fallback when the option is absent.
    long Number(const std::string& name, long min, long max, long fallback);

    // The words left once the options are taken. ArgumentError for a word that starts with "--" (an
    // option the command does not take), naming the options it does take.
    std::vector<std::string> Words(const std::string& options) const;

private:
    std::vector<std::string> words_;
};

} // namespace Velkgen::Tools
