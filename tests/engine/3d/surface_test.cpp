/*
 * Checks the memory layout and the lock protocol of surfaces held in system memory. Creation is
 * tested through pitch, block size, alignment and the placement of colour tables and mip levels.
 * Locking a level redirects the surface's pixels, size and pitch to that level, and Unlock brings
 * level zero back, so the tests also try locks that are repeated, refused, unmatched or ended by
 * Create or Release. The last part uses a recording surface to show when the SurfaceLock guard
 * sets and clears the lock flags around the two calls.
 */
#include "engine/3d/surface.h"

#include "engine/3d/exception.h"
#include "tests/engine/3d/alignment_test_support.h"
#include "tests/engine/3d/image_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace Velkgen {
namespace {

using AlignmentTest::Address;
using ImageTest::Named;

TEST(CSystemMemorySurface, CreateAlignsLevelZeroAndSizesTheBlock) {
    struct Case {
        std::uint32_t width, height, format;
        std::int32_t pitch;
        std::uint32_t levels;
        std::int32_t expectedPitch;
        std::size_t blockSize;
    };
    // The pitch counts pixels, not bytes, and 0 stands for the width. The block is the sum of the
    // levels plus 63 bytes of room for alignment: 100 * 2 * 50 + 63 = 10063. A negative pitch
    // counts by its size: 9 * 1 * 3 + 63.
    const Case cases[] = {
        {100, 50, kFormatR5G6B5, 0, 1, 100, 10063},
        {64, 64, kFormatR5G6B5, 0, 3, 64, 8192 + 2048 + 512 + 63},
        {10, 10, kFormatR8G8B8, 16, 1, 16, 16 * 3 * 10 + 63},
        {10, 10, kFormatX8R8G8B8, 16, 2, 10, 400 + 100 + 63}, // mip-mapped: pitch is the width
        {7, 3, kFormatPalette8, -9, 1, -9, 27 + 63},
        {4, 4, kFormatR5G6B5, 0, 0, 4, 32 + 63}, // a level count of 0 is one level
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " pitch " << c.pitch);
        CSystemMemorySurface s;
        s.Create(c.width, c.height, Named(c.format), c.pitch, c.levels);
        EXPECT_EQ(s.pitch, c.expectedPitch);
        EXPECT_EQ(s.BlockSize(), c.blockSize);
        EXPECT_EQ(s.flags, kSurfaceOwnsMemory);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(s.format, Named(c.format));
        // With a negative pitch the last row has the lowest address, so that row is the one to be
        // aligned. Its offset in the block has to stay within the 63 spare bytes.
        const std::uint8_t* lowest = c.pitch < 0 ? s.Row(c.height - 1) : s.Row(0);
        EXPECT_EQ(Address(lowest) % 64, 0u);
        EXPECT_GE(lowest, s.Block());
        EXPECT_LT(lowest - s.Block(), 64);
    }
}

TEST(CSystemMemorySurface, NegativePitchStoresRowsBottomUp) {
    CSystemMemorySurface s;
    s.Create(20, 5, Named(kFormatR5G6B5), -20);
    // 20 pixels of 2 bytes: one row further means 40 bytes back.
    EXPECT_EQ(s.Row(1), s.Row(0) - 40);
    EXPECT_EQ(s.Row(4) + 5 * 40, s.Row(0) + 40); // row 0 is the last row of the block
    EXPECT_LE(s.Row(0) + 40, s.Block() + s.BlockSize());
    ImageTest::StorePixel(s, 19, 0, 0xabcd); // the last pixel of the block's last row is addressable
    EXPECT_EQ(ImageTest::LoadPixel(s, 19, 0), 0xabcdu);
}

TEST(CSystemMemorySurface, LockSelectsAMipLevelAndUnlockReturnsToLevelZero) {
    CSystemMemorySurface s;
    s.Create(64, 64, Named(kFormatR5G6B5), 0, 3);
    auto* level0 = static_cast<std::uint8_t*>(s.pixels);
    struct Case {
        std::uint32_t level, size;
        std::ptrdiff_t offset;
    };
    // Each level follows the one before it: level 1 after 64 * 64 * 2 = 8192 bytes, level 2 after
    // another 32 * 32 * 2 = 2048, at 10240.
    for (const Case c : {Case{0, 64, 0}, Case{1, 32, 8192}, Case{2, 16, 10240}}) {
        // Called directly, Lock and Unlock leave the flag bits to the caller: set before Lock,
        // cleared before Unlock. SurfaceLock does the same two steps for its user.
        s.flags |= kSurfaceLockReadWrite;
        s.Lock(c.level);
        EXPECT_EQ(s.width, c.size);
        EXPECT_EQ(s.height, c.size);
        EXPECT_EQ(s.pitch, static_cast<std::int32_t>(c.size));
        EXPECT_EQ(static_cast<std::uint8_t*>(s.pixels) - level0, c.offset);
        s.flags &= kSurfaceUnlockMask;
        s.Unlock();
        EXPECT_EQ(s.width, 64u);
        EXPECT_EQ(s.height, 64u);
        EXPECT_EQ(s.pitch, 64);
        EXPECT_EQ(s.pixels, level0);
        EXPECT_EQ(s.flags, kSurfaceOwnsMemory); // the unlock mask keeps the owner bit
    }
}

