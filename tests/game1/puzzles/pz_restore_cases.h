// The puzzles' saved blocks read back from bytes: what a write then gives and the warning the read made.
#pragma once

#include "game1/puzzles/pz_saved.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pz_testing {

using Bytes = std::vector<std::uint8_t>;

struct RestoreCase {
    PzBlock block;
    Bytes bytes;
    Bytes restored;      // what a write gives back
    const char* warning; // a piece of the warning, or null for none
};

// Each case read, written back and compared; newLogLines gives the log's lines since the last call.
inline void ExpectRestores(const std::vector<RestoreCase>& cases,
                           const std::function<std::vector<std::string>()>& newLogLines) {
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(pz_BlockName(c.block));
        ASSERT_EQ(c.bytes.size(), pz_BlockSize(c.block));
        newLogLines();
        pz_ReadBlock(c.block, c.bytes.data());
        Bytes written(pz_BlockSize(c.block));
        pz_WriteBlock(c.block, written.data());
        EXPECT_EQ(written, c.restored);
        std::string warnings;
        for (const std::string& line : newLogLines())
            if (line.find("<<< erreur") != std::string::npos)
                warnings += line + "\n";
        if (c.warning == nullptr)
            EXPECT_EQ(warnings, "");
        else
            EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    }
}

} // namespace pz_testing
