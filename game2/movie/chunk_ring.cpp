/*
 * Hands chunks of bytes in order from a producer to a consumer through a ring of reused buffers.
 * The producer waits for a free slot, writes into it and calls Commit; the consumer waits for a
 * filled slot, reads it and calls Release. Two events per slot pass it from one side to the other.
 * Commit and Release do not wait themselves, so each must follow a successful wait of its own
 * side.
 */
#include "game2/movie/chunk_ring.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

std::uint32_t RoundUp4(std::uint32_t size) {
    // 5 becomes 8; a size above 0xFFFFFFFC is left alone because adding 3 would wrap it to almost
    // nothing.
    return size > 0xFFFFFFFCu ? size : (size + 3) & ~3u;
}

bool WaitPair(platform::Event& stop, platform::Event& event) {
    platform::Event* waits[2] = {&stop, &event};
    return platform::WaitForAny(waits) == 1;
}

} // namespace

bool MovieChunkRing::Allocate(int slots, std::uint32_t capacity) {
    Free();
    if (slots <= 0)
        return false;
    try {
        slots_.resize(static_cast<std::size_t>(slots));
        for (Slot& s : slots_) {
            s.buffer.resize(RoundUp4(capacity));
            // A new slot starts free and not filled, so the producer can fill the whole ring
            // before the first Release.
            s.free = std::make_unique<platform::Event>(true, true);
            s.filled = std::make_unique<platform::Event>(true, false);
        }
    } catch (const std::bad_alloc&) {
        Free();
        return false;
    }
    consumer_ = producer_ = 0;
    return true;
}

void MovieChunkRing::Free() {
    slots_.clear();
    consumer_ = producer_ = 0;
}

bool MovieChunkRing::WaitFree(platform::Event& stop) {
    return !slots_.empty() && WaitPair(stop, *slots_[producer_].free);
}

bool MovieChunkRing::Grow(std::uint32_t size) {
    Slot& s = slots_[producer_];
    if (size <= s.buffer.size())
        return true;
    try {
        // Growing may move the buffer, so a pointer from ProducerData must be fetched again
        // afterwards.
        s.buffer.resize(RoundUp4(size));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

bool MovieChunkRing::GrowAll(std::uint32_t size) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        // Grow works on the producer's slot, so the index is lent to each slot in turn and put
        // back even on failure. The events are not consulted: neither side may be using a slot
        // meanwhile.
        const std::size_t keep = producer_;
        producer_ = i;
        const bool grown = Grow(size);
        producer_ = keep;
        if (!grown)
            return false;
    }
    return true;
}

std::uint8_t* MovieChunkRing::ProducerData() {
    return slots_[producer_].buffer.data();
}

std::uint32_t MovieChunkRing::ProducerCapacity() const {
    return static_cast<std::uint32_t>(slots_[producer_].buffer.size());
}

void MovieChunkRing::Commit(std::uint32_t size) {
    Slot& s = slots_[producer_];
    // The cap keeps Take from reading past the buffer.
    s.size = std::min(size, static_cast<std::uint32_t>(s.buffer.size()));
    s.read = 0;
    // Free is reset before filled is set. The other way round, a quick Release could set free in
    // between and have it wiped out here, leaving the producer waiting for good.
    s.free->Reset();
    s.filled->Set();
    producer_ = (producer_ + 1) % slots_.size();
}

bool MovieChunkRing::WaitFilled(platform::Event& stop) {
    return !slots_.empty() && WaitPair(stop, *slots_[consumer_].filled);
}

bool MovieChunkRing::ProducerFree() const {
    return !slots_.empty() && slots_[producer_].free->IsSet();
}

int MovieChunkRing::WaitFilledOr(platform::Event& stop, platform::Event& other) {
    if (slots_.empty())
        return 0;
    platform::Event* waits[3] = {&stop, slots_[consumer_].filled.get(), &other};
    const std::size_t got = platform::WaitForAny(waits);
    // 0 for a stop or an empty ring, 1 for a filled slot, 2 for the other event.
    return got <= 2 ? static_cast<int>(got) : 0;
}

const std::uint8_t* MovieChunkRing::ConsumerData() const {
    return slots_[consumer_].buffer.data();
}

std::uint32_t MovieChunkRing::ConsumerSize() const {
    return slots_[consumer_].size;
}

std::uint32_t MovieChunkRing::ConsumerLeft() const {
    const Slot& s = slots_[consumer_];
    return s.size - s.read;
}

std::uint32_t MovieChunkRing::Take(void* destination, std::uint32_t length) {
    Slot& s = slots_[consumer_];
    // Gives less than asked at the chunk's end and 0 after it; the slot stays taken until Release.
    const std::uint32_t n = std::min(length, s.size - s.read);
    std::memcpy(destination, s.buffer.data() + s.read, n);
    s.read += n;
    return n;
}

void MovieChunkRing::Release() {
    Slot& s = slots_[consumer_];
    s.filled->Reset();
    s.size = s.read = 0;
    // Set last, because from here on the producer may write the slot and commit a new size.
    s.free->Set();
    consumer_ = (consumer_ + 1) % slots_.size();
}

// A chunk still being read counts as filled until its Release.
bool MovieChunkRing::Empty() const {
    return std::none_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.filled->IsSet(); });
}
