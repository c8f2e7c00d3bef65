// The line walk shared by the writers' text descriptions: one statement a line, words split at white
// space, blank lines and lines whose first word starts with '#' skipped; and the reading of a description
// file that every writer and both world builders share.
#pragma once

#include "tools/input_bounds.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace description_text {

// The UTF-8 byte-order mark, which Windows editors write at the start of a file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A description file that is no UTF-8 text, reported whole as compilers word it: "FILE: error: why".
struct DescriptionFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The encoding a text written in UTF-16 or UTF-32 shows by its first bytes (a byte-order mark, or the zero
// byte an ASCII character takes beside it, which Windows editors write without a mark); empty for
// another text.
inline std::string WideEncoding(std::string_view text) {
    const auto starts = [&](std::string_view mark) { return text.starts_with(mark); };
    if (starts(std::string_view("\xFF\xFE\0\0", 4)))
        return "UTF-32 (little-endian)";
    if (starts(std::string_view("\0\0\xFE\xFF", 4)))
        return "UTF-32 (big-endian)";
    if (starts("\xFF\xFE"))
        return "UTF-16 (little-endian)";
    if (starts("\xFE\xFF"))
        return "UTF-16 (big-endian)";
    if (text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0'))
        return text[1] == '\0' ? "UTF-16 (little-endian, without a byte-order mark)"
                               : "UTF-16 (big-endian, without a byte-order mark)";
    return {};
}

// A description file's text. A byte-order mark at its start is no part of its first line; one elsewhere
// stays, to be refused where it stands. Throws std::runtime_error "cannot read PATH", InputTooLarge past
// a description's bound, and DescriptionFileError for a text in UTF-16 or UTF-32, which every reader would
// take for other words.
inline std::string ReadDescriptionFile(const std::filesystem::path& path) {
    std::string text = Velkgen::Tools::ReadBoundedFile(path, Velkgen::Tools::input_bounds::kDescription);
    if (const std::string encoding = WideEncoding(text); !encoding.empty())
        throw DescriptionFileError(path.string() + ": error: the description is " + encoding +
                                   ", not UTF-8: save it as UTF-8");
    if (text.starts_with(kByteOrderMark))
        text.erase(0, kByteOrderMark.size());
    return text;
}

// Calls statement(keyword, arguments) for each statement in order, or statement(keyword, arguments, line)
// when it takes the line's number too. When it throws Error, the walk stops and error holds "line N: " and
// the exception's text; false then, true when every statement was taken.
template <class Error, class Statement>
bool ForEachStatement(std::string_view text, std::string& error, Statement&& statement) {
    std::istringstream in{std::string(text)};
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::istringstream split(line);
        std::vector<std::string> words;
        for (std::string word; split >> word;)
            words.push_back(word);
        if (words.empty() || words[0][0] == '#')
            continue;
        try {
            std::vector<std::string> arguments(words.begin() + 1, words.end());
            if constexpr (std::is_invocable_v<Statement, const std::string&, std::vector<std::string>, int>)
                statement(words[0], std::move(arguments), number);
            else
                statement(words[0], std::move(arguments));
        } catch (const Error& e) {
            error = "line " + std::to_string(number) + ": " + e.what();
            return false;
        }
    }
    return true;
}

} // namespace description_text
