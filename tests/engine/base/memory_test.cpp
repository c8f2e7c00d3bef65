/*
 * Drives mem_alloc, mem_calloc and mem_free and checks what each call leaves behind: log lines,
 * the shared totals from mem_GetCounters, and warnings or fatal reports. Tests that compare totals
 * take a snapshot first and look at differences, and blocks are freed again so that the totals
 * return to it. NewLogLines hands over the lines written since it was last asked, so the order of
 * those reads matters. The last test checks the texts for heap check codes and needs no fixture.
 */
#include "engine/base/memory.h"
#include "platform/memory.h"
#include "tests/engine/base/base_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

using base_testing::BaseTest;
using base_testing::Fatal;
using base_testing::Hex;
using testing::ElementsAre;
using testing::IsEmpty;

using MemoryTest = BaseTest;

// The tag "NOLOG" silences the log lines only; the counters still move by one block and are back
// at the snapshot after both frees.
TEST_F(MemoryTest, NoLogCallsWriteNothingAndBalance) {
    const TolMemoryCounters before = mem_GetCounters();
    void* block = mem_alloc(100, "NOLOG");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mem_GetCounters().allocations, before.allocations + 1);
    mem_free(block, "NOLOG");
    void* zeroed = mem_calloc(100, "NOLOG");
    mem_free(zeroed, "NOLOG");
    EXPECT_THAT(NewLogLines(), IsEmpty());
    EXPECT_EQ(mem_GetCounters().allocations, before.allocations);
    EXPECT_EQ(mem_GetCounters().allocated, before.allocated);
}

TEST_F(MemoryTest, EveryCallIsLoggedWithItsFullAddress) {
    void* a = mem_alloc(100, "TolSpr bank");
    void* b = mem_calloc(7, "save");
    mem_free(a, "TolSpr bank");
    mem_free(b, "save");
    EXPECT_THAT(NewLogLines(), ElementsAre("TOL ALLOC TolSpr bank : mem_alloc(100) :=" + Hex(a),
                                           "TOL ALLOC save : mem_calloc(7) :=" + Hex(b),
                                           "TOL ALLOC TolSpr bank : mem_free(" + Hex(a) + ")",
                                           "TOL ALLOC save : mem_free(" + Hex(b) + ")"));
}

TEST_F(MemoryTest, TotalsCountRealBlockSizesBothWays) {
    // Size 0 runs with mem_calloc alone, which must still give a block that can be counted and
    // freed.
    for (std::size_t size : {0u, 1u, 10u, 13u, 1000u, 65536u}) {
        for (bool zeroed : {false, true}) {
            if (size == 0 && !zeroed)
                continue; // a fatal report, below
            SCOPED_TRACE(testing::Message() << size << (zeroed ? " calloc" : " alloc"));
            const TolMemoryCounters before = mem_GetCounters();
            void* block = zeroed ? mem_calloc(size, "t") : mem_alloc(size, "t");
            ASSERT_NE(block, nullptr);
            const TolMemoryCounters during = mem_GetCounters();
            EXPECT_EQ(during.allocations, before.allocations + 1);
            // The totals use the size the platform reports for the block, which may exceed the
            // request, so the exact comparison is with BlockSize and the requested size is only a
            // lower bound.
            EXPECT_EQ(during.allocated - before.allocated,
                      static_cast<std::int64_t>(platform::BlockSize(block)));
            EXPECT_GE(during.allocated - before.allocated, static_cast<std::int64_t>(size));
            mem_free(block, "t");
            EXPECT_EQ(mem_GetCounters().allocations, before.allocations);
            EXPECT_EQ(mem_GetCounters().allocated, before.allocated);
        }
    }
    EXPECT_EQ(Fatal().quits, 0);
}

TEST_F(MemoryTest, ThePeakStays) {
    const std::int64_t base = mem_GetCounters().allocated;
    void* a = mem_alloc(1000, "a");
    void* b = mem_alloc(1000, "b");
    mem_free(a, "a");
    // Both blocks were live together, so the peak is at least 2000 bytes above the base. Later
    // only 1010 requested bytes are in use, yet the peak must not drop.
    EXPECT_GE(mem_GetCounters().peak, base + 2000);
    void* c = mem_alloc(10, "c");
    EXPECT_GE(mem_GetCounters().peak, base + 2000);
    mem_free(b, "b");
    mem_free(c, "c");
}

TEST_F(MemoryTest, ZeroBytesIsFatal) {
    void* block = mem_alloc(0, "empty");
    EXPECT_EQ(Fatal().quits, 1);
    EXPECT_EQ(Fatal().exitCode, kTolFatalExitCode);
    EXPECT_NE(LogText().find("<<< ERREUR : Memory allocation of ZERO bytes! (empty) >>>"), std::string::npos);
    // When the report comes back the block is handed out and counted like any other.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(NewLogLines().back(), "TOL ALLOC empty : mem_alloc(0) :=" + Hex(block));
    mem_free(block, "empty");
}

TEST_F(MemoryTest, ExhaustedMemory) {
    const TolMemoryCounters before = mem_GetCounters();
    platform::FailNextAllocations(1);
    EXPECT_EQ(mem_alloc(5000, "sons"), nullptr);
    EXPECT_EQ(Fatal().quits, 1);
    const auto fatalLines = NewLogLines();
    // Index 3 is the message because the banner starts with an empty line and two rows of stars;
    // the allocation's own line follows the whole report and shows the null result as 0.
    EXPECT_EQ(fatalLines[3], "<<< ERREUR : Memory Full(sons) >>>");
    EXPECT_EQ(fatalLines.back(), "TOL ALLOC sons : mem_alloc(5000) :=0");

    platform::FailNextAllocations(1);
    EXPECT_EQ(mem_calloc(5000, "music"), nullptr);
    EXPECT_EQ(Fatal().quits, 1); // only a warning: the program goes on
    EXPECT_THAT(NewLogLines(), ElementsAre("<<< erreur : Memory Full (music) >>>",
                                           "TOL ALLOC music : mem_calloc(5000) :=0"));
    EXPECT_EQ(TakeStream().find("erreur: Memory Full (music)\n") != std::string::npos, true);
    // Two failed calls must leave the totals untouched, since there is no block to free later.
    EXPECT_EQ(mem_GetCounters().allocations, before.allocations);
    EXPECT_EQ(mem_GetCounters().allocated, before.allocated);
}

TEST_F(MemoryTest, FreeingNullIsAWarning) {
    const TolMemoryCounters before = mem_GetCounters();
    mem_free(nullptr, "x");
    EXPECT_THAT(NewLogLines(), ElementsAre("<<< erreur : Can't free memory (NULL) >>>"));
    // The single line expected above also shows that no mem_free line is logged for null.
    EXPECT_EQ(mem_GetCounters().allocations, before.allocations);
}

TEST(HeapCheck, Meanings) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {-1, "Heap has not been initialized"},
        {-2, "Heap appears to be consistent"},
        {-3, "Initial header information is bad or cannot be found"},
        {-4, "Bad node has been found or heap is damaged"},
        {-5, ""},
        {-6, "Pointer into heap is not valid"},
        {0, ""},
    };
    // Codes without a text, here -5 and 0, give an empty string; EXPECT_STREQ would tell a null
    // pointer from it.
    for (const auto& c : cases)
        EXPECT_STREQ(HeapCheckMeaning(c.code), c.text) << c.code;
}

} // namespace
