// The pointer walk: `pointer X Y` lines of an input file put the first game's cursor at that point of the
// picture, as a desktop pointer does, on each page: the player page, the canoe's board, the view's free
// cursor and the main menu, at 640 x 480 and at 800 x 600 (the settings file asks for it), the points
// scaled to the picture. Between the pages the route of walk-canoe.txt turns the view with `move`. Each
// row's frame is read for its cursor's white, which starts where the cursor's sprite has it from the point.
#include "engine/base/log.h"
#include "game1/scene/tol_config.h"
#include "tests/game1/walk/walk_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kPointerFramesEvery = 5;

// Where a cursor's white starts from its point, at each size.
struct CursorCorner {
    int x640, y640;
    int x800, y800;
};
// The arrow has its white one pixel right and two down from its tip; enlarged with its page to 800 x 600,
// its smoothed edge pushes the white three rows lower.
constexpr CursorCorner kArrowCorner = {1, 2, 2, 5};
// The canoe's cursor is drawn from the point; the free cursor is centred on it (sprite 40, 32 pixels).
constexpr CursorCorner kCanoeCursorCorner = {0, 0, 0, 0};
constexpr CursorCorner kFreeCursorCorner = {-16, -16, -16, -16};

struct PointerRow {
    const char* page;
    double at; // the event's time
    int x, y;  // the point at 640 x 480, scaled to the picture
    int frame; // the frame that shows it
    CursorCorner corner;
};

const PointerRow kPointerRows[] = {
    {"the player page", 1.5, 150, 300, 41, kArrowCorner},
    {"the player page, moved on", 1.8, 500, 380, 56, kArrowCorner},
    {"the canoe's board", 8, 200, 400, 431, kCanoeCursorCorner},
    {"the canoe's board, moved on", 8.5, 500, 100, 461, kCanoeCursorCorner},
    {"the view's free cursor", 10.2, 120, 200, 566, kFreeCursorCorner},
    {"the view's free cursor, moved on", 10.6, 520, 160, 581, kFreeCursorCorner},
    {"the main menu", 12, 400, 100, 686, kArrowCorner},
    {"the main menu, moved on", 12.5, 560, 300, 701, kArrowCorner},
};

// The route between the rows: the first player picked by a click where he is drawn, the canoe's board
// reached as walk-canoe.txt reaches it, Escape back to the view, the right button's free cursor on and
// off, Escape to the main menu.
const std::vector<std::pair<double, std::string>> kPointerRoute = {
    {1.3, "button-down 0"}, {1.35, "button-up 0"}, {2.0, "pointer 277 146"},
    {2.3, "button-down 0"}, {2.35, "button-up 0"}, {3, "move 785 533"},
    {3.8, "move 1 0"},      {3.85, "move -1 0"},   {4, "button-down 0"},
    {4.05, "button-up 0"},  {6, "move -785 0"},    {6.5, "move 0 50"},
    {6.6, "move 1 0"},      {6.65, "move -1 0"},   {6.8, "button-down 0"},
    {6.85, "button-up 0"},  {9, "key 1"},          {10, "button-down 1"},
    {10.05, "button-up 1"}, {11, "button-down 1"}, {11.05, "button-up 1"},
    {11.5, "key 1"},        {13, "quit"}};

// The input file for a picture that wide: the route and the rows, their points scaled.
std::string PointerWalk(int width) {
    const auto scaled = [width](int v) { return v * width / 640; };
    std::vector<std::pair<double, std::string>> events;
    for (const auto& [at, event] : kPointerRoute) {
        int x = 0, y = 0;
        if (std::sscanf(event.c_str(), "pointer %d %d", &x, &y) == 2)
            events.emplace_back(at, "pointer " + std::to_string(scaled(x)) + " " + std::to_string(scaled(y)));
        else
            events.emplace_back(at, event);
    }
    for (const PointerRow& row : kPointerRows)
        events.emplace_back(row.at,
                            "pointer " + std::to_string(scaled(row.x)) + " " + std::to_string(scaled(row.y)));
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::ostringstream text;
    for (const auto& [at, event] : events)
        text << at << ' ' << event << '\n';
    return text.str();
}

