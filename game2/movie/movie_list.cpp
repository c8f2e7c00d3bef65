/*
 * Cuts a list's text into lines, and the lines into pieces, keeping the trimmed pieces that are
 * neither empty nor comments, in file order and with duplicates.
 */
#include "game2/movie/movie_list.h"

#include <algorithm>

namespace {

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

} // namespace

std::vector<std::string> ParseMovieList(const std::string& text) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        // A line reads in pieces of 256 characters.
        for (std::size_t piece = at; piece < end; piece += 256) {
            // Trimming also drops the carriage return of a CRLF line. Pieces are tested
            // separately: a 300-character line is handled as 256 and then 44 characters.
            const std::string line = Trimmed(text.substr(piece, std::min<std::size_t>(256, end - piece)));
            if (line.empty() || line.starts_with("//") || line.starts_with(";"))
                continue;
            names.push_back(line);
        }
        at = end + 1;
    }
    return names;
}
