// The first seconds of the walk (tools/world1/data/walk.txt) on the sample world, where what one module
// hands to another shows in the real program: a chapter's lines after a CINEMA run once its video ends.
#include "tests/game1/walk/walk_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using walk_testing::Lines;
using walk_testing::Starting;

// The walk's events before the given second, and the close button at that second.
std::string WalkUntil(double seconds) {
    std::ifstream in(walk_testing::Source() / "tools/world1/data/walk.txt");
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
        double at = 0;
        if (line.empty() || line[0] == '#' || !(std::istringstream(line) >> at) || at >= seconds)
            continue;
        out << line << '\n';
    }
    out << seconds << " close\n";
    return out.str();
}

// Puts the text after the first line of the file that is the given one.
void InsertAfter(const walk_testing::fs::path& file, const std::string& line, const std::string& text) {
    std::string content = testing_files::ReadFile(file);
    const std::size_t at = content.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    content.insert(content.find('\n', at) + 1, text);
    testing_files::WriteFile(file, content);
}

class SeamsWalkTest : public walk_testing::WalkFixture {
protected:
    std::vector<std::string> Play(double seconds) {
        testing_files::WriteFile(folder_.Path() / "input.txt", WalkUntil(seconds));
        const testing_files::ChildResult result = walk_testing::PlayWalk(
            Folders(), "walk.txt", 1000, {{"VELKGEN_INPUT_FILE", (folder_.Path() / "input.txt").string()}});
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        return Lines(testing_files::ReadFile(work_ / "tolvaren2.log"));
    }
};

// The chest's click runs a video between its first line and the rest: the rest runs when it ends.
TEST_F(SeamsWalkTest, TheChaptersLinesAfterACinemaRunWhenTheVideoEnds) {
    InsertAfter(work_ / "scenar/chapi001.con", "/set (COFFRE_OUVERT=1)", "/set (CINEMA=24)\r\n");
    const std::vector<std::string> log = Play(6);
    const auto at = [&](const std::string& line) {
        return std::find(log.begin(), log.end(), line) - log.begin();
    };
    const auto cinema = at("interp: SET (CINEMA=24)");
    const auto videoEnd = std::find(log.begin() + cinema, log.end(),
                                    "TolDisplay_EnableRenderWarp800(1, TolMain_SetLoopType(0))") -
                          log.begin();
    ASSERT_LT(cinema, static_cast<long>(log.size()));
    EXPECT_LT(videoEnd, at("interp: SET (NEWSOUND=1)"));
    EXPECT_LT(at("interp: SET (NEWSOUND=1)"), at("interp: SET (SACADOS=CLE)"));
    EXPECT_LT(at("interp: SET (SACADOS=FORMULAIRE_VIDE)"), static_cast<long>(log.size()));
    EXPECT_EQ(Starting(log, "nbobjtotal="), std::vector<std::string>{"nbobjtotal=2"});
}

} // namespace