TEST(CSystemMemorySurface, PlainSurfaceIgnoresTheLevel) {
    CSystemMemorySurface s;
    s.Create(8, 8, Named(kFormatR5G6B5));
    void* level0 = s.pixels;
    // With a single level there is nothing to select, so a level that would be refused on a
    // mip-mapped surface is accepted and changes nothing.
    s.Lock(5);
    EXPECT_EQ(s.pixels, level0);
    EXPECT_EQ(s.width, 8u);
    s.Unlock();
    EXPECT_EQ(s.pixels, level0);
}

TEST(CSystemMemorySurface, LockOfAMissingLevelIsRefused) {
    CSystemMemorySurface s;
    s.Create(64, 64, Named(kFormatR5G6B5), 0, 3);
    void* level0 = s.pixels;
    // Levels 0 to 2 exist, so 3 is the first one refused. The huge values must be caught before a
    // size or offset is derived from them, and the surface must still show level zero.
    for (std::uint32_t level : {3u, 4u, 40u, 0xffffffffu}) {
        EXPECT_THROW(s.Lock(level), CException) << level;
        EXPECT_EQ(s.pixels, level0);
        EXPECT_EQ(s.width, 64u);
        // Through the guard the flags end as they were.
        EXPECT_THROW(SurfaceLock(s, kSurfaceLockWrite, level), CException);
        EXPECT_EQ(s.flags, kSurfaceOwnsMemory);
    }
    try {
        s.Lock(3);
    } catch (const CException& e) {
        EXPECT_STREQ(e.what(), "CSystemMemorySurface::Lock, mip level 3 of a surface of 3 levels");
    }
}

TEST(CSystemMemorySurface, UnlockWithoutLockChangesNothing) {
    CSystemMemorySurface s;
    s.Create(64, 64, Named(kFormatR5G6B5), 0, 3);
    void* level0 = s.pixels;
    s.Unlock();
    EXPECT_EQ(s.pixels, level0);

    // A second Unlock after a matched pair.
    s.Lock(2);
    s.Unlock();
    s.Unlock();
    EXPECT_EQ(s.pixels, level0);
    EXPECT_EQ(s.width, 64u);

    // A lock that re-creation ended: the Unlock must not bring back a pointer into the freed block.
    s.Lock(1);
    // Create has to drop the level-zero state saved by the lock, not just replace the block.
    // Release below has to do the same, or its Unlock would bring a freed pointer back.
    s.Create(16, 16, Named(kFormatR5G6B5), 0, 2);
    void* fresh = s.pixels;
    s.Unlock();
    EXPECT_EQ(s.pixels, fresh);
    EXPECT_EQ(s.width, 16u);
    s.Lock(1);
    s.Release();
    s.Unlock();
    EXPECT_EQ(s.pixels, nullptr);
}

TEST(CSystemMemorySurface, SecondLockKeepsLevelZeroForTheUnlock) {
    CSystemMemorySurface s;
    s.Create(64, 64, Named(kFormatR5G6B5), 0, 3);
    void* level0 = s.pixels;
    s.Lock(1);
    // The offset is taken from level zero, not from the locked level 1, and the saved state is not
    // overwritten. One Unlock is therefore enough after two locks.
    s.Lock(2);
    EXPECT_EQ(s.width, 16u);
    EXPECT_EQ(static_cast<std::uint8_t*>(s.pixels) - static_cast<std::uint8_t*>(level0), 10240);
    s.Unlock();
    EXPECT_EQ(s.pixels, level0);
    EXPECT_EQ(s.width, 64u);
}

