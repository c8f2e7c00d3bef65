// A ring of chunk slots between one producer thread and one consumer thread (the image ring and the PCM
// ring of a movie). Each slot has a free and a filled event; every wait also watches the caller's stop
// event, so that stopping a movie breaks it.
#pragma once

#include "platform/threads.h"

#include <cstdint>
#include <memory>
#include <vector>

class MovieChunkRing {
public:
    // slots slots of capacity bytes each (rounded up to 4); false when they cannot be had.
    bool Allocate(int slots, std::uint32_t capacity);
    void Free();
    bool Allocated() const { return !slots_.empty(); }
    int SlotCount() const { return static_cast<int>(slots_.size()); }

    // Producer: waits until the next slot is free; false when stop was signalled first.
    bool WaitFree(platform::Event& stop);
    // Grows the producer slot to hold size bytes (rounded up to 4); false when it cannot.
    bool Grow(std::uint32_t size);
    std::uint8_t* ProducerData();
    std::uint32_t ProducerCapacity() const;
    // Hands the producer slot with size bytes (at most its capacity) to the consumer.
    void Commit(std::uint32_t size);

    // The producer's next slot is free now.
    bool ProducerFree() const;

    // Consumer: waits until the next slot is filled; false when stop was signalled first.
    bool WaitFilled(platform::Event& stop);
    // The same, also ending when other is signalled while the slot is not filled: 0 stop, 1 filled, 2
    // other.
    int WaitFilledOr(platform::Event& stop, platform::Event& other);
    const std::uint8_t* ConsumerData() const;
    std::uint32_t ConsumerSize() const;
    std::uint32_t ConsumerLeft() const;
    // Copies up to length of the bytes left in the consumer slot: the count copied.
    std::uint32_t Take(void* destination, std::uint32_t length);
    // Gives the consumer slot back.
    void Release();

    // No slot is filled.
    bool Empty() const;
    // Every slot grows to at least size bytes; false when one cannot.
    bool GrowAll(std::uint32_t size);

private:
    struct Slot {
        std::vector<std::uint8_t> buffer;
        std::uint32_t size = 0;
        std::uint32_t read = 0;
        std::unique_ptr<platform::Event> free, filled;
    };
    std::vector<Slot> slots_;
    std::size_t consumer_ = 0, producer_ = 0;
};
