#include "engine/3d/aligned_vector.h"

#include "tests/engine/3d/alignment_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace Velkgen {
namespace {

using AlignmentTest::Address;

// An element of Size bytes.
template <std::size_t Size> struct ByteElement { unsigned char b[Size]; };

// A probe hooked into the allocator while it lives, handing blocks out that many bytes past the heap's.
struct ProbeOffset {
    explicit ProbeOffset(std::size_t offset) {
        probe.rawOffset = offset;
        g_alignedHeapProbe.store(&probe);
    }
    ~ProbeOffset() { g_alignedHeapProbe.store(nullptr); }
    AlignedHeapProbe probe;
};

// For n elements: the first is on a 64-byte boundary, and the raw-pointer slot after the capacity lies
// inside the requested bytes and holds the heap's address, whatever the heap's alignment.
template <class T> void CheckLayout(std::size_t expectedExtra) {
    SCOPED_TRACE(sizeof(T));
    EXPECT_EQ(AlignedAllocator<T>::kExtra, expectedExtra);
    AlignedAllocator<T> allocator;
    for (const std::size_t offset : {0u, 1u, 2u, 4u, 7u, 8u, 16u, 33u, 63u}) {
        const ProbeOffset hook(offset);
        for (const std::size_t n : {0u, 1u, 2u, 3u, 7u, 64u}) {
            T* p = allocator.allocate(n);
            const AlignedHeapProbe& probe = hook.probe;
            EXPECT_EQ(Address(p) % 64, 0u) << offset << " " << n;
            EXPECT_EQ(probe.lastBytes, (n + expectedExtra) * sizeof(T));
            const auto* slot = reinterpret_cast<const unsigned char*>(p) + n * sizeof(T);
            EXPECT_GE(slot, probe.lastRaw);
            EXPECT_LE(slot + sizeof(void*), probe.lastRaw + probe.lastBytes) << offset << " " << n;
            const unsigned char* stored = nullptr;
            std::memcpy(&stored, slot, sizeof stored);
            EXPECT_EQ(stored + offset, probe.lastRaw);
            // Every element byte is writable (the sanitizer watches).
            std::memset(static_cast<void*>(p), 0xA5, n * sizeof(T));
            allocator.deallocate(p, n);
        }
    }
}

TEST(AlignedAllocator, LayoutForEveryElementSize) {
    CheckLayout<std::uint8_t>(72);
    CheckLayout<std::uint16_t>(36);
    CheckLayout<std::uint32_t>(18);
    CheckLayout<ByteElement<8>>(9);
    CheckLayout<ByteElement<12>>(6);
    CheckLayout<ByteElement<16>>(5);
    CheckLayout<ByteElement<48>>(2);
    CheckLayout<ByteElement<64>>(2);
    CheckLayout<ByteElement<136>>(1);
}

// Unhooked, as in the programs, an allocation records nothing: threads allocating at once share nothing.
TEST(AlignedAllocator, OnlyAHookedProbeRecords) {
    AlignedHeapProbe probe;
    AlignedAllocator<std::uint32_t> allocator;
    g_alignedHeapProbe.store(&probe);
    std::uint32_t* hooked = allocator.allocate(5);
    g_alignedHeapProbe.store(nullptr);
    const AlignedHeapProbe recorded = probe;
    std::uint32_t* unhooked = allocator.allocate(7);
    EXPECT_EQ(Address(unhooked) % 64, 0u);
    EXPECT_EQ(probe.lastRaw, recorded.lastRaw);
    EXPECT_EQ(probe.lastBytes, (5 + AlignedAllocator<std::uint32_t>::kExtra) * sizeof(std::uint32_t));
    allocator.deallocate(unhooked, 7);
    allocator.deallocate(hooked, 5);
}

TEST(AlignedAllocator, CountsWhoseBytesOverflowFailAsAnExhaustedHeap) {
    AlignedAllocator<ByteElement<12>> allocator;
    EXPECT_THROW(static_cast<void>(allocator.allocate(allocator.max_size() + 1)), std::bad_alloc);
    EXPECT_THROW(static_cast<void>(allocator.allocate(std::numeric_limits<std::size_t>::max())),
                 std::bad_alloc);
    EXPECT_THROW(static_cast<void>(allocator.allocate(std::numeric_limits<std::size_t>::max() / 12)),
                 std::bad_alloc);
    AlignedVector<std::uint16_t> v;
    EXPECT_THROW(v.reserve(std::numeric_limits<std::size_t>::max() / 2), std::length_error);
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(v.data(), nullptr);
}

TEST(AlignedVector, GrowsByDoublingFromOne) {
    AlignedVector<std::uint16_t> v;
    EXPECT_EQ(v.data(), nullptr);
    EXPECT_EQ(v.capacity(), 0u);
    const std::size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        v.push_back(static_cast<std::uint16_t>(i));
        EXPECT_EQ(v.capacity(), expected[i]) << i;
        EXPECT_EQ(Address(v.data()) % 64, 0u);
    }
    for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_EQ(v[i], i);
    // Inserting more than the free room grows to size + m.
    v.insert(v.begin() + 1, 20, 7);
    EXPECT_EQ(v.capacity(), 29u);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 7);
    EXPECT_EQ(v[21], 1);
}

TEST(AlignedVector, ReserveClearAndEraseKeepTheBlock) {
    AlignedVector<float> v;
    v.reserve(0);
    EXPECT_EQ(v.data(), nullptr);
    v.clear();
    EXPECT_EQ(v.data(), nullptr);
    v.reserve(5);
    EXPECT_EQ(v.capacity(), 5u);
    const float* block = v.data();
    v.reserve(3);
    v.reserve(5);
    EXPECT_EQ(v.data(), block);
    v.assign({1, 2, 3, 4, 5});
    v.erase(v.begin() + 1, v.begin() + 3);
    EXPECT_EQ(v, (AlignedVector<float>{1, 4, 5}));
    EXPECT_EQ(v.data(), block);
    v.clear();
    EXPECT_EQ(v.capacity(), 5u);
    EXPECT_EQ(v.data(), block);
    // Assignment from a larger array allocates exactly its size.
    AlignedVector<float> big(9, 2.0f);
    v = big;
    EXPECT_EQ(v.capacity(), 9u);
    EXPECT_EQ(Address(v.data()) % 64, 0u);
}

} // namespace
} // namespace Velkgen