// The box of the near-white pixels within 30 of the point: its corner, or (-1, -1) when there is none.
std::pair<int, int> WhiteCorner(const testing_golden::RgbPicture& picture, int x, int y) {
    int left = -1, top = -1;
    for (int py = std::max(y - 30, 0); py <= y + 30 && py < static_cast<int>(picture.height); ++py)
        for (int px = std::max(x - 30, 0); px <= x + 30 && px < static_cast<int>(picture.width); ++px) {
            const walk_testing::Rgb c = walk_testing::At(picture, px, py);
            if (c[0] < 240 || c[1] < 240 || c[2] < 240)
                continue;
            left = left < 0 ? px : std::min(left, px);
            top = top < 0 ? py : std::min(top, py);
        }
    return {left, top};
}

class PointerWalkTest : public walk_testing::WalkFixture, public testing::WithParamInterface<int> {};

TEST_P(PointerWalkTest, TheCursorIsWhereThePointerIsOnEveryPage) {
    const int width = GetParam();
    if (width == 800) {
        std::vector<std::uint8_t> settings(walk_testing::kDefaultSettings.begin(),
                                           walk_testing::kDefaultSettings.end());
        settings[27] = 800 & 0xFF, settings[28] = 800 >> 8;
        settings[31] = 600 & 0xFF, settings[32] = 600 >> 8;
        std::ofstream(work_ / kTolConfigFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(settings.data()),
                   static_cast<std::streamsize>(settings.size()));
    }
    const fs::path input = folder_.Path() / "walk-pointer.txt";
    std::ofstream(input) << PointerWalk(width);

    const testing_files::ChildResult result =
        walk_testing::PlayWalk(Folders(), input.string(), kPointerFramesEvery);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);

    for (const PointerRow& row : kPointerRows) {
        testing_golden::RgbPicture picture;
        ASSERT_TRUE(testing_golden::ReadPng((frames_ / walk_testing::FrameName(row.frame)).string(), picture))
            << row.page;
        ASSERT_EQ(picture.width, static_cast<std::uint32_t>(width));
        const int x = row.x * width / 640, y = row.y * width / 640;
        const int dx = width == 640 ? row.corner.x640 : row.corner.x800;
        const int dy = width == 640 ? row.corner.y640 : row.corner.y800;
        const auto [left, top] = WhiteCorner(picture, x, y);
        EXPECT_LE(std::abs(left - (x + dx)), 1) << row.page << " at (" << x << ", " << y << ")";
        EXPECT_LE(std::abs(top - (y + dy)), 1) << row.page << " at (" << x << ", " << y << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(BothSizes, PointerWalkTest, testing::Values(640, 800));

// The input file that docs/running.md gives as its example: the first fenced block of its "Input files".
std::string RunningExample() {
    const std::string doc = testing_files::ReadFile(walk_testing::Source() / "docs/running.md");
    const std::size_t section = doc.find("\n## Input files\n");
    const std::size_t open = doc.find("```text\n", section);
    const std::size_t close = doc.find("```", open + 8);
    if (section == std::string::npos || open == std::string::npos || close == std::string::npos)
        return {};
    return doc.substr(open + 8, close - open - 8);
}

class RunningExampleWalkTest : public walk_testing::WalkFixture {};

TEST_F(RunningExampleWalkTest, TheExampleStartsAGameAndTurnsTheViewAsTheDocSays) {
    const std::string example = RunningExample();
    ASSERT_NE(example, "") << "docs/running.md has no example under Input files";
    const fs::path input = folder_.Path() / "example.txt";
    std::ofstream(input) << example;
    const testing_files::ChildResult result = walk_testing::PlayWalk(Folders(), input.string(), 1000);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::string> log = walk_testing::Lines(testing_files::ReadFile(work_ / kTolLogFile));
    EXPECT_EQ(walk_testing::Starting(log, "------- Warp"),
              std::vector<std::string>{"------- Warp tv0001.hnm ------- chapter 1 --"});
    // A quarter turn to the right and 11 degrees up, as the doc says the dump reads.
    const std::vector<std::string> dump = walk_testing::VariableDump(log);
    EXPECT_NE(std::find(dump.begin(), dump.end(), "ANGLEWARPX=271"), dump.end());
    EXPECT_NE(std::find(dump.begin(), dump.end(), "ANGLEWARPY=349"), dump.end());
}

} // namespace
