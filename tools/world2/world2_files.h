// The world builders' small file steps; each throws, naming the file, when it cannot be done.
#pragma once

#include "tools/world2/world2.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Velkgen::World2 {

// Writes the bytes over the file, making the folders above it.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// The file's bytes.
std::string ReadFile(const std::filesystem::path& path);
// Adds the text at the file's end.
void Append(const std::filesystem::path& path, std::string_view text);

// The name in lower case, as the game's file layer and tables compare names.
std::string Lower(std::string text);
// The names of the files in a folder, in lower case; none when it is not there.
std::set<std::string> FolderFiles(const std::filesystem::path& folder);

// A report about a line of a description, in the form compilers print and editors jump to:
// "FILE:LINE: error: TEXT" (or "warning: "); a line of 0 names the file alone.
std::string LineReport(const std::filesystem::path& file, int line, const std::string& text,
                       bool warning = false);
// The error of that report.
DescriptionError LineFault(const std::filesystem::path& file, int line, const std::string& text);
// The same from a reader's "line N: TEXT".
DescriptionError LineFault(const std::filesystem::path& file, const std::string& reported);

// Adds a script description at the end of a joined script of the game's folder (text before it, such as
// a blank line, first), and notes in the joined script's line file ("<script>.lines") the joined line at
// which the description's first line lands, so that the game names the description's line in its
// errors. Each line of the line file: "JOINED DESCRIPTION FIRST COUNT SUM" (game2/script/script_lines.h),
// the runs in the joined script's order; the last run ends at the joined script's last line.
void AppendScript(const std::filesystem::path& joined, const std::filesystem::path& description,
                  const std::string& before = {});

} // namespace Velkgen::World2
