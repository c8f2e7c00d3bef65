// What the first world's tests read of docs/world1.md and how they put a built world's discs in the drives.
#pragma once

#include "tests/platform/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace world1_docs {

// A Menu.txt the menus take: each section with as many lines as the menus read of it.
inline std::string MenuText() {
    const std::pair<const char*, int> sections[] = {{"MainMenu", 11}, {"PlayerMenu", 7}, {"OptionsMenu", 10},
                                                    {"SoundMenu", 6}, {"LoadMenu", 5},   {"CDMenu", 4},
                                                    {"Messages", 4}};
    std::string text;
    for (const auto& [name, count] : sections) {
        text += std::string("[") + name + "]\n";
        for (int n = 1; n <= count; ++n)
            text += name + std::to_string(n) + "\n";
        text += "[EndMenu]\n\n";
    }
    return text;
}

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

// A block of the bell room's walk-through and the description file it goes into.
struct Step {
    std::string file;
    std::string block;
};

// The walk-through's steps: each code block of its section, for the data file the text named last before it
// (a name of the sample world's descriptions, in backquotes).
inline std::vector<Step> BellRoomSteps(const std::filesystem::path& sources) {
    const std::filesystem::path sample = sources / "tools/world1/data";
    std::vector<Step> steps;
    std::string file;
    for (const Block& block : SectionBlocks(testing_files::ReadFile(sources / "docs/world1.md"),
                                            "## Adding a view: the bell room")) {
        std::istringstream prose(block.before);
        for (std::string line; std::getline(prose, line);)
            for (std::size_t open = line.find('`'); open != std::string::npos;
                 open = line.find('`', open + 1)) {
                const std::size_t close = line.find('`', open + 1);
                if (close == std::string::npos)
                    break;
                if (const std::string name = line.substr(open + 1, close - open - 1);
                    !name.empty() && std::filesystem::is_regular_file(sample / name))
                    file = name;
                open = close;
            }
        if (block.language == "text")
            steps.push_back({file, block.text});
    }
    return steps;
}

// A scene description's block goes before its last line "end"; a name of the definitions at the end of the
// section whose marker the block gives before it; anything else at the end of the file.
inline void ApplyStep(const std::filesystem::path& data, const Step& step) {
    std::string text = testing_files::ReadFile(data / step.file);
    if (step.file.ends_with(".wam.txt")) {
        text.insert(text.rfind("\nend") + 1, step.block);
    } else if (step.file == "defnames.con") {
        std::istringstream lines(step.block);
        std::string marker;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("#")) {
                marker = line;
                continue;
            }
            const std::size_t next = text.find("\n#", text.find(marker + "\n") + marker.size());
            text.insert(next + 1, line + "\n");
        }
    } else {
        text += step.block;
    }
    testing_files::WriteFile(data / step.file, text);
}

// A copy of the sample world's descriptions with the bell room added as the walk-through says.
inline void WriteBellRoomData(const std::filesystem::path& sources, const std::filesystem::path& data) {
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data.parent_path());
    std::filesystem::copy(sources / "tools/world1/data", data, std::filesystem::copy_options::recursive);
    for (const Step& step : BellRoomSteps(sources))
        ApplyStep(data, step);
}

// Where the test World1BellRoom writes the bell room's descriptions ("data") and builds its world ("out"),
// for the tests that read or play it.
inline std::filesystem::path BellRoomFolder() {
    const char* folder = std::getenv("VELKGEN_WORLD1_BELL_ROOM_DIR");
    return folder != nullptr ? std::filesystem::path(folder) : std::filesystem::path();
}

} // namespace world1_docs
