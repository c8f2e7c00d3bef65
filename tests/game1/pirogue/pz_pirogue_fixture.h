// The canoe's fixture: the recording host with the sample river in its files, a cache of small depth
// windows, and the dispatcher and the canoe at their start.
#pragma once

#include "game1/puzzles/pz_dispatch.h"
#include "game1/puzzles/pz_pirogue.h"
#include "game1/puzzles/pz_puzzles.h"
#include "tests/engine/base/base_fixture.h"
#include "tests/game1/pirogue/pz_pirogue_fake.h"
#include "tools/pirog/pirog_river.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pz_testing {

inline constexpr const char* kRiverPath = "3d\\pz_pirog\\traj_pirog.txt";

class PirogTest : public base_testing::BaseTest {
protected:
    void SetUp() override {
        BaseTest::SetUp();
        pz_ResetDispatcher();
        previous_ = pz_SetHost(&fake);
        SetRiver(Velkgen::Tools::PirogRiverText(Velkgen::Tools::PirogSampleRiver()));
        // Every sprite's cache present and of its size: the windows are read from it.
        for (int s = 0; s < kPzPirogueSprites; ++s)
            fake.files["cache\\" + pz_PirogueRenderName(s, true)] = std::vector<std::uint8_t>(
                static_cast<std::size_t>(fake.defaultWidth * fake.defaultHeight * 4), 0);
    }
    void TearDown() override {
        pz_pirogue_quit();
        EXPECT_TRUE(fake.faults.empty()) << fake.faults.front();
        pz_SetHost(previous_);
        pz_ResetDispatcher();
        BaseTest::TearDown();
    }

    void SetRiver(const std::string& text) { fake.files[kRiverPath].assign(text.begin(), text.end()); }

    // Reads the river as the start does; the fatal report's text, or "" when none.
    std::string Read(const std::string& text) {
        SetRiver(text);
        try {
            read_coord_traj();
        } catch (const PzFatal& fatal) {
            return fatal.what();
        }
        return "";
    }

    // Moves the mouse onto the centre of a position and clicks it (left or right), one frame.
    static std::pair<int, int> Inside(int position) {
        const int col = position % 3, row = position / 3;
        return {121 * col - 89 * row + 270 + 16, 46 * col + 63 * row + 86 + 54};
    }
    void Click(int position, bool right = false) {
        const auto [x, y] = position < 0 ? std::pair<int, int>{5, 5} : Inside(position);
        fake.mouseX = x;
        fake.mouseY = y;
        (right ? fake.right : fake.clic) = true;
        pz_pirogue_loop_tick();
    }
    void Frame() { pz_pirogue_loop_tick(); }
    // Puts the tile of from on to (a pick and a drop).
    void Swap(int from, int to) {
        Click(from);
        Click(to);
    }
    // The clicks that solve the board as the shuffle leaves it.
    void Solve() {
        for (int i = 0; i < 3; ++i)
            Click(1, true);
        for (int i = 0; i < 2; ++i)
            Click(2, true);
        Click(5, true);
        Swap(0, 3);
        Swap(3, 4);
        Swap(4, 7);
        Swap(6, 7);
        for (int i = 0; i < 2; ++i)
            Click(0, true);
        for (int i = 0; i < 3; ++i)
            Click(3, true);
        Click(4, true);
    }
    bool Start() { return pz_pirogue_start(1); }

    PirogFake fake;

private:
    PzHost* previous_ = nullptr;
};

} // namespace pz_testing
