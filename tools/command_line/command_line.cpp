/*
 * Shared ground of the command-line tools: taking arguments apart, checking files and wording
 * errors. A tool's body runs inside RunCommand, which turns exceptions into a message on stderr
 * and an exit code, so the helpers simply throw. CommandLine holds the words not yet used: Flag
 * and Option take theirs out, and Words, called last, refuses an option that is left over.
 * DescriptionCommand puts these together for tools that build one output file from one
 * description.
 */
#include "tools/command_line/command_line.h"

#include "tools/description_lines.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace Velkgen::Tools {

long ArgumentNumber(const std::string& what, const std::string& text, long min, long max) {
    const std::size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // The digits are checked by hand because strtol skips leading blanks and stops quietly at the
    // first other character: "12x" would pass as 12. A sign alone is refused too.
    bool whole = text.size() > digits;
    for (std::size_t i = digits; i < text.size() && whole; ++i)
        whole = text[i] >= '0' && text[i] <= '9';
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    if (!whole)
        throw ArgumentError(what + " \"" + text + "\" is not a whole number (" + range + ")");
    // strtol sets errno on overflow but never clears it, so an older error would be taken for one
    // of its own. Its overflow result is the largest or smallest long, which the limits alone
    // might let through.
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < min || value > max)
        throw ArgumentError(what + " " + text + " is outside " + range);
    return value;
}

std::string Choice(const std::string& what, const std::string& word,
                   const std::vector<std::string>& choices) {
    for (const std::string& choice : choices)
        if (choice == word)
            return choice;
    std::string list;
    for (const std::string& choice : choices)
        list += (list.empty() ? "" : ", ") + choice;
    throw ArgumentError("unknown " + what + " \"" + word + "\" (it takes " + list + ")");
}

void AtMost(const std::vector<std::string>& words, std::size_t count, const std::string& takes) {
    if (words.size() > count)
        throw ArgumentError("\"" + words[count] + "\" is one word too many (it takes " + takes + ")");
}

// Returns the body's own code, 2 for a wrong argument and 1 for other failures. Handlers are tried
// in order, so the one for std::exception has to stay last, or it would take the more special
// errors derived from it. The two middle ones print the message without the program's name.
int RunCommand(const char* name, const std::function<int()>& body) {
    try {
        return body();
    } catch (const ArgumentError& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        return 2;
    } catch (const ReportError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const description_text::DescriptionFileError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        return 1;
    }
}

std::string LineReport(const std::string& file, int line, const std::string& severity,
                       const std::string& text) {
    // A byte-order mark within a quoted line shows nothing on a terminal: it is named.
    std::string shown = text;
    // The search goes on from the place just replaced; the loop ends because the replacement is
    // plain ASCII and cannot match again.
    for (std::size_t at = 0; (at = shown.find(description_text::kByteOrderMark, at)) != std::string::npos;)
        shown.replace(at, description_text::kByteOrderMark.size(), "\\uFEFF");
    return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + severity + ": " + shown;
}

namespace {

// A reader's error as the line walk words it, "line N: text", split; line 0 and the error whole when it
// is not about a line.
std::pair<int, std::string> SplitLineError(const std::string& error) {
    constexpr std::string_view kLine = "line ";
    if (error.starts_with(kLine)) {
        const std::size_t colon = error.find(": ", kLine.size());
        const std::string number = error.substr(kLine.size(), colon - kLine.size());
        if (colon != std::string::npos && !number.empty() && number.size() < 10 &&
            number.find_first_not_of("0123456789") == std::string::npos && std::stoi(number) > 0)
            return {std::stoi(number), error.substr(colon + 2)};
    }
    return {0, error};
}

} // namespace

std::string ReaderErrorReport(const std::string& file, const std::string& error) {
    const auto [line, text] = SplitLineError(error);
    return LineReport(file, line, "error", text);
}

// Differs from ReaderErrorReport when the error has no line: the program's name then leads and the
// word "error" is not added.
std::string DescriptionErrorReport(const std::string& program, const std::string& file,
                                   const std::string& error) {
    const auto [line, text] = SplitLineError(error);
    return line > 0 ? LineReport(file, line, "error", text) : program + ": " + file + ": " + error;
}

std::string ReadInput(const std::string& path) {
    return description_text::ReadDescriptionFile(path);
}

