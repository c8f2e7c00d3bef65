// What the first world's tests read of docs/world1.md and how they put a built world's discs in the drives.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace world1_docs {

// A code block of a section: its language ("text", "sh"), its lines, and the prose before it since the
// block before.
struct Block {
    std::string language;
    std::string text;
    std::string before;
};

inline std::vector<Block> SectionBlocks(const std::string& doc, const std::string& heading) {
    std::istringstream lines(doc);
    std::vector<Block> blocks;
    std::string prose;
    bool inSection = false, inBlock = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("## ")) {
            inSection = line == heading;
            continue;
        }
        if (!inSection)
            continue;
        if (inBlock) {
            if (line == "```")
                inBlock = false;
            else
                blocks.back().text += line + "\n";
        } else if (line.starts_with("```")) {
            inBlock = true;
            blocks.push_back({line.substr(3), "", prose});
            prose.clear();
        } else {
            prose += line + "\n";
        }
    }
    return blocks;
}

// The four discs of a built world as the drive list the game reads.
inline std::string DiscDrives(const std::filesystem::path& world) {
    std::string drives;
    for (int disc = 1; disc <= 4; ++disc)
        drives += (world / ("disc" + std::to_string(disc))).string() + ":";
    return drives;
}

} // namespace world1_docs
