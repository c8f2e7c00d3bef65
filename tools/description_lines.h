// The line walk shared by the writers' text descriptions: one statement a line, words split at white
// space, blank lines and lines whose first word starts with '#' skipped.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace description_text {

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