TEST(CSystemMemorySurface, CreatePalettedPutsTheTableInFrontOfThePixels) {
    struct Case {
        std::uint32_t format, tableWidth, tableHeight, tableFormat;
        std::uint32_t expectedTableWidth;
        std::size_t tableBytes;
    };
    // Table bytes are width * height * entry size, after the width of an 8-bit picture's table is
    // raised to at least 256: 16 x 35 becomes 256 * 35 * 2 = 17920. A table of 300 stays at 300,
    // and the 16-entry table of the other format is not widened.
    const Case cases[] = {
        {kFormatPalette8, 256, 1, kFormatR5G6B5, 256, 512},
        // Tables of 8-bit pictures have whole rows of 256 entries: 35 rows make the 17920 bytes in
        // front of the first pixel.
        {kFormatPalette8, 16, 35, kFormatR5G6B5, 256, 17920},
        {kFormatPalette8, 300, 1, kFormatR8G8B8, 300, 900},
        {kFormatPalette16, 16, 1, kFormatR5G5B5, 16, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tableWidth);
        CSystemMemorySurface s;
        s.CreatePaletted(32, 32, Named(c.format), c.tableWidth, c.tableHeight, Named(c.tableFormat));
        const std::size_t pixelBytes = 32 * 32 * Named(c.format).BytesPerPixel();
        // No 63 spare bytes here, unlike Create: the pixels start directly behind the table,
        // wherever that ends.
        EXPECT_EQ(s.BlockSize(), c.tableBytes + pixelBytes);
        EXPECT_EQ(static_cast<const std::uint8_t*>(s.pixels), s.Block() + c.tableBytes);
        EXPECT_EQ(s.pitch, 32);
        EXPECT_EQ(s.flags, kSurfaceOwnsMemory);
        const CSystemMemoryPalette& table = s.ColorTable();
        EXPECT_EQ(static_cast<const std::uint8_t*>(table.pixels), s.Block());
        EXPECT_EQ(table.width, c.expectedTableWidth);
        EXPECT_EQ(table.height, c.tableHeight);
        EXPECT_EQ(table.pitch, static_cast<std::int32_t>(c.expectedTableWidth));
        EXPECT_EQ(table.format, Named(c.tableFormat));
        // The table is a view into the surface's block. If it carried the owner bit as well, two
        // objects would claim the same memory.
        EXPECT_EQ(table.flags & kSurfaceOwnsMemory, 0u);
        // Padding entries are 0.
        const std::vector<std::uint8_t> zeros(c.tableBytes, 0);
        EXPECT_EQ(std::memcmp(s.Block(), zeros.data(), c.tableBytes), 0);
    }
}

TEST(CSystemMemorySurface, ReleaseEmptiesAndKeepsTheGeometry) {
    CSystemMemorySurface empty;
    empty.Release();
    EXPECT_EQ(empty.BlockSize(), 0u);
    EXPECT_EQ(empty.pixels, nullptr);
    EXPECT_EQ(empty.flags, 0u);

    CSystemMemorySurface s;
    s.CreatePaletted(8, 4, Named(kFormatPalette8), 256, 1, Named(kFormatR5G6B5));
    // A lock flag left set must not survive Release, which clears all flags along with the block.
    s.flags |= kSurfaceLockWrite;
    s.Release();
    EXPECT_EQ(s.pixels, nullptr);
    EXPECT_EQ(s.pitch, 0);
    EXPECT_EQ(s.flags, 0u);
    EXPECT_EQ(s.BlockSize(), 0u);
    EXPECT_EQ(s.width, 8u);
    EXPECT_EQ(s.height, 4u);
    EXPECT_EQ(s.format, Named(kFormatPalette8));
    EXPECT_EQ(s.ColorTable().pixels, nullptr);
}

TEST(CSystemMemorySurface, CreationReplacesTheFlagsAndEndsAnyLock) {
    CSystemMemorySurface s;
    s.Create(4, 4, Named(kFormatR5G6B5));
    // Leftover lock and low bits show whether Create assigns the flags or merely adds the owner
    // bit to them.
    s.flags |= kSurfaceLockReadWrite | kSurfaceLockMode | 0x5;
    EXPECT_TRUE(s.IsLocked());
    s.Create(4, 4, Named(kFormatR5G6B5));
    EXPECT_EQ(s.flags, kSurfaceOwnsMemory);
    EXPECT_FALSE(s.IsLocked());
}

TEST(CSystemMemorySurface, SizesBeyondMemoryAreRefused) {
    CSystemMemorySurface s;
    // The byte count of the first size, about 2^66, does not fit in 64 bits, so the check has to
    // come before or during the multiplication. 0x80000000 is one more than a signed 32-bit pitch
    // can hold. 65536 * 65536 is 2^32, which would wrap to 0 in 32-bit arithmetic.
    EXPECT_THROW(s.Create(0xffffffffu, 0xffffffffu, Named(kFormatA8R8G8B8)), CException);
    EXPECT_THROW(s.Create(0x80000000u, 1, Named(kFormatPalette8)), CException); // wider than a pitch
    EXPECT_THROW(s.Create(65536, 65536, Named(kFormatA8R8G8B8)), CException);
    EXPECT_EQ(s.pixels, nullptr);
    EXPECT_EQ(s.flags, 0u); // left empty, owning nothing
    EXPECT_THROW(
        s.CreatePaletted(0xffffffffu, 0xffffffffu, Named(kFormatPalette8), 256, 1, Named(kFormatR5G6B5)),
        CException);
}

