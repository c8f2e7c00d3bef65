// A movie list file: one movie name a line, relative to the list's folder.
#pragma once

#include <string>
#include <vector>

// The movie names of a list file's text: lines trimmed of blanks, without empty lines and lines that
// begin with "//" or ";". Lines longer than 256 characters come in pieces, as the file reads them.
std::vector<std::string> ParseMovieList(const std::string& text);