void WriteOutput(const std::string& path, const std::string& bytes) {
    // Binary mode keeps the bytes as given. A failed open needs no test of its own: the stream
    // stays in its failed state through the write and ends in the throw below.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

namespace {

// A line's words end at a blank, so a file whose name holds one is named by its first word alone: said
// when such a file stands beside the name.
std::string BlankNamed(const std::filesystem::path& path) {
    // The blank at the end makes "my" match "my scene.txt" but not "mystery.txt". A folder that
    // cannot be listed gives no hint instead of an error.
    const std::string start = path.filename().string() + " ";
    std::error_code error;
    for (std::filesystem::directory_iterator
             entry(path.parent_path().empty() ? "." : path.parent_path(), error),
         end;
         !error && entry != end; entry.increment(error))
        if (const std::string name = entry->path().filename().string(); name.starts_with(start))
            return " (\"" + name + "\" has a blank in its name, and a line's words end at a blank: " +
                   "rename it without one)";
    return {};
}

} // namespace

// Returns an empty string when the file can be opened for reading, else the reason as a clause to
// put into a message.
std::string InputFileFault(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    switch (fs::status(path, error).type()) {
    case fs::file_type::regular:
        break;
    case fs::file_type::directory:
        return "it is a folder, not a file";
    case fs::file_type::fifo:
        return "it is a named pipe, not a file";
    case fs::file_type::socket:
        return "it is a socket, not a file";
    case fs::file_type::block:
    case fs::file_type::character:
        return "it is a device, not a file";
    default:
        // status follows links, so a link whose target is missing arrives here like a missing
        // file; symlink_status looks at the link itself and tells the two apart.
        if (fs::is_symlink(fs::symlink_status(path, error)))
            return "it is a link to nothing";
        return "there is no such file" + BlankNamed(path);
    }
    // Without waiting, should a pipe have taken the file's place since.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return errno == EACCES ? "it cannot be read (no permission)" : "it cannot be read";
    // The open only tests whether reading is allowed, which the file's type does not tell; nothing
    // is read through this descriptor.
    close(descriptor);
    return {};
}

std::string CutFileNameHint(const std::string& word) {
    const std::size_t dot = word.rfind('.');
    // The ending must be letters only: "scene.txt" looks like the tail of a cut name, while "3.5"
    // is a number and "end." has nothing after its dot.
    const bool nameEnd = dot != std::string::npos && dot + 1 < word.size() &&
                         std::all_of(word.begin() + static_cast<std::ptrdiff_t>(dot) + 1, word.end(),
                                     [](unsigned char c) { return std::isalpha(c) != 0; });
    return nameEnd ? " (a file name holds no blank)" : "";
}

int DescriptionCommand(const char* name, const char* output, int argc, char** argv,
                       const std::function<std::string(const std::string& text)>& build) {
    return RunCommand(name, [&] {
        const std::vector<std::string> words = CommandLine(argc, argv).Words("");
        if (words.size() < 2) {
            std::fprintf(stderr, "usage: %s DESCRIPTION %s\n", name, output);
            return 2;
        }
        AtMost(words, 2, std::string("DESCRIPTION ") + output);
        const std::string text = ReadInput(words[0]);
        std::string bytes;
        try {
            bytes = build(text);
        } catch (const std::runtime_error& e) {
            throw ReportError(DescriptionErrorReport(name, words[0], e.what()));
        }
        // Written only once the build has succeeded, so a faulty description leaves an earlier
        // output file untouched.
        WriteOutput(words[1], bytes);
        return 0;
    });
}

CommandLine::CommandLine(int argc, char** argv) {
    // Starts at 1 to leave out the program's own name.
    for (int i = 1; i < argc; ++i)
        words_.emplace_back(argv[i]);
}

// Removes every repeat, so a flag given twice is no error. It also takes a matching word meant as
// an option's value, so options whose values may look like flags have to be read first.
bool CommandLine::Flag(const std::string& name) {
    const auto before = words_.size();
    std::erase(words_, name);
    return words_.size() != before;
}

std::optional<std::vector<std::string>> CommandLine::Option(const std::string& name, std::size_t count) {
    std::optional<std::vector<std::string>> values;
    for (std::size_t i = 0; i < words_.size();) {
        if (words_[i] != name) {
            ++i;
            continue;
        }
        if (values)
            throw ArgumentError(name + " is given twice");
        // The values are whatever words follow, even ones that start with "--"; only their number
        // is checked.
        if (words_.size() - i - 1 < count)
            throw ArgumentError(name + " needs " +
                                (count == 1 ? std::string("a value") : std::to_string(count) + " values"));
        values.emplace(words_.begin() + static_cast<std::ptrdiff_t>(i + 1),
                       words_.begin() + static_cast<std::ptrdiff_t>(i + 1 + count));
        // The index stays put, because the next unread word has moved into its place, and the
        // search goes on to find a repeat. With a count of 2, "a --size 3 4 b" yields 3 and 4 and
        // leaves "a b".
        words_.erase(words_.begin() + static_cast<std::ptrdiff_t>(i),
                     words_.begin() + static_cast<std::ptrdiff_t>(i + 1 + count));
    }
    return values;
}

std::optional<std::string> CommandLine::Value(const std::string& name) {
    const auto values = Option(name, 1);
    return values ? std::optional<std::string>((*values)[0]) : std::nullopt;
}

// The limits apply to a value that was given; the fallback is returned unchecked, so it may lie
// outside them to mean "not given".
long CommandLine::Number(const std::string& name, long min, long max, long fallback) {
    const auto value = Value(name);
    return value ? ArgumentNumber(name, *value, min, max) : fallback;
}

// Call it after every Flag and Option, or their words count as unknown here. A single dash passes,
// so "-5" is an ordinary word. The options text serves the message alone.
std::vector<std::string> CommandLine::Words(const std::string& options) const {
    for (const std::string& word : words_)
        if (word.starts_with("--"))
            throw ArgumentError("unknown option " + word +
                                (options.empty() ? " (it takes none)" : " (it takes " + options + ")"));
    return words_;
}

} // namespace Velkgen::Tools