TEST(CSurface, InitAndResetFollowTheirPitchRules) {
    struct Case {
        std::int32_t pitch;
        std::uint32_t levels;
        std::int32_t expected;
    };
    // A pitch of 0 becomes the width, and another value is kept, sign included, for a single
    // level. With more levels the width wins: 40 turns into 30.
    for (const Case c :
         {Case{0, 1, 30}, Case{40, 1, 40}, Case{-30, 1, -30}, Case{40, 2, 30}, Case{0, 3, 30}}) {
        CSystemMemoryPalette s;
        s.Init(30, 2, Named(kFormatR5G6B5), c.pitch, 0x123, c.levels);
        EXPECT_EQ(s.pitch, c.expected);
        EXPECT_EQ(s.flags, 0x123u);
        EXPECT_EQ(s.levelCount, c.levels);
        EXPECT_EQ(s.pixels, nullptr);
        s.Reset();
        EXPECT_EQ(s.pitch, 0);
        EXPECT_EQ(s.flags, 0u);
        EXPECT_EQ(s.width, 30u);
        EXPECT_EQ(s.levelCount, c.levels);
    }
}

TEST(CSystemMemoryPalette, AttachedMemoryIsNotOwned) {
    std::vector<std::uint16_t> entries(256, 0x1234);
    {
        // The inner scope ends the table's life before the entries are read again, so a destructor
        // that freed or changed them would show.
        CSystemMemoryPalette table;
        table.Attach(256, 1, Named(kFormatR5G6B5), entries.data());
        EXPECT_EQ(table.pixels, entries.data());
        EXPECT_EQ(table.flags, 0u);
        EXPECT_EQ(table.pitch, 256);
        table.Lock(0); // always addressable
        EXPECT_EQ(table.pixels, entries.data());
        table.Unlock();
        EXPECT_EQ(table.pixels, entries.data());
    }
    EXPECT_EQ(entries[255], 0x1234); // still ours, untouched
}

// A surface that records the protocol and fails its Lock when told to.
class ProbeSurface : public CSurface {
public:
    void Lock(std::uint32_t level) override {
        // Recorded before the exception, so a failed Lock appears in the list as well. The shift
        // leaves the top four flag bits: 4 is the owner bit, 2 write and 1 read, so 6 is an owned
        // surface locked for writing.
        calls.push_back("Lock " + std::to_string(level) + " flags " + std::to_string(flags >> 28));
        if (failLock)
            throw CException("lock failed");
    }
    void Unlock() override { calls.push_back("Unlock flags " + std::to_string(flags >> 28)); }
    std::vector<std::string> calls;
    bool failLock = false;
};

TEST(SurfaceLock, FollowsTheFlagProtocolOnEveryPath) {
    ProbeSurface s;
    s.flags = kSurfaceOwnsMemory;
    {
        SurfaceLock lock(s, kSurfaceLockWrite, 2);
        EXPECT_EQ(s.flags, kSurfaceOwnsMemory | kSurfaceLockWrite);
    }
    EXPECT_EQ(s.flags, kSurfaceOwnsMemory);
    // The write bit is already set when Lock runs (6) and already cleared when Unlock runs (4).
    EXPECT_EQ(s.calls, (std::vector<std::string>{"Lock 2 flags 6", "Unlock flags 4"}));

    // Already locked: IfUnlocked neither locks nor unlocks.
    s.calls.clear();
    s.flags |= kSurfaceLockRead;
    {
        // The guard must not end a lock that someone else holds, so it stays inactive and the read
        // flag outlives it.
        SurfaceLock lock = SurfaceLock::IfUnlocked(s, kSurfaceLockWrite);
        EXPECT_FALSE(lock.Locked());
    }
    EXPECT_EQ(s.flags, kSurfaceOwnsMemory | kSurfaceLockRead);
    EXPECT_TRUE(s.calls.empty());

    // A failing Lock leaves the flags as they were and no Unlock follows.
    s.flags = kSurfaceOwnsMemory;
    s.failLock = true;
    // The constructor throws, so no destructor runs: it has to take the flags back itself before
    // the exception leaves.
    EXPECT_THROW(SurfaceLock(s, kSurfaceLockReadWrite), CException);
    EXPECT_EQ(s.flags, kSurfaceOwnsMemory);
    EXPECT_EQ(s.calls, (std::vector<std::string>{"Lock 0 flags 7"}));

    // An explicit Unlock happens once.
    s.failLock = false;
    s.calls.clear();
    {
        SurfaceLock lock(s, kSurfaceLockRead);
        // Releases early; the destructor at the end of the scope must notice this and not call
        // Unlock a second time.
        lock.Unlock();
        EXPECT_FALSE(lock.Locked());
    }
    EXPECT_EQ(s.calls, (std::vector<std::string>{"Lock 0 flags 5", "Unlock flags 4"}));
}

} // namespace
} // namespace Velkgen
