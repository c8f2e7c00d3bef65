// The first seconds of the walk (tools/world1/data/walk.txt) on the sample world, where what one module
// hands to another shows in the real program: a chapter's lines after a CINEMA run once its video ends,
// and the right button's free cursor is sprite 40 of the interface bank.
#include "tests/game1/walk/walk_support.h"
#include "tests/game2/core/golden_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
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
    // Every frame is kept with framesEvery 1.
    std::vector<std::string> Play(double seconds, int framesEvery = 1000) {
        testing_files::WriteFile(folder_.Path() / "input.txt", WalkUntil(seconds));
        const testing_files::ChildResult result =
            walk_testing::PlayWalk(Folders(), "walk.txt", framesEvery,
                                   {{"VELKGEN_INPUT_FILE", (folder_.Path() / "input.txt").string()}});
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        walk_testing::ExpectQuietWalk(result, work_);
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

// The walk's right click frees the cursor at the centre of the screen, where the last frame before the
// mouse moves shows the interface bank's sprite 40: a 32 x 32 square framed in white, blue-grey inside,
// with its number in white.
TEST_F(SeamsWalkTest, TheFreeCursorIsTheInterfaceSprite40) {
    Play(3.78, 1);
    walk_testing::fs::path last;
    for (const auto& entry : walk_testing::fs::directory_iterator(frames_))
        last = std::max(last, entry.path());
    testing_golden::RgbPicture frame;
    ASSERT_TRUE(testing_golden::ReadPng(last.string(), frame)) << last;
    const auto pixel = [&](int x, int y) {
        const std::uint8_t* p = &frame.rgb[(static_cast<std::size_t>(y) * frame.width + x) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > 8)
                return false;
        return true;
    };
    constexpr int kLeft = 320 - 16, kTop = 240 - 16;
    int body = 0, ink = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const std::array<int, 3> p = pixel(kLeft + x, kTop + y);
            if (x < 2 || y < 2 || x >= 30 || y >= 30) {
                EXPECT_TRUE(near(p, {255, 255, 255})) << x << ", " << y;
            } else if (near(p, {60, 70, 110})) {
                ++body;
            } else {
                ++ink;
                EXPECT_TRUE(near(p, {255, 255, 255})) << x << ", " << y;
            }
        }
    EXPECT_GT(body, 600);
    EXPECT_GT(ink, 20);
}

} // namespace
