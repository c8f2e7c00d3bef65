// Growable arrays whose elements start on a 64-byte boundary, for the geometry that the transform and
// draw stages stream through. The heap's own address is kept in the word after the last element of the
// capacity, so a block is freed from its aligned pointer and its capacity alone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace Velkgen {

inline constexpr std::size_t kAlignedBoundary = 64;

// Lets the tests see the layout whatever the heap's alignment: while a test has hooked one in, every raw
// block is handed out this many bytes past what the heap returned, and the last request is remembered in
// it. The programs hook none, so that their allocations share nothing between threads.
struct AlignedHeapProbe {
    std::size_t rawOffset = 0;
    const unsigned char* lastRaw = nullptr;
    std::size_t lastBytes = 0;
};

inline std::atomic<AlignedHeapProbe*> g_alignedHeapProbe{nullptr};

template <class T> struct AlignedAllocator {
    using value_type = T;

    // Extra elements per block: room for the leading slack and the raw pointer.
    static constexpr std::size_t kExtra = (kAlignedBoundary + sizeof(void*) + sizeof(T) - 1) / sizeof(T);

    AlignedAllocator() noexcept = default;
    template <class U> AlignedAllocator(const AlignedAllocator<U>&) noexcept {}

    std::size_t max_size() const noexcept {
        return static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(T) - kExtra;
    }

    T* allocate(std::size_t n) {
        // A count whose byte size overflows fails as an exhausted heap does.
        if (n > max_size())
            throw std::bad_alloc();
        const std::size_t bytes = (n + kExtra) * sizeof(T);
        AlignedHeapProbe* probe = g_alignedHeapProbe.load(std::memory_order_relaxed);
        const std::size_t offset = probe != nullptr ? probe->rawOffset : 0;
        auto* heap = static_cast<unsigned char*>(std::malloc(bytes + offset));
        if (heap == nullptr)
            throw std::bad_alloc();
        unsigned char* raw = heap + offset;
        if (probe != nullptr) {
            probe->lastRaw = raw;
            probe->lastBytes = bytes;
        }
        const auto address = reinterpret_cast<std::uintptr_t>(raw);
        auto* p = raw + ((kAlignedBoundary - address % kAlignedBoundary) % kAlignedBoundary);
        // The capacity end need not be pointer aligned.
        std::memcpy(p + n * sizeof(T), &heap, sizeof heap);
        return reinterpret_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t n) noexcept {
        if (p == nullptr)
            return;
        void* heap = nullptr;
        std::memcpy(&heap, reinterpret_cast<unsigned char*>(p) + n * sizeof(T), sizeof heap);
        std::free(heap);
    }

    template <class U> friend bool operator==(const AlignedAllocator&, const AlignedAllocator<U>&) noexcept {
        return true;
    }
};

template <class T> using AlignedVector = std::vector<T, AlignedAllocator<T>>;

} // namespace Velkgen
