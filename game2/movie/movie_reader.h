// The movie's file reader: a thread that reads the file into a ring of fixed blocks, ahead of the play
// thread that takes its bytes in any lengths. It reads the header's data size and no further; a file
// that ends sooner sets the end flag and wakes the reader's consumer.
#pragma once

#include "platform/threads.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class MovieReader {
public:
    MovieReader() = default;
    ~MovieReader();
    MovieReader(const MovieReader&) = delete;
    MovieReader& operator=(const MovieReader&) = delete;

    // Starts reading the file from its current position: totalBytes in all, through blockCount blocks of
    // blockKilobytes x 1024 bytes. -5 when the blocks cannot be had (or the counts are not positive),
    // -17 when the thread does not start.
    int Open(std::FILE* file, std::uint32_t totalBytes, int blockCount, int blockKilobytes);
    // Copies length bytes of the data into destination, waiting for the reader as needed: 0; -11 when
    // the data (or the file) ended first, -16 when the reader was stopped. What was copied stays.
    int Read(void* destination, std::uint32_t length);
    // Stops the thread and frees the blocks.
    void Close();
    // The thread's priority, -2 (lowest) to 2 (highest): -28 outside. The system may keep its own.
    int SetPriority(int priority);

    std::uint32_t Consumed() const { return consumed_; }
    std::uint32_t Total() const { return total_; }
    // The file ended before the data size.
    bool Ended() const { return ended_; }
    bool Done() const { return done_; }

private:
    struct Block {
        std::uint8_t* data = nullptr;
        std::uint32_t bytes = 0;
        std::uint32_t readOffset = 0;
        std::unique_ptr<platform::Event> free, filled;
    };
    void ReaderThread();

    std::unique_ptr<platform::Event> stop_;
    std::atomic<bool> done_{true};
    std::atomic<bool> ended_{false};
    std::FILE* file_ = nullptr;
    std::uint32_t blockSize_ = 0;
    std::vector<std::uint8_t> memory_;
    std::vector<Block> blocks_;
    std::uint32_t total_ = 0;
    std::uint32_t consumed_ = 0;
    std::uint64_t readPosition_ = 0;
    std::size_t consumer_ = 0, producer_ = 0;
    std::unique_ptr<platform::Thread> thread_;
};
