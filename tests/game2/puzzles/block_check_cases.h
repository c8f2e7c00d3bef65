// A table of state blocks for a puzzle's check: a good block with one int32 field changed, and whether
// the check takes it; blocks one byte short or long are refused.
#pragma once

#include "game2/puzzles/puzl_base.h"
#include "game2/script/le_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace puzzle_testing {

struct BlockCase {
    const char* what;
    std::size_t offset;
    std::int32_t value;
    bool accepted;
};

inline void ExpectBlockChecks(const PuzlBase& puzzle, const std::vector<std::uint8_t>& good,
                              const std::vector<BlockCase>& cases) {
    ASSERT_TRUE(puzzle.CheckState(good.data(), good.size()));
    for (const BlockCase& c : cases) {
        std::vector<std::uint8_t> block = good;
        PutLe32(block.data() + c.offset, c.value);
        EXPECT_EQ(puzzle.CheckState(block.data(), block.size()), c.accepted) << c.what;
    }
    EXPECT_FALSE(puzzle.CheckState(good.data(), good.size() - 1));
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(puzzle.CheckState(longer.data(), longer.size()));
}

} // namespace puzzle_testing
