/*
 * These tests check the platform layer's system queries and its block allocator, using values from
 * the operating system or values the tests set themselves. The last error, the date source and the
 * count of forced allocation failures outlast the call that sets them. The tests therefore restore
 * the date source, and use up the forced failures before they end.
 */
#include "platform/memory.h"
#include "platform/system_info.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

TEST(SystemInfo, ErrorTexts) {
    EXPECT_EQ(platform::SystemErrorText(ENOENT), "No such file or directory");
    // A number with no known error behind it must still give some text.
    EXPECT_FALSE(platform::SystemErrorText(99999).empty());
}

TEST(SystemInfo, TheKeeperPutsTheLastErrorBack) {
    platform::SetLastSystemError(ENOENT);
    {
        // The keeper has to exist before the error is changed; the end of this block destroys it
        // and brings ENOENT back.
        platform::LastSystemErrorKeeper keeper;
        platform::SetLastSystemError(0);
    }
    EXPECT_EQ(platform::GetLastSystemError(), ENOENT);
    platform::SetLastSystemError(0);
}

TEST(SystemInfo, MemoryStatusAgreesWithTheSystem) {
    const platform::MemoryStatus status = platform::QueryMemoryStatus();
    // The cast comes before the multiplication so that the product is computed in 64 bits.
    const std::int64_t physical = static_cast<std::int64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
    EXPECT_EQ(status.totalPhysical, physical);
    EXPECT_GE(status.memoryLoad, 0);
    EXPECT_LE(status.memoryLoad, 100);
    EXPECT_LE(status.availablePhysical, status.totalPhysical);
    EXPECT_GE(status.totalPageFile, status.totalPhysical);
    EXPECT_LE(status.availablePageFile, status.totalPageFile);
    EXPECT_GT(status.totalVirtual, std::int64_t{1} << 32); // the whole 64-bit address space, not 4 GB
    EXPECT_LE(status.availableVirtual, status.totalVirtual);
}

TEST(SystemInfo, DatesFromASourceTestsSet) {
    auto previous = platform::SetDateTimeSource([] {
        std::tm t{};
        // Years count from 1900 and months from 0, so 124 and 11 mean December 2024.
        t.tm_year = 124;
        t.tm_mon = 11;
        t.tm_mday = 25;
        t.tm_hour = 9;
        t.tm_min = 5;
        t.tm_sec = 7;
        return t;
    });
    EXPECT_EQ(platform::FormatLocalDateTime("%m/%d/%y %H:%M:%S"), "12/25/24 09:05:07");
    // The earlier source has to be back before the next line, which expects a current year.
    platform::SetDateTimeSource(previous);
    EXPECT_GE(platform::LocalDateTime().tm_year, 124);
}

TEST(SystemInfo, TheVersionIsOfTheNtFamily) {
    platform::OsVersionInfo info;
    // The size is not set here, so the structure's initial size must be one the call accepts.
    ASSERT_TRUE(platform::GetVersionEx(&info));
    EXPECT_EQ(info.platformId, platform::kVerPlatformWin32Nt);
    EXPECT_EQ(info.majorVersion, 5u);
    EXPECT_EQ(info.minorVersion, 1u);
    // The test a game makes for the 95 family from its second version on.
    const bool windows98OrLater =
        info.platformId == platform::kVerPlatformWin32Windows &&
        (info.majorVersion > 4 || (info.majorVersion == 4 && info.minorVersion > 0));
    // Major version 5 passes the version half of the condition; the platform id alone makes it
    // false.
    EXPECT_FALSE(windows98OrLater);
    info.size = platform::kOsVersionInfoExSize;
    EXPECT_TRUE(platform::GetVersionEx(&info));
    // A size that matches no accepted layout is refused, and the last error says why.
    info.size = 100;
    EXPECT_FALSE(platform::GetVersionEx(&info));
    EXPECT_EQ(platform::GetLastSystemError(), EINVAL);
    EXPECT_FALSE(platform::GetVersionEx(nullptr));
}

TEST(Memory, BlocksHoldAtLeastTheirSizeAndFailuresCanBeAsked) {
    for (std::size_t size : {0u, 1u, 13u, 4096u}) {
        void* block = platform::AllocateBlock(size, true);
        ASSERT_NE(block, nullptr) << size;
        EXPECT_GE(platform::BlockSize(block), size);
        // A request for zero bytes also gives a real block, with room for at least one.
        EXPECT_GE(platform::BlockSize(block), 1u);
        std::vector<unsigned char> zeros(size, 0);
        // An empty vector may have a null data pointer, which memcmp must not be given.
        if (size > 0) {
            EXPECT_EQ(std::memcmp(block, zeros.data(), size), 0);
        }
        platform::FreeBlock(block);
    }
    EXPECT_EQ(platform::BlockSize(nullptr), 0u);

    // The two calls that follow use up both failures, one plain and one zeroed, so the third
    // succeeds.
    platform::FailNextAllocations(2);
    EXPECT_EQ(platform::AllocateBlock(8, false), nullptr);
    EXPECT_EQ(platform::AllocateBlock(8, true), nullptr);
    void* block = platform::AllocateBlock(8, false);
    EXPECT_NE(block, nullptr);
    platform::FreeBlock(block);
}

} // namespace
