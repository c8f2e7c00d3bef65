// The Debian fonts that tests copy under the names the games give their font files (no font is kept in
// the repository): Liberation Sans has the metrics of the common Windows sans face; DejaVu Sans is a
// second family to tell apart from it.
#pragma once

#include <filesystem>
#include <string>

namespace testing_files {

inline const std::filesystem::path kLiberationSans =
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
inline const std::filesystem::path kLiberationSansBold =
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
inline const std::filesystem::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Copies the font to the path, making its folders.
inline void CopyFont(const std::filesystem::path& font, const std::filesystem::path& to) {
    if (to.has_parent_path())
        std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(font, to, std::filesystem::copy_options::overwrite_existing);
}

} // namespace testing_files
